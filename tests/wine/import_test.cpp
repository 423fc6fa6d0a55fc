// The Windows executable needs nothing on a Windows machine beyond the
// system's own DLLs: the C and C++ runtimes of the compiler and its threads
// library are linked in. Read from its import table, as the loader reads it.
#include "tests/e2e/harness.h"

#include "tests/wine/wine.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// What `objdump -p` says of the file: its format and the DLLs it imports.
struct Imports {
    std::string format;
    std::set<std::string> dlls;  // upper case
};

std::string Trimmed(std::string text)
{
    text.erase(text.find_last_not_of(" \r\n") + 1);
    return text;
}

testing::AssertionResult ReadImports(const WindowsBuild& build, Imports* imports)
{
    std::string output;
    int status = RunCommand({{build.objdump, "-p", build.exe}}, &output);
    if (status != 0)
        return testing::AssertionFailure()
               << build.objdump << " -p " << build.exe << " ended with " << status << ": " << output.substr(0, 500);
    for (const std::string& line : SplitLines(output)) {
        const std::string formatMark = "file format ", dllMark = "DLL Name: ";
        size_t format = line.find(formatMark);
        size_t name = line.find(dllMark);
        if (format != std::string::npos && imports->format.empty())
            imports->format = Trimmed(line.substr(format + formatMark.size()));
        if (name == std::string::npos)
            continue;
        std::string dll = Trimmed(line.substr(name + dllMark.size()));
        std::transform(dll.begin(), dll.end(), dll.begin(), ::toupper);
        imports->dlls.insert(dll);
    }
    return testing::AssertionSuccess();
}

TEST(WindowsBuildTest, ImportsOnlyTheSystemsDlls)
{
    const WindowsBuild& build = ThisWindowsBuild();
    std::string why = WhyNoWindowsBuild(build);
    if (!why.empty())
        GTEST_SKIP() << why;
    if (build.objdump.empty())
        GTEST_SKIP() << "no objdump of the MinGW-w64 binutils was found when the build was configured";
    Imports imports;
    ASSERT_TRUE(ReadImports(build, &imports)) << "make windows builds " << build.exe;
    EXPECT_EQ(imports.format, build.arch == "win64" ? "pei-x86-64" : "pei-i386");

    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL",
                                          "OPENGL32.DLL", "GLU32.DLL",  "MSVCRT.DLL"};
    ASSERT_FALSE(imports.dlls.empty()) << "no import table read from " << build.exe;
    for (const std::string& dll : imports.dlls)
        EXPECT_TRUE(system.count(dll)) << build.exe << " imports " << dll << ", which Windows does not have";
}

}  // namespace
