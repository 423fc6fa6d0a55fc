// The Debian package as `make deb` builds it, unpacked into a temporary root
// (nothing is installed on this machine): its files, and its launcher
// starting the packaged program in a folder of the user's own.
#include "tests/e2e/harness.h"
#include "platform/dib/dib.h"
#include "tools/run_tool.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

namespace {

// Builds the package once for the suite, unpacks it, and then checks it in two ways. The first
// tests read its control data and unpacked files through command-line tools; the later ones run
// the launcher from the unpacked tree under chosen environments and watch the program's log,
// window and exit status. The suite's setup fills the shared paths below, and the tests only read
// them, so nothing a test does may alter the unpacked tree.
const char closeTail[] = "===System initialization finished\nCleaning up & exit\n...deleting OGLRC\n";

// Built once for the suite, from the build tree's CPack configuration.
std::string packageDir;
std::string packageFile;
// Still empty if the suite's setup stopped before unpacking, which SetUp checks.
std::string root;  // the package unpacked

// Commands start in packageDir, so they can name files relatively, as in "root/usr/share";
// packageDir must be set before the first call. The exit status goes to *status and the text is
// returned, to be shown when a check fails.
std::string RunInPackageDir(const std::vector<std::string>& argv, int* status)
{
    std::string output;
    *status = RunTool(argv, packageDir, "", &output);
    return output;
}

class PackageTest : public ProgramTest {
protected:
    static void SetUpTestSuite()
    {
        packageDir = MakeTempDir("package");
        int status = 0;
        // -B makes packageDir the output directory, where the next command looks for the .deb.
        std::string output = RunInPackageDir(
            {TEXFILTER_CPACK, "-G", "DEB", "--config", TEXFILTER_CPACK_CONFIG, "-B", packageDir}, &status);
        ASSERT_EQ(status, 0) << output;
        // The shell expands the pattern, as the version and architecture in the name are not fixed
        // here. With no match ls fails, and the status check below stops the setup.
        output = RunInPackageDir({"/bin/sh", "-c", "ls texfilter_*_*.deb"}, &status);
        ASSERT_EQ(status, 0) << output;
        packageFile = packageDir + "/" + output.substr(0, output.find('\n'));
        root = packageDir + "/root";
        output = RunInPackageDir({"/usr/bin/dpkg-deb", "-x", packageFile, root}, &status);
        ASSERT_EQ(status, 0) << output;
    }
    static void TearDownTestSuite() { RemoveTree(packageDir); }

    void SetUp() override
    {
        ProgramTest::SetUp();
        // With an empty root, a path such as root + "/usr/bin/texfilter-launch" would name the
        // machine's own installed file, so the test must stop here.
        ASSERT_FALSE(root.empty()) << "no package";
    }

    // Starts the packaged launcher with these variables set ("NAME=value")
    // or removed ("NAME") and everything else as this test has it.
    int StartLauncher(const std::vector<std::string>& env)
    {
        // The launcher's output goes to a file in testDir, where the refusal test looks for its
        // message.
        return StartProcess(&program, (root + "/usr/bin/texfilter-launch").c_str(), runDir, server.name.c_str(), env,
                            testDir + "/output");
    }
    // Waits for the program's window in the folder, closes it as a person
    // would and checks a clean end.
    void RunAndClose(const std::string& folder)
    {
        // The log line comes first, so that the single window lookup below happens after
        // initialization.
        ASSERT_TRUE(WaitForFileText(folder + "/system.log", "===System initialization finished\n", &program))
            << Diagnostics() << ReadTextFile(folder + "/system.log");
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        // closeTail begins with the line waited for above, so a warning logged between
        // initialization and cleanup fails the check too.
        EXPECT_TRUE(EndsWith(ReadTextFile(folder + "/system.log"), closeTail));
    }
};

TEST_F(PackageTest, NamesItsPackageAndDependencies)
{
    int status = 0;
    std::string control = RunInPackageDir({"/usr/bin/dpkg-deb", "-f", packageFile}, &status);
    ASSERT_EQ(status, 0) << control;
    // The newline in the pattern ends the name, so "texfilter-data" would not match.
    EXPECT_NE(control.find("Package: texfilter\n"), std::string::npos) << control;
    EXPECT_NE(packageFile.find("/texfilter_"), std::string::npos) << packageFile;
    // Found by dpkg-shlibdeps from what the program links; libglx0 brings
    // Mesa's GLX and drivers.
    for (const char* library : {"libc6", "libstdc++6", "libx11-6", "libxrandr2", "libglx0", "libglu1-mesa"})
        EXPECT_NE(control.find(library), std::string::npos) << library << "\n" << control;
}

TEST_F(PackageTest, HoldsTheProgramItsFilesAndItsDesktopEntry)
{
    int status = 0;
    // The comparison is exact, so an extra file fails as well as a missing one. A newly packaged
    // file needs its line below, in sorted order.
    std::string listing = RunInPackageDir({"/bin/sh", "-c", "cd root && find . -type f | sort"}, &status);
    ASSERT_EQ(status, 0) << listing;
    EXPECT_EQ(listing, "./usr/bin/texfilter\n"
                       "./usr/bin/texfilter-launch\n"
                       "./usr/share/applications/texfilter.desktop\n"
                       "./usr/share/icons/hicolor/scalable/apps/texfilter.svg\n"
                       "./usr/share/man/man1/texfilter.1.gz\n"
                       "./usr/share/texfilter/main.ini\n"
                       "./usr/share/texfilter/texture.bmp\n");

    for (const char* program : {"/usr/bin/texfilter", "/usr/bin/texfilter-launch"}) {
        struct stat info = {};
        ASSERT_EQ(stat((root + program).c_str(), &info), 0) << program;
        // The mask drops the file type bits, leaving the permissions: writable by the owner,
        // readable and executable by everyone.
        EXPECT_EQ(info.st_mode & 0777, 0755u) << program;
    }
    EXPECT_EQ(ReadTextFile(root + "/usr/share/texfilter/main.ini"), ReadTextFile(TEXFILTER_DEMO_DIR "/main.ini"));
    // The caller frees what DibReadFile allocates: the pixels first, since their pointer is read
    // from the picture itself.
    RgbImage* picture = nullptr;
    ASSERT_EQ(DibReadFile((root + "/usr/share/texfilter/texture.bmp").c_str(), &picture), DIB_OK);
    EXPECT_EQ(picture->width, 512);
    EXPECT_EQ(picture->height, 512);
    std::free(picture->pixels);
    std::free(picture);

    std::string manual = RunInPackageDir({"/bin/sh", "-c", "gzip -dc root/usr/share/man/man1/texfilter.1.gz"}, &status);
    ASSERT_EQ(status, 0) << manual;
    for (const char* part : {".SH NAME", ".SH KEYS", ".SH FILES", "main.ini", "texture.bmp", "system.log",
                             "texfilter-launch", "XDG_DATA_HOME"})
        EXPECT_NE(manual.find(part), std::string::npos) << part;

    std::string entry = ReadTextFile(root + "/usr/share/applications/texfilter.desktop");
    // The leading newline ties a key to the start of its line, so "GenericName=texfilter" cannot
    // pass for "Name=texfilter". The group header has none, as it may open the file.
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=texfilter\n",
                             "\nExec=texfilter-launch\n", "\nIcon=texfilter\n", "\nTerminal=false\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line << "\n" << entry;
    EXPECT_NE(ReadTextFile(root + "/usr/share/icons/hicolor/scalable/apps/texfilter.svg").find("<svg"),
              std::string::npos);
}

// Where the launcher keeps a user's files, whatever the environment says: a
// path from it is used as a path, never run.
TEST_F(PackageTest, LauncherRunsTheProgramInTheUsersOwnFolder)
{
    const std::string home = testDir + "/home";
    // Spaces, quotes, a semicolon and both forms of command substitution: a launcher that
    // evaluated the value would run touch, and one that left it unquoted would split it into
    // words, the last being "-x".
    const std::string odd = testDir + "/data $(touch ran) `touch ran`; 'quoted' \"twice\" -x";
    const struct {
        const char* name;
        std::vector<std::string> env;
        std::string folder;
    } cases[] = {
        {"XDG_DATA_HOME", {"XDG_DATA_HOME=" + odd, "HOME=" + home}, odd + "/texfilter"},
        {"HOME alone", {"XDG_DATA_HOME", "HOME=" + home}, home + "/.local/share/texfilter"},
        {"relative XDG_DATA_HOME", {"XDG_DATA_HOME=data", "HOME=" + home}, home + "/.local/share/texfilter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases share the folder under home. Files left by the earlier one would hide a
        // missing copy, and its old log would end the wait too soon.
        RemoveTree(home);
        ASSERT_TRUE(StartLauncher(c.env));
        RunAndClose(c.folder);
        for (const char* file : {"main.ini", "texture.bmp"}) {
            EXPECT_EQ(ReadTextFile(c.folder + "/" + file), ReadTextFile(root + "/usr/share/texfilter/" + file)) << file;
        }
        // A file named "ran" would show that the touch inside the odd path was executed, in the
        // starting folder or the user's.
        EXPECT_FALSE(FileExists(runDir + "/ran"));
        EXPECT_FALSE(FileExists(c.folder + "/ran"));
        // The relative value must be passed over in favour of HOME, not created under the starting
        // folder.
        EXPECT_FALSE(FileExists(runDir + "/data"));
    }
}

// The copies are made only when missing: a user's own main.ini and picture
// stay as they are.
TEST_F(PackageTest, LauncherKeepsTheUsersOwnFiles)
{
    const std::string folder = testDir + "/data/texfilter";
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    ASSERT_TRUE(WriteTextFile(folder + "/main.ini", "[main]\nwidth=400\nheight=300\n"));
    ASSERT_TRUE(WriteTestBmp(folder, 64, 64, Checkerboard));
    // Read back before the launch, so the later comparison covers every byte. At 64x64 it also
    // differs from the packaged 512x512 picture, so an overwrite would show.
    const std::string picture = ReadTextFile(folder + "/texture.bmp");

    ASSERT_TRUE(StartLauncher({"XDG_DATA_HOME=" + testDir + "/data"}));
    RunAndClose(folder);
    EXPECT_EQ(ReadTextFile(folder + "/main.ini"), "[main]\nwidth=400\nheight=300\n");
    EXPECT_EQ(ReadTextFile(folder + "/texture.bmp"), picture);
    // Shows that the program really read the user's file: width=400 and height=300 come out as
    // "400*300".
    EXPECT_NE(ReadTextFile(folder + "/system.log").find("...required : 400*300 "), std::string::npos);
}

TEST_F(PackageTest, LauncherRefusesWithoutAFolderForTheUser)
{
    // Three ways to have no usable folder: both variables removed, both empty, both relative. Each
    // must end in exit status 1 and the message.
    for (const std::vector<std::string>& env : std::vector<std::vector<std::string>>{
             {"XDG_DATA_HOME", "HOME"}, {"XDG_DATA_HOME=", "HOME="}, {"XDG_DATA_HOME=data", "HOME=home"}}) {
        ASSERT_TRUE(StartLauncher(env));
        EXPECT_EQ(WaitForProgramExit(), 1);
        EXPECT_NE(ReadTextFile(testDir + "/output").find("texfilter-launch: neither XDG_DATA_HOME nor HOME"),
                  std::string::npos)
            << ReadTextFile(testDir + "/output");
        // A relative value must leave no folder behind under the starting directory, even though
        // the launcher refuses.
        EXPECT_FALSE(FileExists(runDir + "/data"));
        EXPECT_FALSE(FileExists(runDir + "/home"));
    }
}

}  // namespace
