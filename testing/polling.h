// Waiting for something another process does: the one polling loop of the
// tests, so that every wait gives up the same way when its time is out.
#ifndef TEXFILTER_TESTING_POLLING_H
#define TEXFILTER_TESTING_POLLING_H

#include <functional>

// How long a wait gives what it waits for: a sanitizer build is slow.
const int kDefaultTimeoutMs = 15000;

// Calls done every pollMs until it returns true; 1 then, 0 once timeoutMs
// have passed without it.
int WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 20);

#endif
