// A list of key presses as the tools take it: words "NAME" or "NAME*COUNT",
// NAME a keysym as X spells it (Up, KP_Subtract, 1). The reference hands the
// keys to the program's key handler, the pictures press them on the server.
#ifndef TEXFILTER_TOOLS_KEY_LIST_H
#define TEXFILTER_TOOLS_KEY_LIST_H

#include <string>
#include <vector>

// The names, one per press, in order. 0 for a word with a count that is not
// a whole number from 1 to 10000.
int ParseKeyList(const std::string& text, std::vector<std::string>* presses);

#endif
