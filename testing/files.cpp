/*
 * Makes temporary directories, reads and writes whole files, and mounts a small tmpfs for tests.
 * Failure comes back as a value (an empty path, 0 or the reason's text), so callers have to look
 * at it. A directory made here stays until RemoveTree gets its path, and a disk mounted in it
 * should be unmounted first, since a mount point cannot be removed.
 */
#include "testing/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

std::string MakeTempDir(const std::string& name)
{
    std::string pattern = "/tmp/texfilter-" + name + "-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it gets the string's own buffer, and pattern
    // then holds the real path.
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
    // An empty path is what a failed MakeTempDir returns, so cleanup may pass it on unchecked.
    if (path.empty())
        return;
    // FTW_DEPTH visits a directory after its contents, because remove only takes empty
    // directories. FTW_PHYS removes symbolic links without following them, so their targets stay.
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

std::string MountSmallDisk(const std::string& dir, size_t bytes)
{
    // The process moves into its own namespace once; later calls only mount.
    static bool ownNamespace = false;
    if (!ownNamespace) {
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of our own: ") + std::strerror(errno);
        // Nothing mounted from now on reaches the machine's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts stay shared: ") + std::strerror(errno);
        ownNamespace = true;
    }
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("texfilter-small-disk", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return "";
}

void UnmountSmallDisk(const std::string& dir)
{
    umount2(dir.c_str(), MNT_DETACH);
}
