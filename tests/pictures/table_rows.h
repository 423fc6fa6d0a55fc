// Reading back the tables of errors.md, for the tests of the page.
#ifndef TEXFILTER_TESTS_PICTURES_TABLE_ROWS_H
#define TEXFILTER_TESTS_PICTURES_TABLE_ROWS_H

#include <string>
#include <vector>

// The rows of the markdown tables in the text, heads included and the lines
// under the heads left out, each split into its cells without their padding.
std::vector<std::vector<std::string>> TableRows(const std::string& text);

#endif
