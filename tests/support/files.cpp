/*
 * Makes temporary directories and reads, writes and checks files for tests. A directory made here
 * stays until its owner passes it to RemoveTree; MakeTestDir removes its own when it cannot
 * finish.
 */
#include "tests/support/files.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>

std::string MakeTempDir(const std::string& name)
{
    std::string pattern = "/tmp/texfilter-" + name + "-XXXXXX";
    // mkdtemp fills in the six X's in place, so pattern itself holds the finished path afterwards.
    return mkdtemp(&pattern[0]) ? pattern : "";
}

std::string MakeTestDir(std::string* runDir)
{
    std::string dir = MakeTempDir("e2e");
    if (dir.empty())
        return "";
    std::string run = dir + "/run";
    if (mkdir(run.c_str(), 0755) != 0) {
        RemoveTree(dir);
        return "";
    }
    *runDir = run;
    return dir;
}

void RemoveTree(const std::string& path)
{
    if (path.empty())
        return;
    // FTW_DEPTH visits a directory after its contents, since only an empty one can be removed;
    // FTW_PHYS has a symbolic link removed itself, not followed.
    nftw(
        path.c_str(),
        [](const char* name, const struct stat*, int, struct FTW*) {
            std::remove(name);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

int WriteTextFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return out.good() ? 1 : 0;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string RealPath(const std::string& path)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}
