// The platform layer's rows as platform/layers.txt lists them: the one list
// that the include test holds the sources to and the README's table shows.
#ifndef TEXFILTER_TESTS_LAYERS_ROWS_H
#define TEXFILTER_TESTS_LAYERS_ROWS_H

#include <filesystem>
#include <string>
#include <vector>

struct LayerRow {
    std::vector<std::string> files;  // "x11/window": platform/x11/window.h and .cpp
    std::string holds;               // what they hold, one line
};

// The rows, top row first as the list has them; empty when it cannot be read.
std::vector<LayerRow> ReadLayerRows(const std::filesystem::path& list);

// The README's table of those rows, a line each, its heading first.
std::vector<std::string> LayerTable(const std::vector<LayerRow>& rows);

#endif
