#include "platform/dib/available_memory.h"

#include "platform/faults/faults.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

const uint64_t unlimited = UINT64_MAX;

// A file of /proc or a cgroup, whole; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string* text)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text->clear();
    char chunk[8192];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || text->size() > (1u << 20))
            break;
        text->append(chunk, size_t(got));
    }
    close(fd);
    return got == 0;
}

// The leading decimal number of text; false when there is none.
bool ParseNumber(std::string_view text, uint64_t* value)
{
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos || text[at] < '0' || text[at] > '9')
        return false;
    *value = std::strtoull(std::string(text.substr(at, 24)).c_str(), nullptr, 10);
    return true;
}

// The number after "name" at the start of a line ("MemAvailable:", "file ").
bool FieldOf(std::string_view text, std::string_view name, uint64_t* value)
{
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (line.substr(0, name.size()) == name)
            return ParseNumber(line.substr(name.size()), value);
        at = end + 1;
    }
    return false;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            return parts;
        at = end + 1;
    }
}

// One memory hierarchy the process is in: the second version's, or the
// first version's memory controller.
struct Hierarchy {
    bool unified;
    std::string_view path;  // the process's cgroup, from the hierarchy's root
};

// The files one hierarchy keeps its figures in.
struct CgroupFiles {
    const char* limit;
    const char* usage;
    const char* cache;
    const char* shared;
};

const CgroupFiles unifiedFiles = {"memory.max", "memory.current", "file ", "shmem "};
const CgroupFiles memoryControllerFiles = {"memory.limit_in_bytes", "memory.usage_in_bytes", "total_cache ",
                                           "total_shmem "};

// The room one cgroup directory leaves: its limit less what is in use,
// where page cache other than shared memory could be given back.
uint64_t DirectoryRoom(const std::string& dir, const CgroupFiles& files)
{
    std::string limitText, usageText, statText;
    uint64_t limit, usage;
    // "max", or the first version's largest number, is no limit.
    if (!ReadSmallFile(dir + "/" + files.limit, &limitText) || !ParseNumber(limitText, &limit) ||
        limit >= uint64_t(1) << 62) {
        return unlimited;
    }
    if (!ReadSmallFile(dir + "/" + files.usage, &usageText) || !ParseNumber(usageText, &usage))
        return unlimited;
    uint64_t cache = 0, shared = 0;
    if (ReadSmallFile(dir + "/memory.stat", &statText)) {
        FieldOf(statText, files.cache, &cache);
        FieldOf(statText, files.shared, &shared);
    }
    uint64_t reclaimable = cache > shared ? cache - shared : 0;
    uint64_t used = usage > reclaimable ? usage - reclaimable : 0;
    return limit > used ? limit - used : 0;
}

// The least room the hierarchy's cgroup and its ancestors leave, read where
// the hierarchy is mounted.
uint64_t HierarchyRoom(const std::string& root, const Hierarchy& hierarchy, std::string_view mountinfo)
{
    for (std::string_view line : Split(mountinfo, '\n')) {
        std::vector<std::string_view> fields = Split(line, ' ');
        size_t dash = std::find(fields.begin(), fields.end(), "-") - fields.begin();
        if (dash < 5 || dash + 3 >= fields.size())
            continue;
        std::string_view type = fields[dash + 1];
        std::vector<std::string_view> options = Split(fields[dash + 3], ',');
        bool memory = std::find(options.begin(), options.end(), "memory") != options.end();
        if (hierarchy.unified ? type != "cgroup2" : type != "cgroup" || !memory)
            continue;
        // The mount shows the hierarchy from its own root down.
        std::string_view mountRoot = fields[3];
        std::string_view below = hierarchy.path;
        if (mountRoot != "/") {
            if (below.substr(0, mountRoot.size()) != mountRoot)
                continue;
            below.remove_prefix(mountRoot.size());
        }
        const CgroupFiles& files = hierarchy.unified ? unifiedFiles : memoryControllerFiles;
        std::string mount = root + std::string(fields[4]);
        std::string dir = mount + std::string(below);
        while (!dir.empty() && dir.back() == '/')
            dir.pop_back();
        uint64_t room = unlimited;
        for (;;) {
            room = std::min(room, DirectoryRoom(dir, files));
            if (dir.size() <= mount.size())
                break;
            dir.erase(std::max(dir.rfind('/'), mount.size()));
        }
        return room;
    }
    return unlimited;
}

// The room under a resource limit, given what the process uses of it.
uint64_t LimitRoom(int resource, uint64_t inUse)
{
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unlimited;
    return limit.rlim_cur > inUse ? limit.rlim_cur - inUse : 0;
}

// The room under the address-space and data limits, from what the process
// has mapped so far.
uint64_t LimitsRoom()
{
    std::string statm;
    if (!ReadSmallFile("/proc/self/statm", &statm))
        return unlimited;
    std::vector<std::string_view> pages = Split(statm, ' ');
    uint64_t size, data;
    if (pages.size() < 6 || !ParseNumber(pages[0], &size) || !ParseNumber(pages[5], &data))
        return unlimited;
    uint64_t pageSize = uint64_t(sysconf(_SC_PAGESIZE));
    return std::min(LimitRoom(RLIMIT_AS, size * pageSize), LimitRoom(RLIMIT_DATA, data * pageSize));
}

}

uint64_t DibMachineAvailable(const std::string& root)
{
    std::string meminfo;
    uint64_t available, swapFree = 0;
    if (!ReadSmallFile(root + "/proc/meminfo", &meminfo) || !FieldOf(meminfo, "MemAvailable:", &available)) {
        return unlimited;
    }
    FieldOf(meminfo, "SwapFree:", &swapFree);
    return (available + swapFree) * 1024;
}

uint64_t DibCgroupRoom(const std::string& root)
{
    std::string cgroups, mountinfo;
    if (!ReadSmallFile(root + "/proc/self/cgroup", &cgroups) ||
        !ReadSmallFile(root + "/proc/self/mountinfo", &mountinfo)) {
        return unlimited;
    }
    uint64_t room = unlimited;
    for (std::string_view line : Split(cgroups, '\n')) {
        size_t first = line.find(':');
        size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::vector<std::string_view> names = Split(controllers, ',');
        bool unified = controllers.empty();
        if (!unified && std::find(names.begin(), names.end(), "memory") == names.end())
            continue;
        room = std::min(room, HierarchyRoom(root, Hierarchy{unified, line.substr(second + 1)}, mountinfo));
    }
    return room;
}

uint64_t DibAvailableMemory()
{
    // The test build's machine is short of memory when asked to be.
    uint64_t machine = FaultInjected("little-memory") ? uint64_t(64) << 20 : DibMachineAvailable("");
    return std::min({machine, DibCgroupRoom(""), LimitsRoom()});
}
