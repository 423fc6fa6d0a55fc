// Who may include whom in the platform layer, read from the sources
// themselves. The files of platform/x11 are in layers, listed below from the
// bottom up; a file's `#include "..."` lines may name its own header and the
// headers of lower layers, nothing beside it in its layer and nothing above.
// So the include graph has no circle, and neither has the call graph, since
// a file calls only what the headers it includes declare. From outside the
// layer a file may include the Win32 subset and the fault hooks only: never
// the program's headers. The BMP loader, which runs on every platform,
// includes nothing of the X11 layer.
//
// The files of Win32 calls, in the top row, may call one another's Win32
// functions, as the program does (MessageBoxA runs a message loop), never
// one another's helpers; those calls must not go round in a circle either.
//
// To read it: find a file's layer in `layers`; every file it includes is in
// a row above that one. A new file goes into the row its includes allow.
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
const fs::path x11 = root / "platform" / "x11";

// Bottom first. A name stands for its .h and its .cpp.
const std::vector<std::vector<std::string>> layers = {
    // No X window state: pure helpers, the process's own state.
    {"close_signals", "kernel", "keymap", "pixel_format_choice", "request_names"},
    // The display, its atoms, the error trap, the waits, the keyboard; the
    // INI reader over the current directory.
    {"connection", "profile"},
    // The screen's outputs and the virtual-screen mapping.
    {"screen"},
    // Over the connection and the screen.
    {"desktop_mode", "mode_watcher", "stand_in_context", "wm_hints"},
    // The records behind the handles; the display modes.
    {"display_modes", "registry"},
    // The Win32 calls, one area a file, and the process entry.
    {"entry", "message_box", "messages", "paint", "wgl", "window"},
};

// What the layer may include from the rest of the tree.
const std::set<fs::path> outside = {fs::weakly_canonical(root / "platform" / "win32.h"),
                                    fs::weakly_canonical(root / "platform" / "faults" / "faults.h")};

struct Include {
    int line;
    std::string name;  // as written between the quotes
};

std::vector<Include> QuotedIncludes(const fs::path& file)
{
    std::vector<Include> includes;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const std::string directive = "#include \"";
        if (text.compare(0, directive.size(), directive) != 0)
            continue;
        size_t end = text.find('"', directive.size());
        if (end != std::string::npos)
            includes.push_back({line, text.substr(directive.size(), end - directive.size())});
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
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string extension = entry.path().extension().string();
        if (extension == ".cpp" || extension == ".h")
            files.push_back(entry.path());
    }
    return files;
}

std::map<std::string, size_t> LayerOf()
{
    std::map<std::string, size_t> layerOf;
    for (size_t layer = 0; layer < layers.size(); ++layer)
        for (const std::string& name : layers[layer])
            layerOf[name] = layer;
    return layerOf;
}

TEST(IncludeOrder, EveryIncludeOfTheX11LayerPointsDown)
{
    std::map<std::string, size_t> layerOf = LayerOf();
    std::vector<fs::path> files = SourcesIn(x11);
    ASSERT_FALSE(files.empty()) << x11;
    for (const fs::path& file : files) {
        std::string module = file.stem().string();
        auto own = layerOf.find(module);
        if (own == layerOf.end()) {
            ADD_FAILURE() << file.filename() << " is in no layer: give it a row in `layers`";
            continue;
        }
        for (const Include& include : QuotedIncludes(file)) {
            std::string where =
                file.filename().string() + ":" + std::to_string(include.line) + " includes \"" + include.name + "\"";
            fs::path target = Resolve(file, include.name);
            if (target.empty()) {
                ADD_FAILURE() << where << ", which is not in the tree";
            } else if (target.parent_path() != fs::weakly_canonical(x11)) {
                EXPECT_TRUE(outside.count(target)) << where << ": from outside the layer only win32.h and the "
                                                   << "fault hooks";
            } else if (target.stem() != module) {
                auto other = layerOf.find(target.stem().string());
                if (other == layerOf.end())
                    ADD_FAILURE() << where << ", which is in no layer";
                else
                    EXPECT_LT(other->second, own->second)
                        << where << (other->second == own->second ? ": sideways, in its own layer" : ": upwards");
            }
        }
    }
}

TEST(IncludeOrder, TheBmpLoaderIncludesNothingOfTheX11Layer)
{
    for (const fs::path& file : SourcesIn(root / "platform" / "dib")) {
        for (const Include& include : QuotedIncludes(file)) {
            fs::path target = Resolve(file, include.name);
            EXPECT_NE(target.parent_path(), fs::weakly_canonical(x11))
                << file.filename() << ":" << include.line << " includes \"" << include.name << "\"";
        }
    }
}

TEST(IncludeOrder, EveryFileOfTheX11LayerSaysItsJobFirst)
{
    for (const fs::path& file : SourcesIn(x11)) {
        std::ifstream in(file);
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first.compare(0, 3, "// "), 0) << file.filename() << " begins with no comment on its job";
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

TEST(IncludeOrder, TheWin32CallsAmongTheX11FilesGoRoundInNoCircle)
{
    std::vector<fs::path> files = SourcesIn(x11);
    // Which file defines each Win32 function.
    std::map<std::string, std::string> definedIn;
    const std::regex definition(R"(\bWINAPI\s+(\w+)\s*\()");
    for (const fs::path& file : files) {
        for (const std::string& line : CodeLines(file)) {
            std::smatch match;
            if (file.extension() == ".cpp" && std::regex_search(line, match, definition))
                definedIn[match[1]] = file.stem().string();
        }
    }
    ASSERT_EQ(definedIn["CreateWindowExA"], "window");
    // Which files each file calls into.
    std::map<std::string, std::set<std::string>> calls;
    const std::regex call(R"(\b(\w+)\s*\()");
    for (const fs::path& file : files) {
        std::string caller = file.stem().string();
        for (const std::string& line : CodeLines(file)) {
            for (std::sregex_iterator it(line.begin(), line.end(), call), end; it != end; ++it) {
                auto callee = definedIn.find((*it)[1]);
                if (callee != definedIn.end() && callee->second != caller)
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
