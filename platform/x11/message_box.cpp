// MessageBoxA: a small modal Xlib dialog with the caption, the text, the
// icon of the type and an OK button. While it is up the program's own
// windows go on getting their paint and other messages, but not input.
#include "platform/faults/faults.h"
#include "platform/win32/close_signals.h"
#include "platform/x11/events.h"
#include "platform/x11/screen.h"
#include "platform/x11/stand_in_context.h"
#include "platform/x11/wm_hints.h"
#include "platform/x11/x_windows.h"

#include <GL/glx.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tried in order; every X server has "fixed".
const char* const fontNames[] = {
    "-*-helvetica-medium-r-normal-*-12-*-*-*-p-*-iso8859-1",
    "-*-*-medium-r-normal-*-13-*-*-*-*-*-iso8859-1",
    "fixed",
};

const int margin = 14;
const int iconSize = 32;
const int iconGap = 12;
const int buttonMinWidth = 75;
const int buttonHeight = 24;
const int minimumWidth = 180;
const UINT iconMask = 0xF0;

struct Colours {
    unsigned long text;
    unsigned long face;
    unsigned long light;
    unsigned long shadow;
    unsigned long information;
    unsigned long error;
    unsigned long symbol;
};

struct Layout {
    int width;
    int height;
    int textX;
    int textY;
    int lineHeight;
    int iconY;
    int buttonX;
    int buttonY;
    int buttonWidth;
    int textWidth;
    int textHeight;
};

struct MessageBoxRecord {
    Display* display;
    const char* caption;
    const char* message;  // the text as given, line breaks and all
    std::vector<std::string> lines;
    UINT icon;  // MB_ICONINFORMATION, MB_ICONERROR or 0
    Window owner;
    int screenWidth;  // the screen as it is now, after any mode change
    int screenHeight;
    XFontStruct* font;
    GC gc;
    Colours colours;
    Layout layout;
    Window window;
    Window textWindow;
    Window button;
    Window previousFocus;
    bool pressed;  // the button was pressed and the pointer is still on it
    bool held;     // the button was pressed and is not yet released
    bool done;
};

}  // namespace

static std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            lines.emplace_back();
        else if (*c != '\r')
            lines.back() += *c;
    }
    return lines;
}

static unsigned long Colour(Display* display, unsigned short red, unsigned short green, unsigned short blue,
                            unsigned long fallback)
{
    XColor colour = {};
    colour.red = static_cast<unsigned short>(red * 257);
    colour.green = static_cast<unsigned short>(green * 257);
    colour.blue = static_cast<unsigned short>(blue * 257);
    Colormap colormap = DefaultColormap(display, X11ScreenNumber());
    return XAllocColor(display, colormap, &colour) ? colour.pixel : fallback;
}

static bool OpenResources(MessageBoxRecord* box)
{
    Display* display = box->display;
    for (const char* name : fontNames) {
        box->font = XLoadQueryFont(display, name);
        if (box->font)
            break;
    }
    if (!box->font)
        return false;
    int screen = X11ScreenNumber();
    unsigned long black = BlackPixel(display, screen);
    unsigned long white = WhitePixel(display, screen);
    box->colours = {black,
                    Colour(display, 0xE8, 0xE8, 0xE8, white),
                    white,
                    Colour(display, 0x80, 0x80, 0x80, black),
                    Colour(display, 0x20, 0x60, 0xC8, black),
                    Colour(display, 0xD0, 0x20, 0x20, black),
                    white};
    box->gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    XSetFont(display, box->gc, box->font->fid);
    return true;
}

static int TextWidth(const MessageBoxRecord* box, const std::string& text)
{
    return XTextWidth(box->font, text.c_str(), static_cast<int>(text.size()));
}

// A line too wide for the screen is wrapped, as Win32 does: at the last
// space that fits, or inside a word wider than the whole line.
static std::vector<std::string> WrapLine(const MessageBoxRecord* box, std::string rest, int maxWidth)
{
    std::vector<std::string> wrapped;
    while (TextWidth(box, rest) > maxWidth) {
        size_t fits = 1;
        while (fits < rest.size() && TextWidth(box, rest.substr(0, fits + 1)) <= maxWidth)
            ++fits;
        size_t space = rest.rfind(' ', fits);
        bool atSpace = space != std::string::npos && space > 0;
        size_t cut = atSpace ? space : fits;
        wrapped.push_back(rest.substr(0, cut));
        rest.erase(0, atSpace ? cut + 1 : cut);
    }
    wrapped.push_back(rest);
    return wrapped;
}

static void LayOut(MessageBoxRecord* box)
{
    Layout& layout = box->layout;
    layout.lineHeight = box->font->ascent + box->font->descent;
    int iconWidth = box->icon ? iconSize + iconGap : 0;
    int maxTextWidth = std::max(box->screenWidth * 3 / 4 - iconWidth - 2 * margin, 100);
    std::vector<std::string> lines;
    for (const std::string& line : box->lines) {
        for (std::string& part : WrapLine(box, line, maxTextWidth))
            lines.push_back(std::move(part));
    }
    box->lines = std::move(lines);

    int textWidth = 0;
    for (const std::string& line : box->lines)
        textWidth = std::max(textWidth, TextWidth(box, line));
    int textHeight = layout.lineHeight * static_cast<int>(box->lines.size());
    int contentHeight = std::max(textHeight, box->icon ? iconSize : 0);

    layout.textWidth = textWidth;
    layout.textHeight = textHeight;
    layout.buttonWidth = std::max(buttonMinWidth, TextWidth(box, "OK") + 2 * margin);
    layout.width = std::max({minimumWidth, iconWidth + textWidth + 2 * margin, layout.buttonWidth + 2 * margin});
    layout.height = margin + contentHeight + margin + buttonHeight + margin;
    layout.textX = margin + iconWidth;
    layout.textY = margin + (contentHeight - textHeight) / 2;
    layout.iconY = margin + (contentHeight - iconSize) / 2;
    layout.buttonX = (layout.width - layout.buttonWidth) / 2;
    layout.buttonY = layout.height - margin - buttonHeight;
}

static bool CreateBoxWindows(MessageBoxRecord* box)
{
    Display* display = box->display;
    const Layout& layout = box->layout;
    // Centred on the primary monitor, as Win32 centres a box without owner.
    int x = (box->screenWidth - layout.width) / 2;
    int y = (box->screenHeight - layout.height) / 2;
    X11RootFromVirtual(&x, &y);

    X11BeginTrap();
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = box->colours.face;
    attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
    box->window = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(layout.width),
                                static_cast<unsigned>(layout.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask, &attributes);
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask;
    box->button = XCreateWindow(display, box->window, layout.buttonX, layout.buttonY,
                                static_cast<unsigned>(layout.buttonWidth), buttonHeight, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    // The text and the button are child windows named with their texts, as
    // the controls of a Win32 box carry theirs, so that other programs can
    // read what the box says. The text's window only bears the name.
    box->textWindow = XCreateWindow(
        display, box->window, layout.textX, layout.textY, static_cast<unsigned>(std::max(layout.textWidth, 1)),
        static_cast<unsigned>(std::max(layout.textHeight, 1)), 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XStoreName(display, box->textWindow, box->message);
    XStoreName(display, box->button, "OK");

    X11SetTitle(display, box->window, box->caption);
    X11SetFixedSize(display, box->window, x, y, layout.width, layout.height);
    X11AcceptDeleteWindow(display, box->window);
    X11SetDecorations(display, box->window, WS_CAPTION | WS_SYSMENU);
    X11SetDialogType(display, box->window);
    if (box->owner)
        XSetTransientForHint(display, box->window, box->owner);
    XMapSubwindows(display, box->window);
    XMapRaised(display, box->window);
    return X11EndTrap() == 0;
}

static void DrawIcon(const MessageBoxRecord* box)
{
    Display* display = box->display;
    GC gc = box->gc;
    int x = margin;
    int y = box->layout.iconY;
    bool error = box->icon == MB_ICONERROR;
    XSetForeground(display, gc, error ? box->colours.error : box->colours.information);
    XFillArc(display, box->window, gc, x, y, iconSize, iconSize, 0, 360 * 64);
    XSetForeground(display, gc, box->colours.symbol);
    if (error) {
        // A white cross.
        XSetLineAttributes(display, gc, 4, LineSolid, CapRound, JoinRound);
        int inset = iconSize / 4 + 1;
        XDrawLine(display, box->window, gc, x + inset, y + inset, x + iconSize - inset, y + iconSize - inset);
        XDrawLine(display, box->window, gc, x + iconSize - inset, y + inset, x + inset, y + iconSize - inset);
        XSetLineAttributes(display, gc, 0, LineSolid, CapButt, JoinMiter);
    } else {
        // A white "i": the dot and the stem.
        int centre = x + iconSize / 2;
        XFillArc(display, box->window, gc, centre - 3, y + 6, 6, 6, 0, 360 * 64);
        XFillRectangle(display, box->window, gc, centre - 3, y + 14, 6, iconSize - 20);
    }
}

static void DrawBox(const MessageBoxRecord* box)
{
    Display* display = box->display;
    if (box->icon)
        DrawIcon(box);
    XSetForeground(display, box->gc, box->colours.text);
    int baseline = box->layout.textY + box->font->ascent;
    for (const std::string& line : box->lines) {
        XDrawString(display, box->window, box->gc, box->layout.textX, baseline, line.c_str(),
                    static_cast<int>(line.size()));
        baseline += box->layout.lineHeight;
    }
}

static void DrawButton(const MessageBoxRecord* box)
{
    Display* display = box->display;
    GC gc = box->gc;
    int width = box->layout.buttonWidth;
    XClearWindow(display, box->button);
    // Raised, or sunk while it is held down with the pointer on it.
    unsigned long topLeft = box->pressed ? box->colours.shadow : box->colours.light;
    unsigned long bottomRight = box->pressed ? box->colours.light : box->colours.shadow;
    XSetForeground(display, gc, topLeft);
    XDrawLine(display, box->button, gc, 1, 1, width - 2, 1);
    XDrawLine(display, box->button, gc, 1, 1, 1, buttonHeight - 2);
    XSetForeground(display, gc, bottomRight);
    XDrawLine(display, box->button, gc, 1, buttonHeight - 2, width - 2, buttonHeight - 2);
    XDrawLine(display, box->button, gc, width - 2, 1, width - 2, buttonHeight - 2);
    // The outline says it is the default button.
    XSetForeground(display, gc, box->colours.text);
    XDrawRectangle(display, box->button, gc, 0, 0, static_cast<unsigned>(width - 1), buttonHeight - 1);
    int labelX = (width - TextWidth(box, "OK")) / 2 + (box->pressed ? 1 : 0);
    int labelY = (buttonHeight + box->font->ascent - box->font->descent) / 2 + (box->pressed ? 1 : 0);
    XDrawString(display, box->button, gc, labelX, labelY, "OK", 2);
}

static void OnBoxEvent(MessageBoxRecord* box, const XEvent* event)
{
    switch (event->type) {
    case Expose:
        if (event->xexpose.count == 0)
            DrawBox(box);
        break;
    case MapNotify:
        // Take the keyboard, so Enter and Escape reach the box.
        XSetInputFocus(box->display, box->window, RevertToParent, CurrentTime);
        break;
    case DestroyNotify:
        // Destroyed by another client (xdotool windowclose): gone as if
        // closed, its controls with it.
        box->window = box->textWindow = box->button = None;
        box->done = true;
        break;
    case KeyPress: {
        KeySym keysym = XLookupKeysym(const_cast<XKeyEvent*>(&event->xkey), 0);
        bool altF4 = keysym == XK_F4 && (event->xkey.state & Mod1Mask);
        if (keysym == XK_Return || keysym == XK_KP_Enter || keysym == XK_space || keysym == XK_Escape || altF4)
            box->done = true;
        break;
    }
    case ClientMessage:
        if (event->xclient.message_type == X11Atoms().wmProtocols &&
            static_cast<Atom>(event->xclient.data.l[0]) == X11Atoms().wmDeleteWindow)
            box->done = true;
        break;
    }
}

static void OnButtonEvent(MessageBoxRecord* box, const XEvent* event)
{
    bool wasPressed = box->pressed;
    switch (event->type) {
    case Expose:
        if (event->xexpose.count == 0)
            DrawButton(box);
        return;
    case ButtonPress:
        if (event->xbutton.button == Button1)
            box->held = box->pressed = true;
        break;
    case ButtonRelease: {
        if (event->xbutton.button != Button1)
            return;
        // A click counts when the press and the release are both on the button.
        const XButtonEvent& release = event->xbutton;
        bool inside =
            release.x >= 0 && release.y >= 0 && release.x < box->layout.buttonWidth && release.y < buttonHeight;
        if (box->held && inside)
            box->done = true;
        box->held = box->pressed = false;
        break;
    }
    case EnterNotify:
        box->pressed = box->held;
        break;
    case LeaveNotify:
        box->pressed = false;
        break;
    default:
        return;
    }
    if (box->pressed != wasPressed)
        DrawButton(box);
}

static void OnEvent(const XEvent* event, void* context)
{
    MessageBoxRecord* box = static_cast<MessageBoxRecord*>(context);
    // Another client may destroy the box at any time: what is drawn on it
    // then fails, harmlessly.
    X11BeginTrap();
    if (event->xany.window == box->window)
        OnBoxEvent(box, event);
    else if (event->xany.window == box->button)
        OnButtonEvent(box, event);
    X11EndTrapUnchecked();
}

static bool IsInput(UINT message)
{
    return message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

// A close signal (a logout, `kill`) while the box is up is a close request
// for the program, whose window may still be hidden behind a start-up box:
// the window gets WM_CLOSE as from its close button, and the quit message
// that its end posts ends the box. A box with no window to close, or whose
// window stays, ends here.
static void CloseOnSignal(MessageBoxRecord* box)
{
    TakeCloseSignal();
    for (const auto& window : EveryWindow()) {
        if (!window->destroyed) {
            SendToWindow(window.get(), WM_CLOSE, 0, 0);
            break;
        }
    }
    MSG quit;
    if (!PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        box->done = true;
}

// True when the box ended on the quit message, which it leaves for the
// caller's loop as Win32 does. The wait sleeps on the connection and the
// close signals together, so a signal ends the box at once.
static bool RunModalLoop(MessageBoxRecord* box)
{
    bool quit = false;
    X11SetModalHandler(OnEvent, box);
    while (!box->done && !quit) {
        if (CloseSignalPending()) {
            CloseOnSignal(box);
            continue;
        }
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                quit = true;
                continue;
            }
            if (!IsInput(msg.message))
                DispatchMessageA(&msg);
            continue;
        }
        // A lost connection has taken the box with it; the events just read
        // may have ended it too.
        if (X11ConnectionLost())
            box->done = true;
        if (!box->done)
            X11WaitForEvents(box->display);
    }
    X11SetModalHandler(nullptr, nullptr);
    return quit;
}

static void CloseBox(MessageBoxRecord* box)
{
    Display* display = box->display;
    X11BeginTrap();
    if (box->window)
        XDestroyWindow(display, box->window);
    if (box->gc)
        XFreeGC(display, box->gc);
    if (box->font)
        XFreeFont(display, box->font);
    // Give the keyboard back to whoever had it.
    if (box->previousFocus != None && box->previousFocus != PointerRoot)
        XSetInputFocus(display, box->previousFocus, RevertToParent, CurrentTime);
    X11EndTrapUnchecked();
    // Gone from the screen now, not at the caller's next request, which a
    // long start-up step may hold back.
    XFlush(display);
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Display* display = X11Connection();
    if (!display)
        return 0;
    MessageBoxRecord box = {};
    box.display = display;
    box.caption = caption ? caption : "Error";
    box.message = text ? text : "";
    box.lines = SplitLines(box.message);
    UINT icon = type & iconMask;
    box.icon = icon == MB_ICONINFORMATION || icon == MB_ICONERROR ? icon : 0;
    // Xlib's screen size is the one the connection was opened with.
    box.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    box.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    HWND live = LiveWindow(owner);
    box.owner = live ? live->backend->xid : None;
    int revert;
    XGetInputFocus(display, &box.previousFocus, &revert);

    // The quit message under a box means the program's window was destroyed
    // while it was up, and with it, by the program's shutdown, the context
    // its start-up goes on drawing with once the box returns.
    bool drawing = glXGetCurrentContext() != nullptr;
    if (drawing)
        X11PrepareStandInContext();
    int result = 0;
    bool quit = false;
    if (OpenResources(&box)) {
        LayOut(&box);
        if (CreateBoxWindows(&box)) {
            FaultRecordMessageBox(box.caption, text ? text : "");
            quit = RunModalLoop(&box);
            result = IDOK;
        }
    }
    CloseBox(&box);
    if (quit && drawing)
        X11MakeStandInContextCurrent();
    else
        X11DiscardStandInContext();
    return result;
}
