// An Xvfb without GLX, on which the program's start fails at the pixel
// format: for the tests of what the launcher and `make run` say then.
#ifndef TEXFILTER_TESTS_PACKAGE_SERVER_WITHOUT_GLX_H
#define TEXFILTER_TESTS_PACKAGE_SERVER_WITHOUT_GLX_H

#include "testing/xserver.h"

inline XServerOptions ServerWithoutGlx()
{
    XServerOptions options;
    options.xvfbOptions = {"-extension", "GLX"};
    return options;
}

#endif
