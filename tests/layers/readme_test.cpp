// The README's table of the platform layer's files is the list the include
// test reads (platform/layers.txt), row for row and word for word, so that
// the two cannot drift apart. On a difference the test prints the table to
// put in its place.
#include "tests/layers/rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path root = TEXFILTER_SOURCE_DIR;

// The lines of the first table of the README's section of this heading.
std::vector<std::string> TableOfSection(const std::string& heading)
{
    std::vector<std::string> table;
    std::ifstream in(root / "README.md");
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 1, "#") == 0) {
            if (inSection)
                break;
            inSection = line == heading;
            continue;
        }
        if (inSection && line.compare(0, 1, "|") == 0)
            table.push_back(line);
        else if (!table.empty())
            break;
    }
    return table;
}

TEST(Readme, TheLayerTableIsTheListOfRows)
{
    std::vector<LayerRow> rows = ReadLayerRows(root / "platform" / "layers.txt");
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> wanted = LayerTable(rows);
    std::vector<std::string> shown = TableOfSection("### Inside the platform layer");
    std::string put;
    for (const std::string& line : wanted)
        put += line + "\n";
    EXPECT_TRUE(shown == wanted) << "the README's section \"### Inside the platform layer\" should have this table, "
                                 << "as platform/layers.txt lists the rows:\n"
                                 << put;
}

}  // namespace
