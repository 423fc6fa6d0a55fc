/*
 * Draws labelled pictures into one RGB sheet in two passes: the first adds up the size, the second
 * draws while moving y down by the same steps. A change to the spacing must be made in both.
 * Filled rectangles, and with them the text, are clipped to the sheet, but picture rows are copied
 * unclipped and rely on the first pass having made room.
 */
#include "tools/contact_sheet.h"

#include <stb_easy_font.h>

#include <algorithm>
#include <cstring>

// Text is stb_easy_font's segment font drawn at twice its size: a line of
// 24 pixels, crisp at every size since its strokes are whole pixels.
static const int textScale = 2;
static const int lineHeight = 12 * textScale;
static const int margin = 12;
static const unsigned char ground[3] = {48, 48, 48};
static const unsigned char ink[3] = {240, 240, 240};

// The font looks glyphs up by character code from 32 on, so bytes outside printable ASCII become
// '?' before they reach it. The copy also gives the library the writable, zero-terminated text it
// takes.
static std::vector<char> TextBuffer(const std::string& text)
{
    std::vector<char> buffer;
    for (char c : text)
        buffer.push_back(c == '\n' || (c >= 32 && c < 127) ? c : '?');
    buffer.push_back('\0');
    return buffer;
}

static int TextLines(const std::string& text)
{
    // Empty text counts as one line, "a\nb" as two, and a newline at the end adds an empty line.
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

static int TextWidth(const std::string& text)
{
    std::vector<char> buffer = TextBuffer(text);
    return stb_easy_font_width(buffer.data()) * textScale;
}

static void Fill(RgbPicture* picture, int x0, int y0, int x1, int y1, const unsigned char colour[3])
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, picture->width);
    y1 = std::min(y1, picture->height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
            std::memcpy(picture->At(x, y), colour, 3);
    }
}

// The font gives each stroke as an axis-aligned quad of four corners (x, y,
// z as floats, then four bytes of colour).
static void DrawText(RgbPicture* picture, int x, int y, const std::string& text)
{
    struct Vertex {
        float x, y, z;
        unsigned char colour[4];
    };
    std::vector<char> buffer = TextBuffer(text);
    // Room for 64 corners, or 16 strokes, per character; the font stops drawing when the buffer is
    // full.
    std::vector<Vertex> quads(buffer.size() * 64);
    int count = stb_easy_font_print(0.0f, 0.0f, buffer.data(), nullptr, quads.data(),
                                    static_cast<int>(quads.size() * sizeof(Vertex)));
    for (int q = 0; q < count; ++q) {
        // Corners 0 and 2 lie diagonally opposite, so they alone give the rectangle. Scaling after
        // the conversion to int keeps the edges on whole pixels.
        const Vertex* corner = &quads[static_cast<size_t>(q) * 4];
        int left = static_cast<int>(corner[0].x), top = static_cast<int>(corner[0].y);
        int right = static_cast<int>(corner[2].x), bottom = static_cast<int>(corner[2].y);
        Fill(picture, x + left * textScale, y + top * textScale, x + right * textScale, y + bottom * textScale, ink);
    }
}

static int LabelHeight(const SheetRow& row)
{
    return lineHeight * std::max(TextLines(row.leftLabel), TextLines(row.rightLabel));
}

RgbPicture MakeContactSheet(const std::vector<std::string>& heading, const std::vector<SheetRow>& rows)
{
    int width = 0;
    int height = margin + static_cast<int>(heading.size()) * lineHeight;
    for (const std::string& line : heading)
        width = std::max(width, TextWidth(line));
    for (const SheetRow& row : rows) {
        width = std::max(width, row.picture.width);
        // The right label starts at the picture's middle: a 640-pixel picture with a 400-pixel
        // label needs 320 + 400 = 720.
        width = std::max(width, row.picture.width / 2 + TextWidth(row.rightLabel));
        height += margin + LabelHeight(row) + row.picture.height;
    }
    RgbPicture sheet = BlankPicture(width + 2 * margin, height + margin);
    Fill(&sheet, 0, 0, sheet.width, sheet.height, ground);

    int y = margin;
    for (const std::string& line : heading) {
        DrawText(&sheet, margin, y, line);
        y += lineHeight;
    }
    for (const SheetRow& row : rows) {
        y += margin;
        DrawText(&sheet, margin, y, row.leftLabel);
        DrawText(&sheet, margin + row.picture.width / 2, y, row.rightLabel);
        y += LabelHeight(row);
        for (int r = 0; r < row.picture.height; ++r)
            std::memcpy(sheet.At(margin, y + r), row.picture.At(0, r), static_cast<size_t>(row.picture.width) * 3);
        y += row.picture.height;
    }
    return sheet;
}

RgbPicture CropRows(const RgbPicture& picture, int top, int bottom)
{
    // Clipping can leave nothing: rows 500 to 520 of a 480-row picture give bottom - top = -20,
    // which becomes a crop of height 0. The copy is then skipped, since top lies past the last
    // row.
    top = std::max(top, 0);
    bottom = std::min(bottom, picture.height);
    RgbPicture crop = BlankPicture(picture.width, std::max(bottom - top, 0));
    if (crop.height > 0)
        std::memcpy(crop.At(0, 0), picture.At(0, top), crop.rgb.size());
    return crop;
}
