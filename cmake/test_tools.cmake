# The programs that the tests run themselves, found once here and handed to
# them by path (each a cache variable, so -DTEXFILTER_LINTIAN=... names
# another). The tests' own code names no program by an absolute path.
#
# Those of every Debian system are required; a test whose program was not
# found skips itself and says which, as the Wine tests do.
find_program(TEXFILTER_SH sh REQUIRED)
find_program(TEXFILTER_BASH bash REQUIRED)
find_program(TEXFILTER_ENV env REQUIRED)
find_program(TEXFILTER_PWD pwd REQUIRED)
find_program(TEXFILTER_FALSE false REQUIRED)
find_program(TEXFILTER_TIMEOUT timeout REQUIRED)
find_program(TEXFILTER_DPKG_DEB dpkg-deb REQUIRED)
find_program(TEXFILTER_MAKE NAMES make gmake REQUIRED)
find_program(TEXFILTER_LINTIAN lintian)
find_program(TEXFILTER_MANDOC mandoc)
# Debian keeps Wine's loaders and server in /usr/lib/wine, off PATH. The
# 32-bit loader is looked for there alone: a /usr/bin/wine, where there is
# one, is a wrapper that runs the 64-bit loader when the 32-bit one is
# missing, and the 32-bit prefix then fails to start instead of being
# skipped.
find_program(TEXFILTER_WINE64_LOADER wine64 HINTS /usr/lib/wine)
find_program(TEXFILTER_WINE32_LOADER wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TEXFILTER_WINESERVER wineserver HINTS /usr/lib/wine)
find_program(TEXFILTER_WIN64_OBJDUMP x86_64-w64-mingw32-objdump)
find_program(TEXFILTER_WIN32_OBJDUMP i686-w64-mingw32-objdump)

# A program not found is handed on as "".
function(texfilter_found_or_empty out variable)
    if(${variable})
        set(${out} "${${variable}}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# For the tests' code: TEXFILTER_SH and the others, as string literals.
add_library(test_tools INTERFACE)
foreach(tool SH BASH ENV PWD FALSE TIMEOUT DPKG_DEB MAKE LINTIAN MANDOC WINESERVER)
    texfilter_found_or_empty(path TEXFILTER_${tool})
    target_compile_definitions(test_tools INTERFACE TEXFILTER_${tool}="${path}")
endforeach()
