// The pixel-format choice on a table of formats like those Mesa offers.
#include "platform/win32/pixel_format_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ChooseFormatIndex, IsPerfectFormat and DescribeFormat are checked on formats built by hand,
// without a display. Format makes the candidates and Request turns a row of wishes into the Win32
// descriptor. The choice is a one-based position in the list, with 0 for no choice. kFormats and
// kRows serve both the choice and the perfect-format tests, so a change to either table touches
// both.
const DWORD kWindowGl = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
const DWORD kDouble = kWindowGl | PFD_DOUBLEBUFFER;

// colorBits is the size of the pixel and rgb the sum of the three colour channels, so 32 with 24
// leaves 8 bits for alpha or padding. Fields without a parameter, such as the shifts and
// auxBuffers, keep their initial values.
FormatAttributes Format(DWORD flags, int colorBits, int rgb, int alpha, int depth, int stencil, int accum = 0,
                        bool slow = false, int samples = 0)
{
    FormatAttributes format = {};
    format.flags = flags;
    format.rgba = true;
    format.slow = slow;
    format.colorBits = colorBits;
    // Green gets what the division leaves over: 16 gives 5-6-5, 24 gives 8-8-8 and 30 gives
    // 10-10-10.
    format.redBits = format.blueBits = rgb / 3;
    format.greenBits = rgb - 2 * (rgb / 3);
    format.alphaBits = alpha;
    // accum is the total over four channels: 64 becomes 16 each.
    format.accumRedBits = format.accumGreenBits = format.accumBlueBits = format.accumAlphaBits = accum / 4;
    format.depthBits = depth;
    format.stencilBits = stencil;
    format.samples = samples;
    return format;
}

// The rows below refer to these by position, so a format inserted in the middle shifts the
// expected numbers after it; append new ones instead. 13 repeats 6 to show that the earlier of two
// equals wins.
const std::vector<FormatAttributes> kFormats = {
    Format(kWindowGl, 32, 24, 0, 0, 0),              // 1 single buffered
    Format(kDouble, 32, 24, 0, 0, 0),                // 2
    Format(kDouble, 32, 24, 8, 0, 0),                // 3 alpha
    Format(kDouble, 32, 24, 0, 16, 0),               // 4
    Format(kDouble, 32, 24, 0, 24, 0),               // 5
    Format(kDouble, 32, 24, 0, 24, 8),               // 6
    Format(kDouble, 32, 24, 0, 24, 8, 64, true),     // 7 accumulation, slow
    Format(kDouble, 32, 24, 0, 32, 0),               // 8
    Format(kDouble, 32, 24, 0, 24, 8, 0, false, 4),  // 9 multisampled
    Format(kDouble, 16, 16, 0, 16, 0),               // 10 5-6-5
    Format(kDouble, 32, 30, 2, 24, 8),               // 11 10-10-10-2
    Format(kDouble | PFD_STEREO, 32, 24, 0, 24, 8),  // 12 stereo
    Format(kDouble, 32, 24, 0, 24, 8),               // 13 same as 6
    Format(kDouble, 32, 24, 8, 24, 8, 0, true),      // 14 slow, no accumulation
};

// The text in what also appears in the list of rows without a perfect format further down, so
// renaming a row can mean changing it there.
struct ChoiceRow {
    const char* what;
    DWORD flags;
    int colorBits, alphaBits, depthBits, stencilBits, accumBits;
    // One-based position in kFormats, or 0 when no format will do.
    int expected;
};

// Depths 20 and 28 each lie 4 bits from two formats. For 20 these are 16 and 24, for 28 they are
// 24 and 32, and both times the deeper one wins. In the accumulation row the match outweighs
// slowness, and in the 16-bit row the colour outweighs a depth buffer nobody asked for.
const ChoiceRow kRows[] = {
    {"the program's default request", kDouble, 32, 0, 0, 0, 0, 2},
    {"depth 24, stencil 8", kDouble, 32, 0, 24, 8, 0, 6},
    {"depth 24", kDouble, 32, 0, 24, 0, 0, 5},
    {"depth 16", kDouble, 32, 0, 16, 0, 0, 4},
    {"depth 32", kDouble, 32, 0, 32, 0, 0, 8},
    {"depth 20: the least excess above", kDouble, 32, 0, 20, 0, 0, 5},
    {"depth 28: a shortfall loses to an excess", kDouble, 32, 0, 28, 0, 0, 8},
    {"stencil 16: too few bits beat none", kDouble, 32, 0, 24, 16, 0, 6},
    {"stencil only", kDouble, 32, 0, 0, 8, 0, 6},
    {"alpha", kDouble, 32, 8, 0, 0, 0, 3},
    {"16 bits of colour", kDouble, 16, 0, 0, 0, 0, 10},
    {"24 bits of colour: 8 per channel", kDouble, 24, 0, 0, 0, 0, 2},
    {"colour bits 0", kDouble, 0, 0, 0, 0, 0, 2},
    {"accumulation asked: the slow format", kDouble, 32, 0, 24, 8, 64, 7},
    {"single buffering preferred when not asked", kWindowGl, 32, 0, 0, 0, 0, 1},
    {"stereo", kDouble | PFD_STEREO, 32, 0, 24, 8, 0, 12},
    {"no flags at all", 0, 32, 0, 0, 0, 0, 1},
    {"GDI drawing: no such format", kDouble | PFD_SUPPORT_GDI, 32, 0, 0, 0, 0, 0},
    {"bitmaps: no such format", PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL, 32, 0, 0, 0, 0, 0},
};

// Reads neither what nor expected, so tests that build a row in place can fill those with
// anything. The bit counts must fit a BYTE; the largest used is 64.
PIXELFORMATDESCRIPTOR Request(const ChoiceRow& row)
{
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = row.flags;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = static_cast<BYTE>(row.colorBits);
    request.cAlphaBits = static_cast<BYTE>(row.alphaBits);
    request.cDepthBits = static_cast<BYTE>(row.depthBits);
    request.cStencilBits = static_cast<BYTE>(row.stencilBits);
    request.cAccumBits = static_cast<BYTE>(row.accumBits);
    return request;
}

TEST(ChooseFormatIndex, PicksTheClosestFormat)
{
    for (const ChoiceRow& row : kRows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ChooseFormatIndex(Request(row), kFormats), row.expected);
    }
}

TEST(ChooseFormatIndex, WithoutAFittingFormatTheNearestIsTaken)
{
    // Slowness and unasked accumulation don't rule a format out. Neither has the stencil asked
    // for, so depth decides: 16 bits of the 24 beat none, which gives 2.
    const std::vector<FormatAttributes> slowOnly = {Format(kDouble, 32, 24, 0, 0, 0, 64, true),
                                                    Format(kDouble, 32, 24, 0, 16, 0, 64, true)};
    EXPECT_EQ(ChooseFormatIndex(Request({"", kDouble, 32, 0, 24, 8, 0, 0}), slowOnly), 2);
    // Double buffering is a condition, not a preference: this format is refused though it has
    // depth and stencil to spare.
    const std::vector<FormatAttributes> singleOnly = {Format(kWindowGl, 32, 24, 0, 24, 8)};
    EXPECT_EQ(ChooseFormatIndex(Request({"", kDouble, 32, 0, 0, 0, 0, 0}), singleOnly), 0);
    EXPECT_EQ(ChooseFormatIndex(Request({"", kDouble, 32, 0, 0, 0, 0, 0}), {}), 0);
}

// A slow format is the system's generic one, which the program refuses: a
// fast format of more colour than asked must win over a slow one of exactly
// the colour asked, wherever each stands in the list.
TEST(ChooseFormatIndex, AFastFormatWithMoreColourBeatsASlowExactOne)
{
    const FormatAttributes slowExact = Format(kDouble, 16, 16, 0, 16, 0, 0, true);
    const FormatAttributes fastDeeper = Format(kDouble, 32, 24, 8, 16, 0);
    const PIXELFORMATDESCRIPTOR request = Request({"", kDouble, 16, 0, 16, 0, 0, 0});
    // Both orders are tried so that a win by position would show: the answer must follow the fast
    // format from 2 to 1.
    EXPECT_EQ(ChooseFormatIndex(request, {slowExact, fastDeeper}), 2);
    EXPECT_EQ(ChooseFormatIndex(request, {fastDeeper, slowExact}), 1);
}

TEST(ChooseFormatIndex, AColourIndexRequestFindsNoRgbaFormat)
{
    PIXELFORMATDESCRIPTOR request = Request({"", kDouble, 8, 0, 0, 0, 0, 0});
    // Request asks for RGBA, so the type is replaced afterwards. Format marks its results as rgba,
    // which leaves nothing in kFormats to match.
    request.iPixelType = PFD_TYPE_COLORINDEX;
    EXPECT_EQ(ChooseFormatIndex(request, kFormats), 0);
}

// A format that loses nothing in any tier is the choice wherever it is the
// first such: where one exists, the choice is the first of them, and the
// rows whose closest format differs in something have none.
TEST(IsPerfectFormat, TheFirstPerfectFormatIsTheChoice)
{
    // Collects the rows that have no perfect format. Without it, an IsPerfectFormat that refused
    // everything would skip each comparison and pass.
    std::string withoutOne;
    for (const ChoiceRow& row : kRows) {
        SCOPED_TRACE(row.what);
        int first = 0;
        // Stops at the first perfect format and keeps its position one-based, to compare with
        // expected; 0 means none was found.
        for (size_t i = 0; i < kFormats.size() && !first; ++i)
            if (IsPerfectFormat(Request(row), kFormats[i]))
                first = static_cast<int>(i) + 1;
        if (first)
            EXPECT_EQ(first, row.expected);
        else
            withoutOne += std::string(row.what) + "; ";
    }
    // In the order of kRows. The 16-bit row is here because format 10 brings a depth of 16 where
    // none was asked, and stencil only because the formats with a stencil have depth too.
    EXPECT_EQ(withoutOne, "depth 20: the least excess above; depth 28: a shortfall loses to an excess; "
                          "stencil 16: too few bits beat none; stencil only; 16 bits of colour; "
                          "24 bits of colour: 8 per channel; accumulation asked: the slow format; "
                          "GDI drawing: no such format; bitmaps: no such format; ");
}

// Any one thing other than asked makes a format imperfect.
TEST(IsPerfectFormat, AnyDifferenceFromTheRequestIsAFlaw)
{
    const PIXELFORMATDESCRIPTOR request = Request({"", kDouble, 32, 0, 24, 8, 0, 0});
    const FormatAttributes perfect = Format(kDouble, 32, 24, 0, 24, 8);
    // Checked first: if the starting format were already flawed, the refusals below would prove
    // nothing.
    ASSERT_TRUE(IsPerfectFormat(request, perfect));
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas can't capture; kWindowGl is usable in one
        // because it is a constant at namespace scope.
        void (*change)(FormatAttributes*);
    } flaws[] = {
        {"more depth", [](FormatAttributes* f) { f->depthBits = 32; }},
        {"less depth", [](FormatAttributes* f) { f->depthBits = 16; }},
        {"no stencil", [](FormatAttributes* f) { f->stencilBits = 0; }},
        {"alpha not asked", [](FormatAttributes* f) { f->alphaBits = 8; }},
        {"an auxiliary buffer", [](FormatAttributes* f) { f->auxBuffers = 1; }},
        {"accumulation not asked", [](FormatAttributes* f) { f->accumRedBits = 16; }},
        {"multisampled", [](FormatAttributes* f) { f->samples = 4; }},
        {"slow", [](FormatAttributes* f) { f->slow = true; }},
        {"single buffered", [](FormatAttributes* f) { f->flags = kWindowGl; }},
        {"stereo", [](FormatAttributes* f) { f->flags |= PFD_STEREO; }},
        {"16 bits per pixel", [](FormatAttributes* f) { f->colorBits = 16; }},
        {"10 bits a channel", [](FormatAttributes* f) { f->redBits = f->greenBits = f->blueBits = 10; }},
        {"colour index", [](FormatAttributes* f) { f->rgba = false; }},
    };
    for (const auto& flaw : flaws) {
        // A fresh copy for each flaw, so that each is judged alone and not together with those
        // before it.
        FormatAttributes format = perfect;
        flaw.change(&format);
        EXPECT_FALSE(IsPerfectFormat(request, format)) << flaw.what;
    }
}

TEST(DescribeFormat, FillsTheRecordAndMarksASlowFormatGeneric)
{
    // Channel sizes and shifts differ from field to field where possible, so that a mixed-up copy
    // shows. blueShift is left alone and expected to be 0.
    FormatAttributes format = Format(kDouble, 32, 24, 8, 24, 8, 64, true);
    format.redShift = 16;
    format.greenShift = 8;
    format.alphaShift = 24;
    format.auxBuffers = 2;
    PIXELFORMATDESCRIPTOR pfd = DescribeFormat(format);
    EXPECT_EQ(pfd.nSize, 40);
    EXPECT_EQ(pfd.nVersion, 1);
    // Compared whole, so a further flag added by DescribeFormat would fail as well.
    EXPECT_EQ(pfd.dwFlags, kDouble | PFD_GENERIC_FORMAT);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(pfd.cColorBits, 32);
    EXPECT_EQ(pfd.cRedBits, 8);
    EXPECT_EQ(pfd.cRedShift, 16);
    EXPECT_EQ(pfd.cGreenBits, 8);
    EXPECT_EQ(pfd.cGreenShift, 8);
    EXPECT_EQ(pfd.cBlueBits, 8);
    EXPECT_EQ(pfd.cBlueShift, 0);
    EXPECT_EQ(pfd.cAlphaBits, 8);
    EXPECT_EQ(pfd.cAlphaShift, 24);
    // The format holds accumulation per channel, so the total is the sum: 4 times 16.
    EXPECT_EQ(pfd.cAccumBits, 64);
    EXPECT_EQ(pfd.cAccumRedBits, 16);
    EXPECT_EQ(pfd.cAccumAlphaBits, 16);
    EXPECT_EQ(pfd.cDepthBits, 24);
    EXPECT_EQ(pfd.cStencilBits, 8);
    EXPECT_EQ(pfd.cAuxBuffers, 2);
    EXPECT_EQ(pfd.iLayerType, PFD_MAIN_PLANE);

    // Nothing else changes, which ties PFD_GENERIC_FORMAT to slow alone.
    format.slow = false;
    EXPECT_EQ(DescribeFormat(format).dwFlags, kDouble);
}

}  // namespace
