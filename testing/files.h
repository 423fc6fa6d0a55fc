// Files for tests, tools and the benchmark: fresh directories, whole-file
// reads and writes, a small disk that fills up.
#ifndef TEXFILTER_TESTING_FILES_H
#define TEXFILTER_TESTING_FILES_H

#include <cstddef>
#include <string>

// A fresh empty directory "/tmp/texfilter-<name>-XXXXXX"; "" on failure.
std::string MakeTempDir(const std::string& name);
// A fresh directory "/tmp/texfilter-e2e-XXXXXX" holding the empty run
// directory "run" (returned through runDir). "" on failure.
std::string MakeTestDir(std::string* runDir);
// Removes a directory tree.
void RemoveTree(const std::string& path);
int WriteTextFile(const std::string& path, const std::string& contents);
// The whole file, or "" when it cannot be read.
std::string ReadTextFile(const std::string& path);
int FileExists(const std::string& path);
// The path with symbolic links resolved, as the process's current directory
// reads; the path itself when that fails.
std::string RealPath(const std::string& path);

// Mounts a file system of `bytes` bytes (whole pages) on the directory, a
// disk that fills up, in a mount namespace of the test process's own that
// its children share and the machine never sees. "" once it is there, else
// why not (the test is then skipped: it needs root).
std::string MountSmallDisk(const std::string& dir, size_t bytes);
// Takes it away again, with what was written on it.
void UnmountSmallDisk(const std::string& dir);

#endif
