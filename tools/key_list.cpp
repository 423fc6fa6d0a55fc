/*
 * Expands whitespace-separated words into one entry per press, appending as it goes, so a refused
 * word leaves the names before it in the list.
 */
#include "tools/key_list.h"

#include <cstdlib>
#include <sstream>

int ParseKeyList(const std::string& text, std::vector<std::string>* presses)
{
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        std::string name = word.substr(0, word.find('*'));
        long count = 1;
        if (name.empty())
            return 0;
        if (name.size() < word.size()) {
            const char* digits = word.c_str() + name.size() + 1;
            char* end = nullptr;
            count = std::strtol(digits, &end, 10);
            // Refuses "Up*" (no digits), "Up*3x" (text after them) and counts out of range.
            if (end == digits || *end != '\0' || count < 1 || count > 10000)
                return 0;
        }
        presses->insert(presses->end(), static_cast<size_t>(count), name);
    }
    return 1;
}
