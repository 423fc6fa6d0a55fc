// The dummy Xorg of XServerOptions::xorgDummy, for xserver.cpp: its config
// and the server's own log in a directory of its own (server->dir).
#ifndef TEXFILTER_TESTS_XORG_DUMMY_H
#define TEXFILTER_TESTS_XORG_DUMMY_H

#include "tests/support/xserver.h"

// Starts Xorg on a free display number; the reason, with the end of the
// server's log, when it does not start.
testing::AssertionResult StartXorgDummy(XServer* server);

#endif
