// A private X server for one test: every test that needs a display starts its
// own, so tests can run in parallel without taking each other's keyboard focus.
#ifndef TEXFILTER_TESTS_XSERVER_H
#define TEXFILTER_TESTS_XSERVER_H

#include <string>
#include <sys/types.h>
#include <vector>

struct XServer {
    pid_t pid = 0;
    std::string name;  // ":N", for DISPLAY
};

// Starts Xvfb with one screen of the given geometry ("1024x768x24") on a free
// display number, with further options such as {"-extension", "RANDR"}; 1 on
// success.
int StartXvfb(XServer* server, const char* screen = "1024x768x24", const std::vector<std::string>& options = {});
// Ends the server by its PID and waits for it.
void StopXServer(XServer* server);

// A server started with -displayfd writes its display number, one line, to
// that descriptor once it accepts clients, and closes it unwritten when it
// fails. The number, or -1 for that or after 30 seconds. Closes fd.
int ReadDisplayNumber(int fd);

#endif
