// The application shell: start-up order, message loop, window procedure and
// shutdown, the start-up log and the video configuration, and the handles
// that live from start-up to exit.
#ifndef TEXFILTER_APP_SHELL_H
#define TEXFILTER_APP_SHELL_H

#include "platform/win32.h"

// What main.ini asks of the display, in the order the file is read. depth,
// zbuff and stencil are replaced by what the pixel format granted.
struct VideoSettings {
    int width;
    int height;
    int depth;
    int zbuff;
    int stencil;
    int fullscr;
};

extern VideoSettings VideoConfig;

// Each is null until obtained; the device and rendering contexts go back to
// null when released.
extern HINSTANCE appInstance;
extern HWND mainWindow;
extern HDC windowDC;
extern HGLRC renderContext;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Shutdown();
void AppIdle();

#if defined(__GNUC__)
#define TEXFILTER_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define TEXFILTER_PRINTF(f, a)
#endif

void LogOpen(const char* fileName);
void LogPrint(const char* format, ...) TEXFILTER_PRINTF(1, 2);
void LogClose();

void ReadVideoConfig();

#endif
