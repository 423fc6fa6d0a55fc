#include "testing/processes.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>

// A file of /proc whole; a process may end between a listing and the read,
// and then it is "" (a stream would throw from its read error instead).
static std::string ProcFile(pid_t pid, const char* name)
{
    std::string text;
    if (std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/" + name).c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// The state and the parent, which follow the command name in the stat
// line; the name may hold spaces and parentheses, so they are read after
// its last ')'.
static bool ReadStat(pid_t pid, char* state, int* parent)
{
    std::string stat = ProcFile(pid, "stat");
    size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", state, parent) == 2;
}

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    while (dirent* entry = readdir(proc)) {
        pid_t pid = std::atoi(entry->d_name);
        char state = 0;
        int ppid = 0;
        if (pid > 0 && ReadStat(pid, &state, &ppid) && ppid == parent)
            children.push_back(pid);
    }
    closedir(proc);
    return children;
}

char ProcessState(pid_t pid)
{
    char state = 0;
    int parent = 0;
    return ReadStat(pid, &state, &parent) ? state : 0;
}

std::string CommandName(pid_t pid)
{
    std::string name = ProcFile(pid, "comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

std::string CommandLine(pid_t pid)
{
    std::string line = ProcFile(pid, "cmdline");
    while (!line.empty() && line.back() == '\0')
        line.pop_back();
    for (char& c : line)
        if (c == '\0')
            c = ' ';
    return line;
}
