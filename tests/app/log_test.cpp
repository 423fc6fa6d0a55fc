// system.log: what the file holds while the program runs and after.
#include "app/shell.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string runDir;
        dir = MakeTestDir(&runDir);
        ASSERT_FALSE(dir.empty());
        path = dir + "/system.log";
    }
    void TearDown() override
    {
        LogClose();
        RemoveTree(dir);
    }

    std::string dir;
    std::string path;
};

// Read from outside while the stream is still open, as another program may.
TEST_F(LogTest, EachMessageIsInTheFileBeforeLogPrintReturns)
{
    LogOpen(path.c_str());
    EXPECT_EQ(ReadTextFile(path), "");
    LogPrint("===System initialization started\n");
    EXPECT_EQ(ReadTextFile(path), "===System initialization started\n");
    // A message may end mid-line; the next one completes it.
    LogPrint("...required : %d*%d %d bpp zbuffer=%d stencil=%d ", 320, 240, 32, 0, 0);
    EXPECT_EQ(ReadTextFile(path),
              "===System initialization started\n...required : 320*240 32 bpp zbuffer=0 stencil=0 ");
    LogPrint("windowed\n");
    LogPrint("%s:%s\n", "GL_VENDOR", "Mesa");
    const std::string all =
        "===System initialization started\n...required : 320*240 32 bpp zbuffer=0 stencil=0 windowed\nGL_VENDOR:Mesa\n";
    EXPECT_EQ(ReadTextFile(path), all);
    LogClose();
    // Bare line feeds, nothing added.
    EXPECT_EQ(ReadTextFile(path), all);
}

TEST_F(LogTest, OpeningReplacesTheLogOfAnEarlierRun)
{
    ASSERT_TRUE(WriteTextFile(path, "a log left from an earlier run\nthat was longer\n"));
    LogOpen(path.c_str());
    EXPECT_EQ(ReadTextFile(path), "");
    LogPrint("first\n");
    LogClose();
    LogOpen(path.c_str());
    EXPECT_EQ(ReadTextFile(path), "");
    LogPrint("second\n");
    LogClose();
    EXPECT_EQ(ReadTextFile(path), "second\n");
}

// A path that cannot be opened, or a closed log, makes every later call a
// silent no-op; closing twice is harmless.
TEST_F(LogTest, WithoutAnOpenStreamNothingIsWritten)
{
    const std::string missingDir = dir + "/missing/system.log";
    for (const std::string& unopenable : {missingDir, dir}) {
        LogOpen(unopenable.c_str());
        LogPrint("lost %d\n", 1);
        LogClose();
        LogClose();
    }
    struct stat info;
    EXPECT_NE(stat(missingDir.c_str(), &info), 0);
    EXPECT_NE(stat((dir + "/missing").c_str(), &info), 0);

    LogOpen(path.c_str());
    LogPrint("kept\n");
    LogClose();
    LogPrint("after close\n");
    LogClose();
    EXPECT_EQ(ReadTextFile(path), "kept\n");
}

// Only a regular file is a log: a FIFO, with a reader or without one, and a
// device are left alone at once, and nothing is logged.
TEST_F(LogTest, WhatIsNoRegularFileTurnsLoggingOff)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    LogOpen(path.c_str());
    LogPrint("lost\n");
    LogClose();

    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    LogOpen(path.c_str());
    LogPrint("lost\n");
    char got[8];
    EXPECT_EQ(read(reader, got, sizeof got), 0) << "the FIFO was written to";
    LogClose();
    close(reader);

    const std::string device = dir + "/device.log";
    ASSERT_EQ(symlink("/dev/full", device.c_str()), 0);
    LogOpen(device.c_str());
    LogPrint("lost\n");
    LogClose();
}

// A write that fails ends logging: with a file size limit the message that
// crosses it is cut, and nothing is written after it, even once the limit is
// gone.
TEST_F(LogTest, AFailedWriteTurnsLoggingOff)
{
    std::string found;
    ASSERT_TRUE(RunInChild(
        [&] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            struct rlimit low = limit;
            low.rlim_cur = 16;
            if (setrlimit(RLIMIT_FSIZE, &low) != 0)
                return std::string("no limit");
            LogOpen(path.c_str());
            LogPrint("0123456789\n");
            LogPrint("0123456789\n");
            setrlimit(RLIMIT_FSIZE, &limit);
            LogPrint("after\n");
            LogClose();
            return ReadTextFile(path);
        },
        &found));
    EXPECT_EQ(found, "0123456789\n01234");
}

// A driver's extension string can be any length.
TEST_F(LogTest, LongMessageIsLoggedWhole)
{
    std::string extensions;
    for (int n = 0; extensions.size() < 100 * 1024; ++n)
        extensions += "GL_EXT_extension_number_" + std::to_string(n) + " ";
    LogOpen(path.c_str());
    LogPrint("Supported extensions: %s\n", extensions.c_str());
    EXPECT_EQ(ReadTextFile(path), "Supported extensions: " + extensions + "\n");
}

}  // namespace
