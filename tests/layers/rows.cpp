// Reads the list of rows: comment lines begin with '#'; a line of names
// begins a row, and the indented lines after it say what the row holds.
#include "tests/layers/rows.h"

#include <fstream>
#include <sstream>

std::vector<LayerRow> ReadLayerRows(const std::filesystem::path& list)
{
    std::vector<LayerRow> rows;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        if (line[0] == ' ') {
            if (rows.empty())
                continue;
            for (std::string word; words >> word;)
                rows.back().holds += (rows.back().holds.empty() ? "" : " ") + word;
            continue;
        }
        rows.emplace_back();
        for (std::string name; words >> name;)
            rows.back().files.push_back(name);
    }
    return rows;
}

std::vector<std::string> LayerTable(const std::vector<LayerRow>& rows)
{
    std::vector<std::string> table = {"| files | what they hold |", "|---|---|"};
    for (const LayerRow& row : rows) {
        std::string files;
        for (const std::string& file : row.files)
            files += (files.empty() ? "`" : ", `") + file + "`";
        table.push_back("| " + files + " | " + row.holds + " |");
    }
    return table;
}
