/*
 * Forks a child whose output and error share one pipe, collects everything it prints and turns its
 * wait status into one number. Codes 126 and 127 come from the child itself when its set-up or the
 * exec fails.
 */
#include "tools/run_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

int RunTool(const std::vector<std::string>& argv, const std::string& dir, const std::string& display,
            std::string* output, const std::vector<std::string>& env)
{
    output->clear();
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::pair<std::string, std::string>> variables;
    for (const std::string& variable : env) {
        size_t equals = variable.find('=');
        if (equals == std::string::npos)
            return -1;
        // Only the first equals sign splits, so "A=b=c" sets A to "b=c".
        variables.emplace_back(variable.substr(0, equals), variable.substr(equals + 1));
    }
    int fds[2];
    if (argv.empty() || pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        int input = open("/dev/null", O_RDONLY);
        if (input < 0 || chdir(dir.c_str()) != 0 || setenv("DISPLAY", display.c_str(), 1) != 0)
            _exit(126);
        for (const auto& [name, value] : variables) {
            if (setenv(name.c_str(), value.c_str(), 1) != 0)
                _exit(126);
        }
        dup2(input, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent must give up its write end, or the read below would never reach end of file.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return -1;
    }
    std::FILE* pipe = fdopen(fds[0], "r");
    if (pipe) {
        char buffer[4096];
        size_t got = 0;
        // Reading comes before waiting: a child that fills the pipe would block and never exit.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output->append(buffer, got);
        std::fclose(pipe);
    } else {
        close(fds[0]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // Signal 9, for example, gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
