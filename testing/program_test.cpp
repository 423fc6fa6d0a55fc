/*
 * Runs a program in a fresh directory against the test's X server and follows it through its log
 * and windows. StartProgram goes through StartCommand, which fills the one process record that the
 * waits and TearDown use, so a test runs one program at a time.
 */
#include "testing/program_test.h"

void ProgramTest::SetUp()
{
    XServerTest::SetUp();
    // A fatal failure or a skip in the base SetUp only returns from that function, so it has to be
    // asked for here.
    if (HasFatalFailure() || IsSkipped())
        return;
    testDir = MakeTestDir(&runDir);
    ASSERT_FALSE(testDir.empty()) << "no temporary directory";
}

void ProgramTest::TearDown()
{
    // The program goes first, while its server and the directory it writes in still exist.
    KillProcess(&program);
    XServerTest::TearDown();
    RemoveTree(testDir);
}

void ProgramTest::WriteRunFile(const std::string& name, const std::string& contents)
{
    ASSERT_TRUE(WriteTextFile(RunPath(name), contents)) << "cannot write " << RunPath(name);
}

int ProgramTest::StartProgram(const char* exe, const std::vector<std::string>& env)
{
    return StartCommand({exe}, env);
}

int ProgramTest::StartCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<std::string> environment = {"DISPLAY=" + server.name};
    environment.insert(environment.end(), env.begin(), env.end());
    return Spawn({argv, runDir, environment, testDir + "/output"}, &program);
}

int ProgramTest::WaitForLog(const std::string& text, int timeoutMs)
{
    return WaitForFileText(RunPath("system.log"), text, &program, timeoutMs);
}

int ProgramTest::WaitForProgramExit(int timeoutMs)
{
    return WaitForExit(&program, timeoutMs);
}

Window ProgramTest::FindWindow(const char* name, bool viewable, int timeoutMs)
{
    return WaitForTopLevelWindow(display, name, viewable, timeoutMs);
}

std::string ProgramTest::Diagnostics() const
{
    std::string text = "\n--- program output:\n" + ReadTextFile(testDir + "/output");
    // The extension line alone runs to kilobytes.
    text += "\n--- system.log:\n";
    // Cutting a long line drops its line feed, so one is put back after the dots.
    for (const std::string& line : SplitLines(ReadLog()))
        text += line.size() > 160 ? line.substr(0, 160) + "...\n" : line;
    text += "\n--- top-level windows:";
    if (display) {
        for (const std::string& name : TopLevelWindowNames(display))
            text += " \"" + name + "\"";
    }
    return text + "\n";
}

int ProgramTest::DismissBox(const char* caption)
{
    Window box = FindWindow(caption);
    if (!box)
        return 0;
    PressKey(display, box, XK_Return);
    // Sending the key does not close the box at once, so success means that no window with this
    // caption is left.
    return WaitUntil([&] { return !FindTopLevelWindow(display, caption); }, kDefaultTimeoutMs);
}
