// The contact sheet: pictures one under another on a grey ground, each with
// text over its left and its right half, under a heading.
#ifndef TEXFILTER_TOOLS_CONTACT_SHEET_H
#define TEXFILTER_TOOLS_CONTACT_SHEET_H

#include "tools/png_file.h"

#include <string>
#include <vector>

struct SheetRow {
    std::string leftLabel;  // printable ASCII, lines ended by '\n'

    std::string rightLabel;
    RgbPicture picture;
};

RgbPicture MakeContactSheet(const std::vector<std::string>& heading, const std::vector<SheetRow>& rows);

// The rows top to bottom - 1 of the picture, clipped to it.
RgbPicture CropRows(const RgbPicture& picture, int top, int bottom);

#endif
