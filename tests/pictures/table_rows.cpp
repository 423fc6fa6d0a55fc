/*
 * Goes through the text line by line, keeping the lines that open with a bar and cutting them at
 * their bars.
 */
#include "tests/pictures/table_rows.h"

#include <sstream>

std::vector<std::vector<std::string>> TableRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 2 || line[0] != '|' || line[1] == '-')
            continue;
        std::vector<std::string> cells;
        // Without its first bar, "| a | b |" gives " a " and " b "; the closing bar adds no empty
        // cell.
        std::istringstream parts(line.substr(1));
        std::string cell;
        while (std::getline(parts, cell, '|'))
            cells.push_back(cell.substr(1, cell.size() - 2));
        rows.push_back(cells);
    }
    return rows;
}
