// The loader's error box without a window system: GetFocus and MessageBoxA of
// the platform layer, replaced by a recorder, for tests that link dib_box.
#ifndef TEXFILTER_TESTS_DIB_BOX_RECORDER_H
#define TEXFILTER_TESTS_DIB_BOX_RECORDER_H

#include "platform/win32.h"

#include <string>
#include <vector>

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Every box asked for since the test last cleared it, oldest first.
extern std::vector<Box> boxes;
// What GetFocus gives, so that a test can check the box's owner.
extern HWND const focusWindow;

#endif
