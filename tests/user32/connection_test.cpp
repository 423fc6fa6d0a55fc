// The error bracket around X requests, each case in a child process with a
// layer connection of its own, so that a case that aborts ends only itself.

// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "platform/x11/connection.h"
#include "testing/child.h"
#include "tests/user32/x_test_display.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// A window id that no client has.
const Window kNoWindow = 0x7ffffff0;
// The core request's opcode (Xproto.h clashes with the Win32 types).
const int kDestroyWindowRequest = 4;

// Runs body in a child whose stderr comes back; the child exits with what
// body returns. A child that hangs is killed.
ChildEnd RunLayer(const std::function<int()>& body)
{
    PieceInChild child;
    if (!StartInChild([&](std::string*) { return body(); }, &child, true))
        return ChildEnd();
    return EndOfChild(&child, 20000);
}

// Serials tell how many requests were sent: a bracket that waits sends one
// more (the round trip of XSync).
unsigned long Serial(Display* display)
{
    return XNextRequest(display);
}

// A request with a reply: when it returns, the server has answered it.
void AskRootName(Display* display)
{
    Atom type;
    int format;
    unsigned long items;
    unsigned long remaining;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), XA_WM_NAME, 0, 1, False, AnyPropertyType, &type, &format,
                       &items, &remaining, &data);
    if (data)
        XFree(data);
}

TEST(ErrorTrap, GivesTheFirstErrorInsideWithItsRequestAndText)
{
    ChildEnd end = RunLayer([] {
        Display* display = X11Connection();
        X11BeginTrap();
        XDestroyWindow(display, kNoWindow);
        XMapWindow(display, kNoWindow);
        int code = X11EndTrap();
        const X11Error& error = X11LastTrapError();
        std::fprintf(stderr, "%d %d %s\n", code, error.request, error.text);
        if (code != BadWindow || error.request != kDestroyWindowRequest)
            return 1;
        X11BeginTrap();
        AskRootName(display);
        return X11EndTrap() == 0 && X11LastTrapError().code == 0 ? 0 : 2;
    });
    EXPECT_EQ(end.exitCode, 0) << end.errors;
    EXPECT_NE(end.errors.find("BadWindow"), std::string::npos) << end.errors;
    EXPECT_NE(end.errors.find("X_DestroyWindow"), std::string::npos) << end.errors;
}

TEST(ErrorTrap, NamesTheExtensionOfAFailedExtensionRequest)
{
    ChildEnd end = RunLayer([] {
        Display* display = X11Connection();
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
        X11BeginTrap();
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, 0x7ffffff1);
        int code = X11EndTrap();
        if (info)
            XRRFreeOutputInfo(info);
        XRRFreeScreenResources(resources);
        std::fprintf(stderr, "%s\n", X11LastTrapError().text);
        return code != 0 ? 0 : 1;
    });
    EXPECT_EQ(end.exitCode, 0) << end.errors;
    EXPECT_NE(end.errors.find("(RANDR RRGetOutputInfo)"), std::string::npos) << end.errors;
}

// Beginning sends nothing; ending waits only when a request inside has no
// answer yet, and never for requests made before the bracket.
TEST(ErrorTrap, WaitsForTheServerOnlyWhenAnAnswerIsMissing)
{
    ChildEnd end = RunLayer([] {
        Display* display = X11Connection();
        XSync(display, False);
        unsigned long start = Serial(display);
        X11BeginTrap();
        if (Serial(display) != start)
            return 1;
        AskRootName(display);
        X11EndTrap();
        if (Serial(display) != start + 1)
            return 2;  // the reply answered the bracket

        XChangeProperty(display, DefaultRootWindow(display), XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("x"), 1);
        X11BeginTrap();
        X11EndTrap();
        if (Serial(display) != start + 2)
            return 3;  // nothing inside to wait for

        X11BeginTrap();
        XChangeProperty(display, DefaultRootWindow(display), XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("y"), 1);
        X11EndTrap();
        if (Serial(display) != start + 4)
            return 4;  // the request and the round trip that answers it

        X11BeginTrap();
        XDestroyWindow(display, kNoWindow);
        X11EndTrapUnchecked();
        return Serial(display) == start + 5 ? 0 : 5;
    });
    EXPECT_EQ(end.exitCode, 0) << end.errors;
}

// An error of a bracket ended unchecked comes later, during another
// bracket: it belongs to neither the later bracket nor to no bracket.
TEST(ErrorTrap, AnUncheckedBracketsLateErrorIsDropped)
{
    ChildEnd end = RunLayer([] {
        Display* display = X11Connection();
        X11BeginTrap();
        XDestroyWindow(display, kNoWindow);
        X11EndTrapUnchecked();
        X11BeginTrap();
        AskRootName(display);
        if (X11EndTrap() != 0)
            return 1;
        XSync(display, False);
        return 0;
    });
    EXPECT_EQ(end.exitCode, 0) << end.errors;
}

// Each connection has brackets of its own; errors on a connection the
// layer does not use (the tests' own) are not the layer's business.
TEST(ErrorTrap, KeepsConnectionsApart)
{
    ChildEnd end = RunLayer([] {
        Display* display = X11Connection();
        Display* other = XOpenDisplay(nullptr);
        Display* foreign = XOpenDisplay(nullptr);
        X11BeginTrap();
        X11BeginTrapOn(other);
        XDestroyWindow(other, kNoWindow);
        AskRootName(display);
        if (X11EndTrap() != 0)
            return 1;
        if (X11EndTrapOn(other) != BadWindow)
            return 2;
        XDestroyWindow(foreign, kNoWindow);
        XSync(foreign, False);
        return 0;
    });
    EXPECT_EQ(end.exitCode, 0) << end.errors;
}

// In the test build a request that lacks a bracket, or a bracket begun
// inside another, stops the process with a text that names it.
TEST(ErrorTrap, TestBuildAbortsOnAnErrorOutsideABracketAndOnANestedBracket)
{
    const struct {
        const char* what;
        std::function<int()> body;
        std::vector<std::string> texts;
    } cases[] = {
        {"an error outside",
         [] {
             Display* display = X11Connection();
             XDestroyWindow(display, kNoWindow);
             XSync(display, False);
             return 0;
         },
         {"X error outside a trap: BadWindow", "(X_DestroyWindow)"}},
        // Held until the queue is taken in, in case another client destroyed
        // the window: no DestroyNotify came, so it lacked a bracket.
        {"an error outside, on a window of ours that is not gone",
         [] {
             Display* display = X11Connection();
             X11NoteOwnWindow(kNoWindow);
             XDestroyWindow(display, kNoWindow);
             XSync(display, False);
             MSG msg;
             PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
             return 0;
         },
         {"X error outside a trap: BadWindow", "(X_DestroyWindow)"}},
        {"a nested bracket",
         [] {
             X11Connection();
             X11BeginTrap();
             X11BeginTrap();
             return 0;
         },
         {"inside another"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildEnd end = RunLayer(c.body);
        EXPECT_EQ(end.exitCode, 128 + SIGABRT) << end.errors;
        for (const std::string& text : c.texts)
            EXPECT_NE(end.errors.find(text), std::string::npos) << end.errors;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return RunXTests(argc, argv, false);
}
