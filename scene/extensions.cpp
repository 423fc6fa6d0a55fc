// Whole-word search in an OpenGL extension string.
#include "scene/scene.h"

// Walks the list word by word with one index; a match counts only when a space or the end follows
// it, so a longer name with the same beginning is passed over.
int HasExtension(const char* list, const char* name)
{
    int i = 0;
    while (list[i] != '\0') {
        while (list[i] == ' ')
            ++i;
        if (list[i] == name[0]) {
            int j = 1;
            while (name[j] != '\0') {
                ++i;
                if (list[i] != name[j])
                    break;
                ++j;
            }
            if (name[j] == '\0' && (list[i + 1] == ' ' || list[i + 1] == '\0'))
                return 1;
        }
        while (list[i] != ' ' && list[i] != '\0')
            ++i;
    }
    return 0;
}
