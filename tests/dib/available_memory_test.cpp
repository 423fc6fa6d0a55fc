// The memory the loader may still ask for, read from a made-up /proc and
// cgroup tree: the machine's available memory and swap, and the room that
// each kind of memory cgroup leaves.
#include "testing/files.h"
#include "platform/dib/available_memory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const uint64_t MiB = uint64_t(1) << 20;

// Each pair is a path that starts with a slash, taken below the test's root, and the full text of
// that file.
typedef std::vector<std::pair<std::string, std::string>> Tree;

// Writes each file below root, making its directories.
void WriteTree(const std::string& root, const Tree& tree)
{
    for (const auto& file : tree) {
        // Starting at 1 skips the leading slash, and the last component is never made since no
        // slash follows it. For "/proc/self/cgroup" this makes /proc, then /proc/self: parents
        // first, because mkdir creates one level at a time.
        for (size_t at = file.first.find('/', 1); at != std::string::npos; at = file.first.find('/', at + 1)) {
            // The result is ignored because files of one tree share directories, so mkdir often
            // finds them already there. A directory that is really missing shows up as a failed
            // write below.
            mkdir((root + file.first.substr(0, at)).c_str(), 0755);
        }
        // A failed assertion returns from this helper only; the calling test carries on with the
        // tree incomplete.
        ASSERT_TRUE(WriteTextFile(root + file.first, file.second)) << file.first;
    }
}

class AvailableMemoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = MakeTempDir("memory");
        // With an empty root, "/proc/meminfo" would name the running machine's own file. The fatal
        // failure keeps the test body from running.
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override { RemoveTree(root); }

    std::string root;
};

TEST_F(AvailableMemoryTest, TheMachineHasItsAvailableMemoryAndFreeSwap)
{
    WriteTree(root, {{"/proc/meminfo", "MemTotal:       16000000 kB\nMemFree:          100000 kB\n"
                                       "MemAvailable:    1048576 kB\nSwapTotal:        262144 kB\n"
                                       "SwapFree:          65536 kB\n"}});
    // 1048576 kB available is 1024 MiB and 65536 kB of free swap is 64 MiB, 1088 together. MemFree
    // and SwapTotal must not enter the sum.
    EXPECT_EQ(DibMachineAvailable(root), 1088 * MiB);
    // Replaces the first meminfo in the same root. Without a SwapFree line, swap adds nothing:
    // 10240 kB is 10 MiB.
    WriteTree(root, {{"/proc/meminfo", "MemTotal:       16000000 kB\nMemAvailable:      10240 kB\n"}});
    EXPECT_EQ(DibMachineAvailable(root), 10 * MiB);
    // A kernel that does not say what it has available limits nothing.
    WriteTree(root, {{"/proc/meminfo", "MemTotal:       16000000 kB\nMemFree:          100000 kB\n"}});
    EXPECT_EQ(DibMachineAvailable(root), UINT64_MAX);
    // A meminfo that does not exist counts like one without the MemAvailable line.
    EXPECT_EQ(DibMachineAvailable(root + "/nothing"), UINT64_MAX);
}

// In a mountinfo line the fourth field is the directory of the hierarchy that is mounted, the
// fifth is where it is mounted, and the filesystem type follows the lone dash.
const char unifiedMount[] = "30 24 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// Both kinds of hierarchy at once. The first version's mounts all have type cgroup, so only the
// last options, here "memory", tell which controller a mount carries.
const char hybridMounts[] = "25 24 0:22 / /sys/fs/cgroup ro - tmpfs tmpfs ro,mode=755\n"
                            "26 25 0:23 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
                            "31 25 0:28 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
                            "34 25 0:31 / /sys/fs/cgroup/memory rw,nosuid - cgroup cgroup rw,memory\n";

struct CgroupCase {
    const char* name;
    Tree tree;
    // In bytes; UINT64_MAX means that no cgroup sets a limit, 0 that the limit is used up.
    uint64_t room;
};

// Room is limit less usage plus page cache without shared memory, and the smallest along the path
// to the root counts. The first case gives 1024 - 512 + (256 - 64) = 704 MiB; the docker one 256 -
// 160 + (40 - 8) = 128 MiB, from the total_ lines rather than "cache 1". The last two cases hold
// limit files that would give 192 and 50 MiB if they were read without a matching cgroup line and
// mount.
const CgroupCase cgroupCases[] = {
    {"unified, the parent's limit, its page cache counted as free but not its shared memory",
     {{"/proc/self/cgroup", "0::/user.slice/app\n"},
      {"/proc/self/mountinfo", unifiedMount},
      {"/sys/fs/cgroup/user.slice/app/memory.max", "max\n"},
      {"/sys/fs/cgroup/user.slice/app/memory.current", "100000\n"},
      {"/sys/fs/cgroup/user.slice/memory.max", "1073741824\n"},
      {"/sys/fs/cgroup/user.slice/memory.current", "536870912\n"},
      {"/sys/fs/cgroup/user.slice/memory.stat", "anon 268435456\nfile 268435456\nshmem 67108864\n"}},
     704 * MiB},
    {"unified, the tighter of two limits",
     {{"/proc/self/cgroup", "0::/a/b\n"},
      {"/proc/self/mountinfo", unifiedMount},
      {"/sys/fs/cgroup/a/b/memory.max", "104857600\n"},
      {"/sys/fs/cgroup/a/b/memory.current", "52428800\n"},
      {"/sys/fs/cgroup/a/memory.max", "209715200\n"},
      {"/sys/fs/cgroup/a/memory.current", "52428800\n"}},
     50 * MiB},
    {"unified, more in use than the limit",
     {{"/proc/self/cgroup", "0::/a\n"},
      {"/proc/self/mountinfo", unifiedMount},
      {"/sys/fs/cgroup/a/memory.max", "104857600\n"},
      {"/sys/fs/cgroup/a/memory.current", "209715200\n"}},
     0},
    {"unified, no limit anywhere",
     {{"/proc/self/cgroup", "0::/a\n"},
      {"/proc/self/mountinfo", unifiedMount},
      {"/sys/fs/cgroup/a/memory.max", "max\n"},
      {"/sys/fs/cgroup/a/memory.current", "209715200\n"}},
     UINT64_MAX},
    {"first version's memory controller beside an empty unified hierarchy",
     {{"/proc/self/cgroup", "4:memory:/docker/abc\n3:cpu,cpuacct:/docker/abc\n0::/\n"},
      {"/proc/self/mountinfo", hybridMounts},
      {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "268435456\n"},
      {"/sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", "167772160\n"},
      {"/sys/fs/cgroup/memory/docker/abc/memory.stat", "cache 1\ntotal_cache 41943040\ntotal_shmem 8388608\n"},
      {"/sys/fs/cgroup/memory/docker/memory.limit_in_bytes", "9223372036854771712\n"},
      {"/sys/fs/cgroup/memory/docker/memory.usage_in_bytes", "167772160\n"},
      {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
      {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "8589934592\n"}},
     128 * MiB},
    {"a container's own cgroup mounted as the hierarchy's root",
     {{"/proc/self/cgroup", "4:memory:/docker/abc\n"},
      {"/proc/self/mountinfo", "34 25 0:31 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
      {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "268435456\n"},
      {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "67108864\n"}},
     192 * MiB},
    {"no memory hierarchy",
     {{"/proc/self/cgroup", "3:cpu,cpuacct:/docker/abc\n"},
      {"/proc/self/mountinfo", hybridMounts},
      {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "268435456\n"},
      {"/sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", "67108864\n"}},
     UINT64_MAX},
    {"a hierarchy that is not mounted",
     {{"/proc/self/cgroup", "0::/a\n"},
      {"/proc/self/mountinfo", "25 24 0:22 / /sys/fs/cgroup ro - tmpfs tmpfs ro,mode=755\n"},
      {"/sys/fs/cgroup/a/memory.max", "104857600\n"},
      {"/sys/fs/cgroup/a/memory.current", "52428800\n"}},
     UINT64_MAX},
};

TEST_F(AvailableMemoryTest, EachCgroupLeavesItsLimitLessWhatIsInUse)
{
    int n = 0;
    for (const CgroupCase& c : cgroupCases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, so that no file left by an earlier case can supply a limit to
        // a later one.
        const std::string tree = root + "/" + std::to_string(n++);
        // WriteTree makes directories below its root but not the root itself.
        ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
        WriteTree(tree, c.tree);
        EXPECT_EQ(DibCgroupRoom(tree), c.room);
    }
}

}  // namespace
