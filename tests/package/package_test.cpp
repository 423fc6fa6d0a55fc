// The Debian package as `make deb` builds it, unpacked into a temporary root
// (nothing is installed on this machine): its files, what lintian and
// mandoc say of it, and its launcher starting the packaged program in a
// folder of the user's own; and `cmake --install` of a build with another
// data directory.
#include "tests/e2e/harness.h"
#include "tests/package/server_without_glx.h"
#include "platform/dib/dib.h"
#include "testing/spawn.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Matched as the very end of the log, so the start must have finished and only these clean-up
// lines may follow.
const char closeTail[] = "===System initialization finished\nCleaning up & exit\n...deleting OGLRC\n";

// Built once for the suite, from the build tree's CPack configuration.
std::string packageDir;
std::string packageFile;
std::string root;  // the package unpacked

// Runs with packageDir as the working directory, which is why callers can name files as
// "root/usr/...". The output is returned even when the command fails, so that an assertion can
// print it; success is told only by status.
std::string RunInPackageDir(const std::vector<std::string>& argv, int* status)
{
    std::string output;
    *status = RunCommand({argv, packageDir}, &output);
    return output;
}

// The command is parsed by the shell, so globs and pipes work but a path with a space needs its
// own quotes. For a pipeline, status is that of the last command alone.
std::string Shell(const std::string& command, int* status)
{
    return RunInPackageDir({TEXFILTER_SH, "-c", command}, status);
}

// The package is made once per suite and kept in the variables above, while each test gets its
// server and its directories from ProgramTest. Tests must therefore leave the unpacked tree as
// they found it and write below testDir.
class PackageTest : public ProgramTest {
protected:
    static void SetUpTestSuite()
    {
        packageDir = MakeTempDir("package");
        int status = 0;
        std::string output = RunInPackageDir(
            {TEXFILTER_CPACK, "-G", "DEB", "--config", TEXFILTER_CPACK_CONFIG, "-B", packageDir}, &status);
        ASSERT_EQ(status, 0) << output;
        // The name holds the version and the architecture, so it is found by pattern. ls fails
        // when nothing matches, which stops the setup here.
        output = RunInPackageDir({TEXFILTER_SH, "-c", "ls texfilter_*_*.deb"}, &status);
        ASSERT_EQ(status, 0) << output;
        // ls ends each name with a newline, which must not become part of the path.
        packageFile = packageDir + "/" + output.substr(0, output.find('\n'));
        // Set only after an archive was found: an empty root is how SetUp knows that there is no
        // package to test.
        root = packageDir + "/root";
        // -x unpacks the files alone: it runs no maintainer scripts and leaves the system's
        // package database untouched.
        output = RunInPackageDir({TEXFILTER_DPKG_DEB, "-x", packageFile, root}, &status);
        ASSERT_EQ(status, 0) << output;
    }
    // The unpacked root lies inside packageDir and goes with it.
    static void TearDownTestSuite() { RemoveTree(packageDir); }

    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_FALSE(root.empty()) << "no package";
    }

    // Starts the packaged launcher with these variables set ("NAME=value")
    // or removed ("NAME") and everything else as this test has it.
    int StartLauncher(const std::vector<std::string>& env,
                      const std::string& launcher = root + "/usr/bin/texfilter-launch")
    {
        // The default launcher path is built from root at each call, not when the class is
        // compiled, so it has the value that SetUpTestSuite stored.
        return StartProgram(launcher.c_str(), env);
    }
    std::string Output() const { return ReadTextFile(testDir + "/output"); }
    // Waits for the program's window in the folder, closes it as a person
    // would and checks a clean end.
    void RunAndClose(const std::string& folder)
    {
        // The window is looked for only once the log tells of a finished start, so a slow start is
        // not taken for a missing window. A failed ASSERT here leaves this helper only; the
        // calling test goes on with its next line.
        ASSERT_TRUE(WaitForFileText(folder + "/system.log", "===System initialization finished\n", &program))
            << Diagnostics() << ReadTextFile(folder + "/system.log");
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        SendDeleteWindow(display, window);
        // The exit comes before the log is read, because the clean-up lines are written while the
        // program is ending.
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        EXPECT_TRUE(EndsWith(ReadTextFile(folder + "/system.log"), closeTail));
    }
};

TEST_F(PackageTest, NamesItsPackageAndDependencies)
{
    int status = 0;
    std::string control = RunInPackageDir({TEXFILTER_DPKG_DEB, "-f", packageFile}, &status);
    ASSERT_EQ(status, 0) << control;
    EXPECT_NE(control.find("Package: texfilter\n"), std::string::npos) << control;
    // The builder's, as the build was configured.
    EXPECT_NE(control.find("\nMaintainer: " TEXFILTER_MAINTAINER "\n"), std::string::npos) << control;
    EXPECT_EQ(control.find("localhost"), std::string::npos) << control;
    EXPECT_NE(packageFile.find("/texfilter_"), std::string::npos) << packageFile;
    // Found by dpkg-shlibdeps from what the program links; libglx0 brings
    // Mesa's GLX and drivers.
    for (const char* library : {"libc6", "libstdc++6", "libx11-6", "libxrandr2", "libglx0", "libglu1-mesa"})
        EXPECT_NE(control.find(library), std::string::npos) << library << "\n" << control;
}

TEST_F(PackageTest, HoldsTheProgramItsFilesAndItsDesktopEntry)
{
    int status = 0;
    std::string listing = RunInPackageDir({TEXFILTER_SH, "-c", "cd root && find . -type f | sort"}, &status);
    ASSERT_EQ(status, 0) << listing;
    // Compared as a whole, so an extra file fails as much as a missing one, and a new file has to
    // be entered here in its sorted place. Symbolic links are not of type f, hence the separate
    // check of the launcher's manual page below.
    EXPECT_EQ(listing, "./usr/bin/texfilter\n"
                       "./usr/bin/texfilter-launch\n"
                       "./usr/share/applications/texfilter.desktop\n"
                       "./usr/share/doc/texfilter/changelog.gz\n"
                       "./usr/share/doc/texfilter/copyright\n"
                       "./usr/share/icons/hicolor/48x48/apps/texfilter.png\n"
                       "./usr/share/icons/hicolor/scalable/apps/texfilter.svg\n"
                       "./usr/share/man/man1/texfilter.1.gz\n"
                       "./usr/share/texfilter/main.ini\n"
                       "./usr/share/texfilter/texture.bmp\n");
    char link[64] = {};
    // readlink writes no terminating zero. At most 63 of the 64 zeroed bytes are filled, so link
    // stays a proper string.
    EXPECT_GT(readlink((root + "/usr/share/man/man1/texfilter-launch.1.gz").c_str(), link, sizeof link - 1), 0);
    // The target names a file beside the link, so it resolves under the temporary root as well as
    // in an installed system.
    EXPECT_STREQ(link, "texfilter.1.gz");
    std::string binary = Shell("file -b root/usr/bin/texfilter", &status);
    // The comma matters: file says ", not stripped" of the other kind, which a search for
    // "stripped" alone would accept.
    EXPECT_NE(binary.find(", stripped"), std::string::npos) << binary;

    for (const char* program : {"/usr/bin/texfilter", "/usr/bin/texfilter-launch"}) {
        struct stat info = {};
        ASSERT_EQ(stat((root + program).c_str(), &info), 0) << program;
        // The mask drops the file type: a regular file's 0100755 becomes 0755, which lets everyone
        // run it and only the owner write it.
        EXPECT_EQ(info.st_mode & 0777, 0755u) << program;
    }
    EXPECT_EQ(ReadTextFile(root + "/usr/share/texfilter/main.ini"), ReadTextFile(TEXFILTER_DEMO_DIR "/main.ini"));
    RgbImage* picture = nullptr;
    ASSERT_EQ(DibReadFile((root + "/usr/share/texfilter/texture.bmp").c_str(), &picture), DIB_OK);
    EXPECT_EQ(picture->width, 512);
    EXPECT_EQ(picture->height, 512);
    // The caller frees both blocks, pixels first, since their address is stored in the picture.
    std::free(picture->pixels);
    std::free(picture);

    std::string manual =
        RunInPackageDir({TEXFILTER_SH, "-c", "gzip -dc root/usr/share/man/man1/texfilter.1.gz"}, &status);
    ASSERT_EQ(status, 0) << manual;
    for (const char* part : {".SH NAME", ".SH KEYS", ".SH FILES", "main.ini", "texture.bmp", "system.log",
                             "texfilter-launch", "XDG_DATA_HOME", "\n.I /usr/share/texfilter/main.ini, "})
        EXPECT_NE(manual.find(part), std::string::npos) << part;
    // The line is passed with its newline, as the pattern ends in one. Without any newline, npos +
    // 1 wraps to 0 and the empty string fails to match.
    EXPECT_TRUE(LineMatches(".TH TEXFILTER 1 %d-%d-%d \"texfilter %s\" \"User Commands\"\n",
                            manual.substr(0, manual.find('\n') + 1)))
        << manual.substr(0, manual.find('\n'));

    // Debian's own formats: the licence, and the changelog whose newest
    // entry is the package's version.
    std::string copyright = ReadTextFile(root + "/usr/share/doc/texfilter/copyright");
    // Position 0, not merely found: the format line has to open the file.
    EXPECT_EQ(copyright.find("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"), 0u);
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos) << copyright;
    std::string changelog = Shell("gzip -dc root/usr/share/doc/texfilter/changelog.gz", &status);
    std::string version = Shell("dpkg-deb -f " + packageFile + " Version", &status);
    // dpkg-deb ends the version with a newline, which is cut off: from "V\n" the changelog must
    // begin with "texfilter (V) ".
    EXPECT_EQ(changelog.find("texfilter (" + version.substr(0, version.find('\n')) + ") "), 0u) << changelog;
    EXPECT_NE(changelog.find("\n -- " TEXFILTER_MAINTAINER "  "), std::string::npos) << changelog;

    std::string entry = ReadTextFile(root + "/usr/share/applications/texfilter.desktop");
    // The newline before each key ties it to the start of a line, so that "GenericName=texfilter"
    // could not pass for "Name=texfilter".
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=texfilter\n",
                             "\nExec=texfilter-launch\n", "\nIcon=texfilter\n", "\nTerminal=false\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line << "\n" << entry;
    EXPECT_NE(ReadTextFile(root + "/usr/share/icons/hicolor/scalable/apps/texfilter.svg").find("<svg"),
              std::string::npos);
    // A PNG's IHDR holds its width and height, big-endian, at 16 and 20.
    std::string icon = ReadTextFile(root + "/usr/share/icons/hicolor/48x48/apps/texfilter.png");
    // The height ends at byte 20 + 4 = 24. A shorter file stops here, before substr could throw on
    // a start past its end.
    ASSERT_GE(icon.size(), 24u);
    EXPECT_EQ(icon.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The length is given because the literal holds zero bytes, at the first of which a plain
    // conversion would stop. The 12 bytes are the 4 of the chunk's name, then 4 for each size,
    // 0x30 being 48.
    EXPECT_EQ(icon.substr(12, 12), std::string("IHDR\0\0\0\x30\0\0\0\x30", 12));
}

// What Debian's checkers say: nothing.
TEST_F(PackageTest, LintianAndMandocFindNothingToSay)
{
    if (!*TEXFILTER_LINTIAN || !*TEXFILTER_MANDOC)
        GTEST_SKIP() << "lintian or mandoc was not found when the build was configured";
    int status = 0;
    // The option ties the exit status to errors and warnings; the loop below also catches remarks
    // that leave the status at 0.
    std::string said = RunInPackageDir({TEXFILTER_LINTIAN, "--fail-on", "error,warning", packageFile}, &status);
    EXPECT_EQ(status, 0) << said;
    // Run as root it says so, and nothing more.
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line, "running with root privileges is not recommended!");
    said = RunInPackageDir({TEXFILTER_MANDOC, "-Tlint", root + "/usr/share/man/man1/texfilter.1.gz"}, &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "");
}

// Where the launcher keeps a user's files, whatever the environment says: a
// path from it is used as a path, never run.
TEST_F(PackageTest, LauncherRunsTheProgramInTheUsersOwnFolder)
{
    const std::string home = testDir + "/home";
    // Were the value evaluated by a shell, either touch would leave a file named ran; were it used
    // unquoted, the spaces would split it into several words.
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
        // The last two cases share one folder. Without this the third would find the second's
        // files there, and a log already holding the line that RunAndClose waits for.
        RemoveTree(home);
        ASSERT_TRUE(StartLauncher(c.env));
        RunAndClose(c.folder);
        for (const char* file : {"main.ini", "texture.bmp"}) {
            EXPECT_EQ(ReadTextFile(c.folder + "/" + file), ReadTextFile(root + "/usr/share/texfilter/" + file)) << file;
        }
        // The marker is looked for both where the test runs and in the user's folder, as a
        // relative name lands in whichever directory is current.
        EXPECT_FALSE(FileExists(runDir + "/ran"));
        EXPECT_FALSE(FileExists(c.folder + "/ran"));
        // A relative XDG_DATA_HOME has to be passed over in favour of HOME, not created below the
        // run directory.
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
    // 64 by 64 and not the packaged picture's 512 by 512, so a copy made over it would show in the
    // comparison below.
    ASSERT_TRUE(WriteTestBmp(folder, 64, 64, Checkerboard));
    const std::string picture = ReadTextFile(folder + "/texture.bmp");

    ASSERT_TRUE(StartLauncher({"XDG_DATA_HOME=" + testDir + "/data"}));
    RunAndClose(folder);
    EXPECT_EQ(ReadTextFile(folder + "/main.ini"), "[main]\nwidth=400\nheight=300\n");
    EXPECT_EQ(ReadTextFile(folder + "/texture.bmp"), picture);
    // Besides being kept, the file must be used: its width and height come back in the log as
    // 400*300.
    EXPECT_NE(ReadTextFile(folder + "/system.log").find("...required : 400*300 "), std::string::npos);
}

TEST_F(PackageTest, LauncherRefusesWithoutADisplay)
{
    // A variable that is removed and one that is set but empty have to be treated alike.
    for (const std::vector<std::string>& env : std::vector<std::vector<std::string>>{
             {"DISPLAY", "XDG_DATA_HOME=" + testDir + "/data"}, {"DISPLAY=", "XDG_DATA_HOME=" + testDir + "/data"}}) {
        // Spawn is called directly, so env is the full list of changes here, and the output goes
        // to the file that Output() reads.
        ASSERT_TRUE(Spawn({{root + "/usr/bin/texfilter-launch"}, runDir, env, testDir + "/output"}, &program));
        EXPECT_EQ(WaitForProgramExit(), 1);
        EXPECT_NE(Output().find("texfilter-launch: DISPLAY is not set"), std::string::npos) << Output();
        EXPECT_FALSE(FileExists(testDir + "/data")) << "nothing is made before the display is known";
    }
}

// kill and logout reach the launcher, which hands them on: the program
// ends as if it had been sent the signal itself, and so does the launcher.
TEST_F(PackageTest, LauncherHandsACloseSignalOn)
{
    const std::string folder = testDir + "/data/texfilter";
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Both rounds use one folder. The first round's log would satisfy the wait below before
        // the second program had started.
        unlink((folder + "/system.log").c_str());
        ASSERT_TRUE(StartLauncher({"XDG_DATA_HOME=" + testDir + "/data"}));
        ASSERT_TRUE(WaitForFileText(folder + "/system.log", "===System initialization finished\n", &program))
            << Diagnostics();
        ASSERT_NE(FindWindow("OpenGL Test"), 0u) << Diagnostics();
        // The signal goes to the process the test started, which is the launcher. Only if it is
        // passed on can the program write the closing lines checked below.
        ASSERT_EQ(kill(program.pid, signal), 0);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        EXPECT_TRUE(EndsWith(ReadTextFile(folder + "/system.log"), closeTail)) << ReadTextFile(folder + "/system.log");
        EXPECT_EQ(Output(), "");
    }
}

TEST_F(PackageTest, LauncherRefusesWithoutAFolderForTheUser)
{
    // Both variables removed, both empty, both relative: none gives a folder, and a relative HOME
    // is no better than a missing one.
    for (const std::vector<std::string>& env : std::vector<std::vector<std::string>>{
             {"XDG_DATA_HOME", "HOME"}, {"XDG_DATA_HOME=", "HOME="}, {"XDG_DATA_HOME=data", "HOME=home"}}) {
        ASSERT_TRUE(StartLauncher(env));
        EXPECT_EQ(WaitForProgramExit(), 1);
        EXPECT_NE(ReadTextFile(testDir + "/output").find("texfilter-launch: neither XDG_DATA_HOME nor HOME"),
                  std::string::npos)
            << ReadTextFile(testDir + "/output");
        // A relative value used as a path would leave one of these two in the run directory.
        EXPECT_FALSE(FileExists(runDir + "/data"));
        EXPECT_FALSE(FileExists(runDir + "/home"));
    }
}

}  // namespace

namespace {

// The suite setup is inherited and runs again for this suite, so the package is built anew and the
// shared variables are set to it. Only the X server differs.
class PackageWithoutGlxTest : public PackageTest {
protected:
    XServerOptions ServerOptions() const override { return ServerWithoutGlx(); }
};

TEST_F(PackageWithoutGlxTest, LauncherSaysWhichStepFailedAndFails)
{
    const std::string folder = testDir + "/data/texfilter";
    ASSERT_TRUE(StartLauncher({"XDG_DATA_HOME=" + testDir + "/data"}));
    // The program by itself exits with 0 after such a start, so the 1 is the launcher's own
    // answer.
    EXPECT_EQ(WaitForProgramExit(), 1) << Diagnostics();
    // The whole output is compared, so a further line from the launcher or the program fails too.
    EXPECT_EQ(Output(), "texfilter-launch: texfilter did not start: it failed at \"...choosing desired PF\" (" +
                            folder +
                            "/system.log).\nNo OpenGL pixel format for the window: the X server has no GLX.\n"
                            "What to do: Use an X server with GLX (glxinfo tells) and Mesa's drivers "
                            "(libgl1-mesa-dri).\n");
    EXPECT_TRUE(EndsWith(ReadTextFile(folder + "/system.log"), "===FAILED\nCleaning up & exit\n"));
}

// A build of its own with the shared files in share/games, installed
// stripped into a prefix of the test's: the launcher finds them there, the
// man page names them there, the builder's maintainer is the package's, and
// the install manifest takes every file away again, as the README says.
TEST_F(PackageTest, AnotherDataDirectoryIsFoundByTheLauncherAndTheManPage)
{
    const std::string build = testDir + "/build";
    // The space is deliberate work for the quoting: the launcher, the manual page and the shell
    // commands below all have to carry it through.
    const std::string prefix = testDir + "/prefix dir";
    const char maintainer[] = "Test Builder <builder@test.example>";
    std::string output;
    // The prefix is not given here but only at the install step, so nothing configured or built
    // can know it yet.
    ASSERT_EQ(RunCommand({{TEXFILTER_CMAKE, "-S", TEXFILTER_SOURCE_DIR, "-B", build, "-DTEXFILTER_TESTS=OFF",
                           "-DCMAKE_INSTALL_DATADIR=share/games", std::string("-DTEXFILTER_MAINTAINER=") + maintainer},
                          testDir},
                         &output),
              0)
        << output;
    ASSERT_EQ(RunCommand({{TEXFILTER_CMAKE, "--build", build, "-j", "2"}, testDir}, &output), 0) << output;
    ASSERT_EQ(RunCommand({{TEXFILTER_CMAKE, "--install", build, "--prefix", prefix, "--strip"}, testDir}, &output), 0)
        << output;
    for (const char* file : {"/share/games/texfilter/main.ini", "/share/games/texfilter/texture.bmp",
                             "/share/applications/texfilter.desktop", "/share/doc/texfilter/copyright"})
        EXPECT_TRUE(FileExists(prefix + file)) << file;
    int status = 0;
    std::string binary = Shell("file -b '" + prefix + "/bin/texfilter'", &status);
    EXPECT_NE(binary.find(", stripped"), std::string::npos) << binary;

    ASSERT_TRUE(StartLauncher({"XDG_DATA_HOME=" + testDir + "/data"}, prefix + "/bin/texfilter-launch"));
    RunAndClose(testDir + "/data/texfilter");
    // The picture can only have come from share/games, which shows that the launcher looks below
    // its own prefix and not in /usr/share.
    EXPECT_EQ(ReadTextFile(testDir + "/data/texfilter/texture.bmp"),
              ReadTextFile(prefix + "/share/games/texfilter/texture.bmp"));

    std::string manual = Shell("gzip -dc '" + prefix + "/share/man/man1/texfilter.1.gz'", &status);
    // The page must name the prefix chosen at installation, its space included.
    EXPECT_NE(manual.find("\n.I " + prefix + "/share/games/texfilter/main.ini, "), std::string::npos) << manual;

    // The manifest is of the last install, and CPack installs too: first.
    std::string left = Shell(
        "xargs -d '\\n' rm -f < '" + build + "/install_manifest.txt' && find '" + prefix + "' ! -type d", &status);
    EXPECT_EQ(status, 0) << left;
    // xargs splits at newlines only, so "prefix dir" stays in one piece. Empty directories may
    // remain, as find leaves directories out; any file or link still there would be listed.
    EXPECT_EQ(left, "");

    ASSERT_EQ(
        RunCommand({{TEXFILTER_CPACK, "-G", "DEB", "--config", build + "/CPackConfig.cmake", "-B", build}, testDir},
                   &output),
        0)
        << output;
    // The pattern stands outside the quotes, or the shell would not expand it. Asked for a single
    // field, dpkg-deb prints the value without its name, so the whole output can be compared.
    std::string control = Shell("dpkg-deb -f '" + build + "'/texfilter_*.deb Maintainer", &status);
    EXPECT_EQ(control, std::string(maintainer) + "\n");
}

}  // namespace
