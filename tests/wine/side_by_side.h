// A test that runs one session twice on its X server, with the same
// main.ini, picture and keys: first the Linux build, then the Windows build
// under Wine in a prefix of the test's own. What the Linux build showed (the
// whole screen at each step, the boxes, the log, the exit code) is kept,
// and the Windows build must show the same.
//
//   class StartTest : public SideBySideTest<ProgramTest> {};  // or XorgProgramTest
//
//   TEST_F(StartTest, Frames) {
//       WriteRunFile("main.ini", kFullscreen);
//       auto session = [&] {
//           ASSERT_TRUE(StartBuild());
//           ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
//           Window window = FindWindow("OpenGL Test");
//           ASSERT_NO_FATAL_FAILURE(ExpectScreen("the first frame"));
//           ASSERT_NO_FATAL_FAILURE(PressAndExpectScreen(window, XK_Up, "tilted"));
//           SendDeleteWindow(display, window);
//           EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
//       };
//       ASSERT_NO_FATAL_FAILURE(ForBothBuilds(session));
//       ExpectLogsAgree();
//   }
#ifndef TEXFILTER_TESTS_WINE_SIDE_BY_SIDE_H
#define TEXFILTER_TESTS_WINE_SIDE_BY_SIDE_H

#include "tests/e2e/harness.h"

#include "tests/wine/comparison.h"
#include "tests/wine/wine.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

enum Build { kLinuxBuild, kWindowsBuild };

template <class Server>
class SideBySideTest : public Server {
protected:
    void SetUp() override
    {
        Server::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped())
            return;
        const WindowsBuild& windows = ThisWindowsBuild();
        std::string why = WhyWineCannotRun(windows);
        if (!why.empty())
            GTEST_SKIP() << why;
        std::string runPrefix = RunPrefix(windows);
        ASSERT_FALSE(runPrefix.empty()) << "no Wine prefix named in " << windows.prefixRecord
                                        << ": the run's setup (prefix.sh create) did not make one";
        prefix = this->testDir + "/prefix";
        ASSERT_TRUE(ClonePrefix(runPrefix, prefix));
    }

    void TearDown() override
    {
        KillProcess(&this->program);
        EndWinePrefix(prefix);
        Server::TearDown();
    }

    // Runs the session with the Linux build, then with the Windows build,
    // each from a run directory without a log; stops at a fatal failure.
    void ForBothBuilds(const std::function<void()>& session)
    {
        for (Build each : {kLinuxBuild, kWindowsBuild}) {
            RunBuild(each, session);
            if (this->HasFatalFailure())
                return;
        }
    }

    // One build's session; its log is kept in logs[build].
    void RunBuild(Build which, const std::function<void()>& session)
    {
        SCOPED_TRACE(which == kLinuxBuild ? "the Linux build" : "the Windows build under Wine");
        build = which;
        screenStep = 0;
        std::remove(this->RunPath("system.log").c_str());
        session();
        // A run that went wrong is ended before the log is read.
        KillProcess(&this->program);
        logs[which] = this->ReadLog();
        if (which == kWindowsBuild && logs[which].empty())
            ADD_FAILURE() << "the Windows build wrote no system.log: it did not run" << this->Diagnostics();
    }

    // Starts the current build in the run directory with the extra
    // variables, the Windows one under Wine and `timeout`.
    int StartBuild(const std::vector<std::string>& env = {})
    {
        if (build == kLinuxBuild)
            return this->StartProgram(TEXFILTER_EXE, env);
        const WindowsBuild& windows = ThisWindowsBuild();
        std::vector<std::string> environment = WineEnvironment(prefix);
        environment.insert(environment.end(), env.begin(), env.end());
        return StartCommand(&this->program, {TEXFILTER_TIMEOUT, "-k", "10", "240", windows.loader, windows.exe},
                            this->runDir, this->server.name.c_str(), environment, this->testDir + "/output");
    }

    // The whole screen once it has settled: the Linux build's is kept as the
    // step's, the Windows build's must come to be equal to it.
    void ExpectScreen(const std::string& what)
    {
        ScreenImage now;
        if (build == kLinuxBuild) {
            ASSERT_TRUE(WaitForSettledImage(this->display, DefaultRootWindow(this->display), &now))
                << "no settled screen: " << what;
            screens.push_back(now);
            screenNames.push_back(what);
        } else {
            ExpectScreenAsLinux(what);
        }
        ++screenStep;
    }

    // Presses the key in the window; the Linux build's screen must change
    // with it (every key of a session is chosen to show), the Windows
    // build's must then be the same.
    void PressAndExpectScreen(Window window, KeySym key, const std::string& what, unsigned modifiers = 0)
    {
        if (build == kWindowsBuild) {
            PressKey(this->display, window, key, modifiers);
            ExpectScreenAsLinux(what);
            ++screenStep;
            return;
        }
        ASSERT_FALSE(screens.empty()) << "no screen before the key: " << what;
        const ScreenImage before = screens.back();
        PressKey(this->display, window, key, modifiers);
        ScreenImage now;
        ASSERT_TRUE(WaitUntil(
            [&] { return GrabWindow(this->display, DefaultRootWindow(this->display), &now) && !(now == before); },
            kDefaultTimeoutMs))
            << "the key changed nothing on the screen: " << what;
        ExpectScreen(what);
    }

    // Waits for the box, reads what it says (through X for the Linux build,
    // through Win32 under Wine) and dismisses it by Return. Both builds'
    // boxes must read as `expected`.
    void ExpectBox(const char* caption, const BoxTexts& expected)
    {
        Window box = this->FindWindow(caption);
        ASSERT_NE(box, 0u) << "no box \"" << caption << "\"" << this->Diagnostics();
        BoxTexts seen;
        if (build == kLinuxBuild) {
            seen = ReadBoxFromX(this->display, box);
        } else {
            ASSERT_TRUE(ReadBoxUnderWine(ThisWindowsBuild(), prefix, this->server.name, caption, &seen));
        }
        BoxTexts sorted = expected;
        std::sort(sorted.texts.begin(), sorted.texts.end());
        EXPECT_EQ(seen, sorted);
        ASSERT_TRUE(this->DismissBox(caption))
            << "Return did not end the box \"" << caption << "\"" << this->Diagnostics();
    }

    void ExpectLogsAgree() { EXPECT_TRUE(LogsAgree(logs[kLinuxBuild], logs[kWindowsBuild], this->runDir)); }

    std::string prefix;  // the test's own Wine prefix
    Build build = kLinuxBuild;
    std::string logs[2];

private:
    void ExpectScreenAsLinux(const std::string& what)
    {
        ASSERT_LT(screenStep, screens.size()) << "the Linux build showed no screen for " << what;
        const ScreenImage& expected = screens[screenStep];
        // The 32-bit build draws through the i386 builds of Mesa and of the C
        // library, whose arithmetic can round the last bit of a vertex's
        // position otherwise than the amd64 builds under the Linux build do
        // (the program hands both the same numbers: the same difference
        // shows when it is built to do its own arithmetic in SSE2). An edge
        // of a quad that passes that close to a pixel's centre then covers
        // the pixel in one picture and misses it in the other: a pixel or two
        // on an outline, in a few of the frames.
        const bool outlinesMayDiffer = ThisWindowsBuild().arch == "win32";
        ScreenImage now;
        bool agree = WaitUntil(
            [&] {
                return GrabWindow(this->display, DefaultRootWindow(this->display), &now) &&
                       (now == expected || (outlinesMayDiffer && DiffersOnlyOnOutlines(expected, now, 16)));
            },
            kDefaultTimeoutMs, 50);
        ASSERT_TRUE(agree) << "the screen differs from the Linux build's at " << screenNames[screenStep] << ": "
                           << ImageDifference(expected, now);
    }

    std::vector<ScreenImage> screens;  // the Linux build's, one a step
    std::vector<std::string> screenNames;
    size_t screenStep = 0;
};

#endif
