// The Windows build of this test executable, named by its compile
// definitions (tests/wine/CMakeLists.txt).
#include "tests/wine/wine.h"

const WindowsBuild& ThisWindowsBuild()
{
    static const WindowsBuild build = {TEXFILTER_WINE_ARCH,     TEXFILTER_WINE_LOADER, TEXFILTER_WINDOWS_EXE,
                                       TEXFILTER_BOX_TEXTS_EXE, TEXFILTER_WIN_OBJDUMP, TEXFILTER_WINE_PREFIX_RECORD};
    return build;
}
