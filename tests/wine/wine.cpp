/*
 * Checks whether a Windows build can run under Wine, makes and ends the prefixes it runs in, and
 * reads message boxes for comparison. The two checks return an empty string for yes and a reason
 * for no, the Wine check including the build check. ReadBoxUnderWine starts its reader with
 * WineEnvironment, as EndWinePrefix does to reach the server of the same prefix. ReadBoxUnderWine
 * and ReadBoxFromX both sort the texts they find, so that BoxTexts compare equal whatever order
 * each side lists its controls in.
 */
#include "tests/wine/wine.h"

#include "testing/files.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::string WhyNoWindowsBuild(const WindowsBuild& build)
{
    for (const std::string& exe : {build.exe, build.boxTexts}) {
        if (access(exe.c_str(), R_OK) != 0)
            return "no " + exe + ": `make windows-builds` makes the Windows builds, or TEXFILTER_" +
                   (build.arch == "win64" ? "WIN64" : "WIN32") + "_BUILD names where they are";
    }
    return "";
}

std::string WhyWineCannotRun(const WindowsBuild& build)
{
    std::string why = WhyNoWindowsBuild(build);
    if (!why.empty())
        return why;
    // The star reads the first character of TEXFILTER_WINESERVER, which is the terminating zero
    // when the string is empty.
    if (build.loader.empty() || !*TEXFILTER_WINESERVER)
        why = "no Wine loader for it or no wineserver was found when the build was configured";
    else if (access(build.loader.c_str(), X_OK) != 0)
        why = "no " + build.loader;
    if (!why.empty() && build.arch == "win32")
        why += ": wine32:i386 could not be installed";
    return why;
}

std::string RunPrefix(const WindowsBuild& build)
{
    std::string prefix = ReadTextFile(build.prefixRecord);
    // A newline left on the end would become part of WINEPREFIX and name another directory.
    while (!prefix.empty() && (prefix.back() == '\n' || prefix.back() == ' '))
        prefix.pop_back();
    return prefix;
}

// Files that Wine maps and never writes; a clone shares them.
static bool SharedFile(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    return extension == ".dll" || extension == ".exe" || extension == ".nls";
}

testing::AssertionResult ClonePrefix(const std::string& prefix, const std::string& clone)
{
    std::error_code error;
    fs::create_directory(clone, error);
    // The iterator yields a directory before its contents, so each parent exists in the clone by
    // the time its files arrive. It does not follow links to directories; otherwise the link for
    // drive Z: would pull in the whole root file system.
    for (auto it = fs::recursive_directory_iterator(prefix, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& from = it->path();
        fs::path to = fs::path(clone) / from.lexically_relative(prefix);
        // symlink_status describes the link itself, so a link is recreated instead of its target
        // being copied.
        fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        if (fs::is_symlink(status)) {
            fs::copy_symlink(from, to, error);
        } else if (fs::is_directory(status)) {
            fs::create_directory(to, error);
        } else if (SharedFile(from)) {
            fs::create_hard_link(from, to, error);
            // Hard links fail across file systems, for one; a copy that succeeds clears the error
            // again.
            if (error)
                fs::copy_file(from, to, error);
        } else {
            fs::copy_file(from, to, error);
        }
        if (error)
            return testing::AssertionFailure() << "cannot clone " << from.string() << ": " << error.message();
    }
    if (error)
        return testing::AssertionFailure() << "cannot read the prefix " << prefix << ": " << error.message();
    return testing::AssertionSuccess();
}

std::vector<std::string> WineEnvironment(const std::string& prefix)
{
    // The empty overrides disable mscoree and mshtml, so that Wine does not offer to install Mono
    // or Gecko. Silencing WINEDEBUG keeps Wine's own messages out of captured output.
    return {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree=;mshtml=", "WINEARCH"};
}

void EndWinePrefix(const std::string& prefix)
{
    if (prefix.empty())
        return;
    ProgramProcess server;
    if (Spawn({{TEXFILTER_TIMEOUT, "30", TEXFILTER_WINESERVER, "-k"}, "/", WineEnvironment(prefix)}, &server))
        WaitForExit(&server, 40000);
}

std::string WinePath(const std::string& path)
{
    // "/tmp/a" becomes "Z:\tmp\a". The path must be absolute, as "Z:a" would be relative to the
    // drive's current directory.
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

std::ostream& operator<<(std::ostream& out, const BoxTexts& box)
{
    out << "caption \"" << box.caption << "\", texts";
    for (const std::string& text : box.texts) {
        out << " \"";
        for (char c : text)
            out << (c == '\n' ? std::string("\\n") : std::string(1, c));
        out << "\"";
    }
    return out;
}

// Undoes box_texts.exe's escapes.
static std::string Unescape(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        char c = text[++i];
        // Each escape consumes two characters, so a doubled backslash followed by n gives a
        // backslash and the letter n, not a newline.
        plain += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return plain;
}

testing::AssertionResult ReadBoxUnderWine(const WindowsBuild& build, const std::string& prefix,
                                          const std::string& display, const std::string& caption, BoxTexts* box)
{
    std::string dir = MakeTempDir("box-texts");
    if (dir.empty())
        return testing::AssertionFailure() << "no temporary directory";
    ProgramProcess reader;
    // Stays -1 when Spawn fails, so that case takes the failure path below.
    int exitCode = -1;
    std::vector<std::string> environment = WineEnvironment(prefix);
    environment.push_back("DISPLAY=" + display);
    if (Spawn({{TEXFILTER_TIMEOUT, "60", build.loader, build.boxTexts, caption}, dir, environment, dir + "/output"},
              &reader))
        exitCode = WaitForExit(&reader, 70000);
    // Read before the directory goes and before the exit code is judged, so that a failure can
    // quote the output.
    std::string output = ReadTextFile(dir + "/output");
    RemoveTree(dir);
    if (exitCode != 0)
        return testing::AssertionFailure()
               << "box_texts.exe " << caption << " exited with " << exitCode << ": " << output;
    *box = BoxTexts();
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 8, "caption ") == 0)
            box->caption = Unescape(line.substr(8));
        else if (line.compare(0, 5, "text ") == 0)
            box->texts.push_back(Unescape(line.substr(5)));
    }
    std::sort(box->texts.begin(), box->texts.end());
    return testing::AssertionSuccess();
}

BoxTexts ReadBoxFromX(Display* display, Window window)
{
    BoxTexts box;
    box.caption = WindowName(display, window);
    for (Window child : ChildWindows(display, window)) {
        std::string text = WindowName(display, child);
        if (!text.empty())
            box.texts.push_back(text);
    }
    std::sort(box.texts.begin(), box.texts.end());
    return box;
}
