// The log of a start as the program writes it, as patterns for LinesMatch
// (%d, %f, %s fill in what the machine and the driver give).
#ifndef TEXFILTER_TESTS_E2E_STARTUP_LOG_H
#define TEXFILTER_TESTS_E2E_STARTUP_LOG_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Stands in the pattern list for the scene set-up's lines, which
// LogMatchesStartup checks in general shape only.
extern const char kSceneSetUpLines[];

// A start that succeeds and a normal close. iniPath is the path the program
// tries ("<cwd>\main.ini"); required is the configuration line without
// "...required : ", e.g. "320*240 32 bpp zbuffer=0 stencil=0 windowed".
std::vector<std::string> StartupLog(const std::string& iniPath, const std::string& required, bool fullscreen);
// The same start failing at the step logged as lastStep (the first line equal
// to it): the log ends there, then "===FAILED\n", "Cleaning up & exit\n" and,
// when a rendering context existed, "...deleting OGLRC\n".
std::vector<std::string> FailedStartupLog(const std::vector<std::string>& startup, const std::string& lastStep,
                                          bool contextExists);
// The log against such a list; a failure names the first difference.
testing::AssertionResult LogMatchesStartup(const std::string& log, const std::vector<std::string>& expected);

#endif
