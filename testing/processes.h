// Other processes as /proc shows them: a program's children, such as the
// display-mode watcher, and their state and names.
#ifndef TEXFILTER_TESTING_PROCESSES_H
#define TEXFILTER_TESTING_PROCESSES_H

#include <string>
#include <sys/types.h>
#include <vector>

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent);
// The state letter of a process ('T' while it is stopped, 'Z' once it has
// ended and waits to be reaped); 0 when it cannot be read (it has gone).
char ProcessState(pid_t pid);
// Its command name (/proc/PID/comm, without the line feed) and its command
// line, the arguments joined by spaces; "" when they cannot be read.
std::string CommandName(pid_t pid);
std::string CommandLine(pid_t pid);

#endif
