// A test that runs one session twice on its X server, with the same
// main.ini, picture and keys: first the Linux build, then the Windows build
// under Wine in a prefix of the test's own. What the Linux build showed (the
// screen, the boxes, the log, the exit code) is kept, and the Windows build
// must show the same.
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
//           ASSERT_NO_FATAL_FAILURE(PressKeys(window, XK_Up, 30, "tilted"));
//           SendDeleteWindow(display, window);
//           EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
//       };
//       ASSERT_NO_FATAL_FAILURE(ForBothBuilds(session));
//       ExpectLogsAgree();
//   }
//
// A session's screens are steps, in order: the whole screen where the
// session asks for it (ExpectScreen, the last press of PressKeys), and the
// frame of each press before that. Whole screens are kept and compared
// pixel for pixel. Of a frame between them only a hash is kept; a Windows
// frame whose hash differs is kept instead, and the Linux build, which draws
// the same frames every time, then runs the session once more to show its
// own frame at that step, so that every frame is held to the same rule.
#ifndef TEXFILTER_TESTS_WINE_SIDE_BY_SIDE_H
#define TEXFILTER_TESTS_WINE_SIDE_BY_SIDE_H

#include "tests/e2e/harness.h"

#include "testing/screen_grab.h"
#include "tests/wine/comparison.h"
#include "tests/wine/wine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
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
    // Then, should a Windows frame between two whole screens differ, the
    // Linux build's session once more, to that frame.
    void ForBothBuilds(const std::function<void()>& session)
    {
        for (Build each : {kLinuxBuild, kWindowsBuild}) {
            RunBuild(each, session);
            if (this->HasFatalFailure())
                return;
        }
        if (windowsFrames.empty())
            return;
        replaying = true;
        SCOPED_TRACE("the Linux build again, for the frames that differed");
        RunBuild(kLinuxBuild, session);
        replaying = false;
        for (const auto& [step, frame] : windowsFrames)
            ADD_FAILURE() << "the Linux build's session did not come to " << steps[step].what << " again";
    }

    // One build's session; its log is kept in logs[build].
    void RunBuild(Build which, const std::function<void()>& session)
    {
        SCOPED_TRACE(which == kLinuxBuild ? "the Linux build" : "the Windows build under Wine");
        build = which;
        step = 0;
        last = {};
        std::remove(this->RunPath("system.log").c_str());
        session();
        // A run that went wrong is ended before the log is read.
        KillProcess(&this->program);
        if (replaying)
            return;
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
        return this->StartCommand({TEXFILTER_TIMEOUT, "-k", "10", "240", windows.loader, windows.exe}, environment);
    }

    // The whole screen once it has settled: the Linux build's is kept as the
    // step's, the Windows build's must come to be equal to it.
    void ExpectScreen(const std::string& what)
    {
        if (NothingLeftToReplay())
            return;
        if (build == kWindowsBuild) {
            ExpectWholeScreenAsLinux();
        } else {
            ScreenGrab now;
            ASSERT_TRUE(WaitForSettledScreen(this->display, DefaultRootWindow(this->display), &now))
                << "no settled screen: " << what;
            if (!replaying)
                steps.push_back({what, now, 0});
            last = now;
        }
        ++step;
    }

    // Presses the key `times` times, one press at a time; each must change
    // the Linux build's screen, which the program draws once a press (every
    // key of a session is chosen to show). The frame of every press but the
    // last is held to the Linux build's by its hash, the screen after the
    // last one whole.
    void PressKeys(Window window, KeySym key, int times, const std::string& what)
    {
        for (int n = 1; n <= times && !NothingLeftToReplay(); ++n) {
            const std::string press = what + ", press " + std::to_string(n);
            PressKey(this->display, window, key);
            if (build == kLinuxBuild) {
                ScreenGrab now;
                ASSERT_TRUE(WaitForNewFrame(&now)) << "the key changed nothing on the screen: " << press;
                if (n == times) {
                    ASSERT_NO_FATAL_FAILURE(ExpectScreen(press));
                    ASSERT_TRUE(now == last) << "the screen changed again after the frame of " << press;
                    continue;
                }
                if (!replaying)
                    steps.push_back({press, {}, FrameHash(now)});
                else if (windowsFrames.count(step))
                    ExpectAgainAtReplay(now);
                last = now;
                ++step;
            } else if (n == times) {
                ASSERT_NO_FATAL_FAILURE(ExpectWholeScreenAsLinux());
                ++step;
            } else {
                ASSERT_NO_FATAL_FAILURE(ExpectFrameAsLinux());
                ++step;
            }
        }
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
    // The Linux build's screen at one step.
    struct Step {
        std::string what;
        ScreenGrab whole;  // for a whole screen
        uint64_t hash;     // for a frame between two
    };

    bool Grab(ScreenGrab* now) { return GrabScreen(this->display, DefaultRootWindow(this->display), now); }

    // The Linux build's second run ends its session once it has shown every
    // frame it was run for.
    bool NothingLeftToReplay() const { return replaying && windowsFrames.empty(); }

    // The first frame that differs from the last step's, once the next grab
    // shows it too (a frame is put on the screen whole, but a grab in the
    // middle of it must not be taken for it).
    bool WaitForNewFrame(ScreenGrab* now)
    {
        ScreenGrab seen = last;
        return WaitUntil(
            [&] {
                if (!Grab(now))
                    return false;
                bool done = *now != last && *now == seen;
                seen = *now;
                return done;
            },
            kDefaultTimeoutMs, 5);
    }

    // The 32-bit build draws through the i386 builds of Mesa and of the C
    // library, whose arithmetic can round the last bit of a vertex's
    // position otherwise than the amd64 builds under the Linux build do (the
    // program hands both the same numbers: the same difference shows when it
    // is built to do its own arithmetic in SSE2). An edge of a quad that
    // passes that close to a pixel's centre then covers the pixel in one
    // picture and misses it in the other: a pixel or two on an outline, in a
    // few of the frames.
    static bool Agree(const ScreenGrab& expected, const ScreenGrab& now)
    {
        const bool outlinesMayDiffer = ThisWindowsBuild().arch == "win32";
        return now == expected || (outlinesMayDiffer && DiffersOnlyOnOutlines(expected, now, 16));
    }

    void ExpectWholeScreenAsLinux()
    {
        ASSERT_LT(step, steps.size()) << "the Linux build showed no screen at step " << step;
        const Step& expected = steps[step];
        ASSERT_FALSE(expected.whole.pixels.empty())
            << "the Linux build showed a frame between two, not the whole screen, at " << expected.what;
        ScreenGrab now;
        bool agree = WaitUntil([&] { return Grab(&now) && Agree(expected.whole, now); }, kDefaultTimeoutMs, 20);
        ASSERT_TRUE(agree) << "the screen differs from the Linux build's at " << expected.what << ": "
                           << ImageDifference(expected.whole, now);
        last = now;
    }

    // The Windows build's frame of a press between two whole screens: its
    // hash is the Linux build's, or it is kept for the Linux build's second
    // run once it has stayed on the screen a while.
    void ExpectFrameAsLinux()
    {
        ASSERT_LT(step, steps.size()) << "the Linux build showed no frame at step " << step;
        const Step& expected = steps[step];
        ScreenGrab now, shown;
        auto since = std::chrono::steady_clock::now();
        bool same = false;
        bool drawn = WaitUntil(
            [&] {
                if (!Grab(&now))
                    return false;
                if (FrameHash(now) == expected.hash)
                    return same = true;
                if (now == last)
                    return false;
                if (now != shown) {
                    shown = now;
                    since = std::chrono::steady_clock::now();
                    return false;
                }
                return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(200);
            },
            kDefaultTimeoutMs, 5);
        ASSERT_TRUE(drawn) << "the key changed nothing on the screen: " << expected.what;
        last = now;
        if (same)
            return;
        // A few, for the pixels' account of each; more is no rounding.
        ASSERT_LT(windowsFrames.size(), 8u) << "the screen differs from the Linux build's at " << expected.what
                                            << ", the ninth frame between two whole screens to differ";
        windowsFrames[step] = now;
    }

    // At the Linux build's second run: its frame at a step where the Windows
    // build's differed must be the one hashed at the first, and the Windows
    // build's must agree with it.
    void ExpectAgainAtReplay(const ScreenGrab& now)
    {
        const Step& expected = steps[step];
        const ScreenGrab& windows = windowsFrames[step];
        EXPECT_EQ(FrameHash(now), expected.hash)
            << "the Linux build drew another frame at " << expected.what << " the second time";
        EXPECT_TRUE(Agree(now, windows)) << "the screen differs from the Linux build's at " << expected.what << ": "
                                         << ImageDifference(now, windows);
        windowsFrames.erase(step);
    }

    std::vector<Step> steps;  // the Linux build's, one a step
    size_t step = 0;
    ScreenGrab last;  // the screen of the step before
    // The Windows build's frames that did not hash as the Linux build's, by
    // step, until the Linux build's second run has shown its own.
    std::map<size_t, ScreenGrab> windowsFrames;
    bool replaying = false;
};

#endif
