// Who may include whom in the platform layer, read from the sources
// themselves. The layer's files are in the rows of platform/layers.txt; a
// file's `#include "..."` lines may name its own header and the headers of
// lower rows, nothing beside it in its row and nothing above. So the include
// graph has no circle, and neither has the call graph, since a file calls
// only what the headers it includes declare. From outside the layer a file
// may include the Win32 subset and the fault hooks only: never the
// program's headers. The Win32 rules (platform/win32) include nothing of X
// or of the X backend. The BMP loader, which runs on every platform,
// includes nothing of the layer.
//
// The Win32 functions are the exception: declared outside the layer
// (platform/win32.h), any file may call them as the program does. A Win32
// function is called only from its own row or one above (MessageBoxA runs a
// message loop), and the calls among the files of one row go round in no
// circle.
//
// To read it: find a file's row in the list; every file it includes is in a
// row below that one. A new file goes into the row its includes allow.
#include "tests/layers/rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path root = TEXFILTER_SOURCE_DIR;
const fs::path platform = root / "platform";

// What the layer may include from the rest of the tree.
const std::set<fs::path> outside = {fs::weakly_canonical(platform / "win32.h"),
                                    fs::weakly_canonical(platform / "faults" / "faults.h")};

struct Include {
    int line;
    std::string name;  // as written between the quotes or the angle brackets
    bool quoted;
};

std::vector<Include> Includes(const fs::path& file)
{
    std::vector<Include> includes;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const std::string directive = "#include ";
        if (text.compare(0, directive.size(), directive) != 0 || text.size() <= directive.size())
            continue;
        char open = text[directive.size()];
        size_t end = text.find(open == '"' ? '"' : '>', directive.size() + 1);
        if ((open == '"' || open == '<') && end != std::string::npos)
            includes.push_back({line, text.substr(directive.size() + 1, end - directive.size() - 1), open == '"'});
    }
    return includes;
}

// The file an include names, as the compiler finds it: beside the including
// file, or from the top of the tree; empty when neither has it.
fs::path Resolve(const fs::path& from, const std::string& name)
{
    for (const fs::path& base : {from.parent_path(), root}) {
        fs::path candidate = base / name;
        if (fs::exists(candidate))
            return fs::weakly_canonical(candidate);
    }
    return {};
}

std::vector<fs::path> SourcesIn(const fs::path& directory)
{
    std::vector<fs::path> files;
    if (!fs::is_directory(directory))
        return files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string extension = entry.path().extension().string();
        if (extension == ".cpp" || extension == ".h")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The rows, bottom first, and what follows from them.
struct Layer {
    std::vector<LayerRow> rows;         // bottom first
    std::map<std::string, size_t> row;  // by name, "x11/window"
    std::set<fs::path> directories;     // platform/x11 ...
    std::vector<fs::path> files;        // every source in those directories
};

const Layer& TheLayer()
{
    static const Layer layer = [] {
        Layer made;
        made.rows = ReadLayerRows(platform / "layers.txt");
        std::reverse(made.rows.begin(), made.rows.end());
        for (size_t row = 0; row < made.rows.size(); ++row) {
            for (const std::string& name : made.rows[row].files) {
                made.row[name] = row;
                made.directories.insert(fs::weakly_canonical(platform / fs::path(name).parent_path()));
            }
        }
        for (const fs::path& directory : made.directories)
            for (const fs::path& file : SourcesIn(directory))
                made.files.push_back(file);
        return made;
    }();
    return layer;
}

// A source's name in the list: "x11/window" for platform/x11/window.cpp.
std::string NameOf(const fs::path& file)
{
    fs::path canonical = fs::weakly_canonical(file);
    return (canonical.parent_path().filename() / canonical.stem()).generic_string();
}

bool InTheLayer(const fs::path& file)
{
    return TheLayer().directories.count(fs::weakly_canonical(file).parent_path()) != 0;
}

TEST(Layers, EveryFileHasARowAndEveryRowItsFiles)
{
    const Layer& layer = TheLayer();
    ASSERT_GT(layer.rows.size(), 1u) << "no rows in " << platform / "layers.txt";
    for (const fs::path& file : layer.files)
        EXPECT_TRUE(layer.row.count(NameOf(file))) << NameOf(file) << " is in no row: give it one in layers.txt";
    for (const auto& named : layer.row) {
        fs::path stem = platform / named.first;
        EXPECT_TRUE(fs::exists(stem.string() + ".h") || fs::exists(stem.string() + ".cpp"))
            << named.first << " is in a row of layers.txt, but no such file is";
    }
}

TEST(Layers, EveryIncludePointsDown)
{
    const Layer& layer = TheLayer();
    for (const fs::path& file : layer.files) {
        std::string name = NameOf(file);
        auto own = layer.row.find(name);
        if (own == layer.row.end())
            continue;  // the test above names it
        for (const Include& include : Includes(file)) {
            if (!include.quoted)
                continue;
            std::string where = name + file.extension().string() + ":" + std::to_string(include.line) + " includes \"" +
                                include.name + "\"";
            fs::path target = Resolve(file, include.name);
            if (target.empty()) {
                ADD_FAILURE() << where << ", which is not in the tree";
            } else if (!InTheLayer(target)) {
                EXPECT_TRUE(outside.count(target)) << where << ": from outside the layer only win32.h and the "
                                                   << "fault hooks";
            } else if (NameOf(target) != name) {
                auto other = layer.row.find(NameOf(target));
                if (other == layer.row.end())
                    ADD_FAILURE() << where << ", which is in no row";
                else
                    EXPECT_LT(other->second, own->second)
                        << where << (other->second == own->second ? ": sideways, in its own row" : ": upwards");
            }
        }
    }
}

// The Win32 rules hold whatever the window system: they include no header
// of X, GLX or the X backend, so they build and run without them.
TEST(Layers, TheWin32RulesIncludeNothingOfX)
{
    const fs::path x11 = fs::weakly_canonical(platform / "x11");
    std::vector<fs::path> files = SourcesIn(platform / "win32");
    ASSERT_FALSE(files.empty());
    const std::regex xHeader(R"(^(X11/|GL/glx|xcb/|EGL/))");
    for (const fs::path& file : files) {
        for (const Include& include : Includes(file)) {
            std::string where = NameOf(file) + file.extension().string() + ":" + std::to_string(include.line) +
                                " includes " + (include.quoted ? "\"" : "<") + include.name +
                                (include.quoted ? "\"" : ">");
            if (include.quoted)
                EXPECT_NE(Resolve(file, include.name).parent_path(), x11) << where << ", a file of the X backend";
            else
                EXPECT_FALSE(std::regex_search(include.name, xHeader)) << where << ", a header of X";
        }
    }
}

TEST(Layers, TheBmpLoaderIncludesNothingOfTheLayer)
{
    for (const fs::path& file : SourcesIn(platform / "dib")) {
        for (const Include& include : Includes(file)) {
            fs::path target = include.quoted ? Resolve(file, include.name) : fs::path();
            EXPECT_FALSE(!target.empty() && InTheLayer(target))
                << file.filename() << ":" << include.line << " includes \"" << include.name << "\"";
        }
    }
}

TEST(Layers, EveryFileSaysItsJobFirst)
{
    for (const fs::path& file : TheLayer().files) {
        std::ifstream in(file);
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first.compare(0, 3, "// "), 0) << NameOf(file) << " begins with no comment on its job";
    }
}

// The lines of a file without their // comments.
std::vector<std::string> CodeLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);)
        lines.push_back(text.substr(0, text.find("//")));
    return lines;
}

TEST(Layers, TheWin32CallsGoDownOrAcrossInNoCircle)
{
    const Layer& layer = TheLayer();
    // Which file defines each Win32 function.
    std::map<std::string, std::string> definedIn;
    const std::regex definition(R"(\bWINAPI\s+(\w+)\s*\()");
    for (const fs::path& file : layer.files) {
        for (const std::string& line : CodeLines(file)) {
            std::smatch match;
            if (file.extension() == ".cpp" && std::regex_search(line, match, definition))
                definedIn[match[1]] = NameOf(file);
        }
    }
    ASSERT_EQ(definedIn["CreateWindowExA"], "x11/window");
    // Which files of its own row each file calls into; none above it.
    std::map<std::string, std::set<std::string>> calls;
    const std::regex call(R"(\b(\w+)\s*\()");
    for (const fs::path& file : layer.files) {
        std::string caller = NameOf(file);
        if (!layer.row.count(caller))
            continue;
        size_t own = layer.row.at(caller);
        for (const std::string& line : CodeLines(file)) {
            for (std::sregex_iterator it(line.begin(), line.end(), call), end; it != end; ++it) {
                auto callee = definedIn.find((*it)[1]);
                if (callee == definedIn.end() || callee->second == caller)
                    continue;
                size_t row = layer.row.at(callee->second);
                EXPECT_LE(row, own) << caller << " calls " << callee->first << " of " << callee->second
                                    << ", a row above its own";
                if (row == own)
                    calls[caller].insert(callee->second);
            }
        }
    }
    // A depth-first walk: a file met again while its own calls are walked
    // closes a circle.
    std::map<std::string, int> state;  // 1: being walked, 2: done
    std::vector<std::string> path;
    std::function<void(const std::string&)> walk = [&](const std::string& file) {
        state[file] = 1;
        path.push_back(file);
        for (const std::string& next : calls[file]) {
            if (state[next] == 1) {
                std::string circle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    circle += *it + " -> ";
                ADD_FAILURE() << "a circle of Win32 calls: " << circle << next;
            } else if (state[next] == 0) {
                walk(next);
            }
        }
        path.pop_back();
        state[file] = 2;
    };
    for (const auto& caller : calls)
        if (state[caller.first] == 0)
            walk(caller.first);
}

}  // namespace
