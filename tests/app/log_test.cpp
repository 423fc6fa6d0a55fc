// system.log: what the file holds while the program runs and after.
#include "app/shell.h"
#include "testing/child.h"
#include "testing/files.h"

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

    LogOpen("/dev/full");
    LogPrint("lost\n");
    LogClose();
}

// Where the log's file cannot take a message: a file size limit (with
// SIGXFSZ ignored, as the program has it) or a full disk.
enum class Room { kSizeLimit, kDisk };

struct FailedWriteCase {
    const char* name;
    Room room;
    size_t bytes;
    void (*log)();     // the messages, as the program logs them
    std::string kept;  // what the file holds at the end
};

void PrintTo(const FailedWriteCase& c, std::ostream* out)
{
    *out << c.name;
}

const char kStarted[] = "===System initialization started\n";

std::string LongExtensions()
{
    std::string extensions;
    for (int n = 0; extensions.size() < 100 * 1024; ++n)
        extensions += "GL_EXT_extension_number_" + std::to_string(n) + " ";
    return extensions;
}

void TwoLines()
{
    LogPrint("0123456789\n");
    LogPrint("0123456789\n");
}

// The configuration line is begun by one message and ended by the next.
void LineOfTwoMessages()
{
    LogPrint("===System initialization started\n");
    LogPrint("...required : %d*%d ", 320, 240);
    LogPrint("windowed\n");
}

void ExtensionString()
{
    LogPrint("===System initialization started\n");
    LogPrint("Supported extensions: %s\n", LongExtensions().c_str());
}

class FailedWriteTest : public LogTest, public ::testing::WithParamInterface<FailedWriteCase> {};

// A write that fails ends logging, and the file ends at the last line it
// held whole: nothing is written after it, even once there is room again.
TEST_P(FailedWriteTest, EndsTheLogAtTheLineBefore)
{
    const FailedWriteCase& c = GetParam();
    std::string found;
    ASSERT_TRUE(RunInChild(
        [&] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            if (c.room == Room::kSizeLimit) {
                struct rlimit low = limit;
                low.rlim_cur = c.bytes;
                if (setrlimit(RLIMIT_FSIZE, &low) != 0)
                    return std::string("no limit");
            } else {
                std::string why = MountSmallDisk(dir, c.bytes);
                if (!why.empty())
                    return "skip: " + why;
            }
            LogOpen(path.c_str());
            c.log();
            setrlimit(RLIMIT_FSIZE, &limit);
            LogPrint("after\n");
            LogClose();
            std::string kept = ReadTextFile(path);
            if (c.room == Room::kDisk)
                UnmountSmallDisk(dir);
            return kept;
        },
        &found));
    if (found.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << found;
    EXPECT_EQ(found, c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    ::testing::Values(FailedWriteCase{"SizeLimitInALine", Room::kSizeLimit, 16, TwoLines, "0123456789\n"},
                      FailedWriteCase{"SizeLimitInTheSecondMessageOfALine", Room::kSizeLimit, 60, LineOfTwoMessages,
                                      kStarted},
                      FailedWriteCase{"SizeLimitInALongMessage", Room::kSizeLimit, 4096, ExtensionString, kStarted},
                      FailedWriteCase{"FullDiskInALongMessage", Room::kDisk, 4096, ExtensionString, kStarted}),
    [](const ::testing::TestParamInfo<FailedWriteCase>& info) { return std::string(info.param.name); });

// A symbolic link named like the log is no log, whether it leads anywhere
// or not: what it points to is neither emptied nor made.
TEST_F(LogTest, ASymbolicLinkIsNotFollowed)
{
    const std::string target = dir + "/precious";
    ASSERT_TRUE(WriteTextFile(target, "the user's file\n"));
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    LogOpen(path.c_str());
    LogPrint("lost\n");
    LogClose();
    EXPECT_EQ(ReadTextFile(target), "the user's file\n");

    const std::string dangling = dir + "/dangling.log";
    const std::string missing = dir + "/made-elsewhere";
    ASSERT_EQ(symlink(missing.c_str(), dangling.c_str()), 0);
    LogOpen(dangling.c_str());
    LogPrint("lost\n");
    LogClose();
    EXPECT_FALSE(FileExists(missing));
}

// A driver's extension string can be any length.
TEST_F(LogTest, LongMessageIsLoggedWhole)
{
    const std::string extensions = LongExtensions();
    LogOpen(path.c_str());
    LogPrint("Supported extensions: %s\n", extensions.c_str());
    EXPECT_EQ(ReadTextFile(path), "Supported extensions: " + extensions + "\n");
}

}  // namespace
