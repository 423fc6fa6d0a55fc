// The number row and the US layout by place.
#include "platform/win32/virtual_keys.h"

#include "platform/win32.h"

#include <cstring>

namespace {

struct PlacedKey {
    const char* name;
    int virtualKey;
};

// The US layout's main block by place; its OEM keys by their US legends.
// clang-format off
const PlacedKey usKeys[] = {
    {"TLDE", VK_OEM_3}, {"AE11", VK_OEM_MINUS}, {"AE12", VK_OEM_PLUS},
    {"AD01", 'Q'}, {"AD02", 'W'}, {"AD03", 'E'}, {"AD04", 'R'}, {"AD05", 'T'}, {"AD06", 'Y'},
    {"AD07", 'U'}, {"AD08", 'I'}, {"AD09", 'O'}, {"AD10", 'P'}, {"AD11", VK_OEM_4},
    {"AD12", VK_OEM_6}, {"BKSL", VK_OEM_5},
    {"AC01", 'A'}, {"AC02", 'S'}, {"AC03", 'D'}, {"AC04", 'F'}, {"AC05", 'G'}, {"AC06", 'H'},
    {"AC07", 'J'}, {"AC08", 'K'}, {"AC09", 'L'}, {"AC10", VK_OEM_1}, {"AC11", VK_OEM_7},
    {"LSGT", VK_OEM_102}, {"AB01", 'Z'}, {"AB02", 'X'}, {"AB03", 'C'}, {"AB04", 'V'}, {"AB05", 'B'},
    {"AB06", 'N'}, {"AB07", 'M'}, {"AB08", VK_OEM_COMMA}, {"AB09", VK_OEM_PERIOD}, {"AB10", VK_OEM_2},
};
// clang-format on

}  // namespace

// AE01 to AE09 give '1' to '9', AE10 gives '0'. Every key press asks, so
// no string compare.
int NumberRowKey(const char* name)
{
    if (name[0] != 'A' || name[1] != 'E' || name[2] < '0' || name[2] > '1' || name[3] < '0' || name[3] > '9' ||
        name[4] != '\0')
        return 0;
    int place = (name[2] - '0') * 10 + (name[3] - '0');
    if (place < 1 || place > 10)
        return 0;
    return '0' + place % 10;
}

int UsKeyAtPlace(const char* name)
{
    for (const PlacedKey& us : usKeys) {
        if (std::strcmp(name, us.name) == 0)
            return us.virtualKey;
    }
    return 0;
}
