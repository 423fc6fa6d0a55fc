// The waits and the spawn that every test, tool and the benchmark rest on:
// a wait that passed on its timeout, or a child that lost its environment
// or ran elsewhere, would make the tests built on them pass or fail for the
// wrong reason.
#include "testing/spawn.h"

#include "testing/files.h"
#include "testing/polling.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

// Every wait of the tests rests on this: it must report a timeout as a
// failure, and stop asking once the answer is yes.
TEST(Waiting, FailsOnTimeoutAndStopsAtTheFirstYes)
{
    int calls = 0;
    EXPECT_EQ(WaitUntil([&] { return ++calls < 0; }, 50, 5), 0);
    EXPECT_GT(calls, 1);
    calls = 0;
    EXPECT_EQ(WaitUntil([&] { return ++calls == 3; }, 5000, 5), 1);
    EXPECT_EQ(calls, 3);
}

// Both ways a child is started, forked (for one that must end with us) and
// spawned, give it the same command line, environment, directory and output.
TEST(Spawning, RunsInItsDirectoryWithTheGivenEnvironmentAndOutput)
{
    std::string runDir;
    std::string dir = MakeTestDir(&runDir);
    ASSERT_FALSE(dir.empty());
    setenv("TEXFILTER_HARNESS_DROPPED", "1", 1);
    setenv("TEXFILTER_HARNESS_KEPT", "ours", 1);
    const std::string outputPath = dir + "/output";
    for (bool endsWithUs : {false, true}) {
        SCOPED_TRACE(endsWithUs ? "forked" : "spawned");
        Command command = {{TEXFILTER_ENV}, runDir, {"EXTRA=two words", "TEXFILTER_HARNESS_DROPPED"}, outputPath};
        command.endsWithUs = endsWithUs;
        ProgramProcess process;
        ASSERT_TRUE(Spawn(command, &process));
        EXPECT_EQ(WaitForExit(&process), 0);
        std::string output = "\n" + ReadTextFile(outputPath);
        EXPECT_NE(output.find("\nEXTRA=two words\n"), std::string::npos) << output;
        EXPECT_NE(output.find("\nTEXFILTER_HARNESS_KEPT=ours\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("TEXFILTER_HARNESS_DROPPED"), std::string::npos) << output;

        // The output is made afresh; a name without a slash is looked up on
        // PATH.
        command = {{"pwd"}, runDir, {}, outputPath};
        command.endsWithUs = endsWithUs;
        ASSERT_TRUE(Spawn(command, &process));
        EXPECT_EQ(WaitForExit(&process), 0);
        EXPECT_EQ(ReadTextFile(outputPath), runDir + "\n");
        command = {{TEXFILTER_FALSE}, runDir};
        command.endsWithUs = endsWithUs;
        ASSERT_TRUE(Spawn(command, &process));
        EXPECT_EQ(WaitForExit(&process), 1);
    }
    std::string printed;
    EXPECT_EQ(RunCommand({{TEXFILTER_SH, "-c", "echo out; echo err >&2; exit 3"}, runDir}, &printed), 3);
    EXPECT_EQ(printed, "out\nerr\n");
    EXPECT_EQ(RunCommand({{TEXFILTER_SH, "-c", "pwd; kill -TERM $$"}, runDir}, &printed), 128 + SIGTERM);
    EXPECT_EQ(printed, runDir + "\n");
    unsetenv("TEXFILTER_HARNESS_DROPPED");
    unsetenv("TEXFILTER_HARNESS_KEPT");
    RemoveTree(dir);
}
