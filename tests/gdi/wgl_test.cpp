// Pixel formats and rendering contexts on a window of a private Xvfb, with
// Mesa's GLX configs.
// gtest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include "tests/gdi/xvfb_environment.h"

#include "platform/win32/pixel_format_choice.h"
#include "platform/x11/x_windows.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Drives the pixel format and wgl calls on real windows and checks them against what GLX and Xlib
// report directly. The fixture opens a window and its DC for each test, and the tests follow the
// order the calls need: choose a format, set it on the DC, create a context, make it current,
// swap. ReadEveryFormat builds a second, independent list of the GLX configs, from which
// DescribeFormat and ChooseFormatIndex give the expected answers. Format numbers start at 1, so
// index i of that list is format i + 1. Faults are injected through the TEXFILTER_FAULT
// environment variable, which the whole process shares.
PIXELFORMATDESCRIPTOR Request(int colorBits, int depthBits, int stencilBits)
{
    // Fields not set below stay zero, so the request asks for no alpha and no accumulation bits
    // unless the caller adds them.
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = static_cast<BYTE>(colorBits);
    request.cDepthBits = static_cast<BYTE>(depthBits);
    request.cStencilBits = static_cast<BYTE>(stencilBits);
    return request;
}

// Holds one 320 by 240 window and one DC on it. No pixel format is set at the start, because a
// window takes just one and several tests check what happens before that.
class WglTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = NewTestWindow(320, 240);
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
    }
    // Runs after a failed or skipped test too, so either handle may still be null.
    void TearDown() override
    {
        if (dc) {
            // This also holds for the test that destroys the window itself: the DC of a destroyed
            // window can still be released, and once only.
            EXPECT_EQ(ReleaseDC(window, dc), 1);
        }
        if (window)
            DestroyWindow(window);
        // A failed assertion can leave a test while a fault is still set; without this line the
        // fault would carry over into the next test.
        unsetenv("TEXFILTER_FAULT");
    }

    // A context of the default request's format, current on the window,
    // that has swapped once; null on failure.
    HGLRC CurrentContext()
    {
        PIXELFORMATDESCRIPTOR pfd = Request(32, 0, 0);
        // A failed choice returns 0, and SetPixelFormat refuses format 0, so this one check covers
        // both calls.
        if (!SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd))
            return nullptr;
        HGLRC context = wglCreateContext(dc);
        // The swap is tried only if the context became current. On failure the context is deleted
        // here, so a caller has to delete only what it receives as non-null.
        if (context && !(wglMakeCurrent(dc, context) && SwapBuffers(dc))) {
            wglDeleteContext(context);
            return nullptr;
        }
        return context;
    }

    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After
    // a failure the caller gets whatever the descriptor holds, which starts as zeros.
    PIXELFORMATDESCRIPTOR Describe(int format)
    {
        PIXELFORMATDESCRIPTOR pfd = {};
        EXPECT_GT(DescribePixelFormat(dc, format, sizeof pfd, &pfd), 0) << "format " << format;
        return pfd;
    }

    HWND window = nullptr;
    HDC dc = nullptr;
};

TEST_F(WglTest, FormatsAreNumberedFromOneAndDrawToAWindowWithOpenGl)
{
    PIXELFORMATDESCRIPTOR pfd;
    // With a null descriptor the call only reports how many formats there are, which is also the
    // highest valid number.
    const int count = DescribePixelFormat(dc, 1, sizeof pfd, nullptr);
    ASSERT_GT(count, 0);
    for (int format = 1; format <= count; ++format) {
        // Filling with 0xAB exposes fields the call leaves unwritten: an untouched nSize would
        // read 0xABAB instead of the structure's size. It also keeps the previous format's values
        // from passing for this one's.
        std::memset(&pfd, 0xAB, sizeof pfd);
        ASSERT_EQ(DescribePixelFormat(dc, format, sizeof pfd, &pfd), count);
        ASSERT_EQ(pfd.nSize, sizeof pfd);
        ASSERT_EQ(pfd.nVersion, 1);
        ASSERT_EQ(pfd.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL), PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL);
        ASSERT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
        // Colour bits count the whole pixel, padding included, so 8 + 8 + 8 = 24 may go with 32.
        // The accumulation total below has to be the exact sum, alpha included.
        ASSERT_GE(pfd.cColorBits, pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits);
        ASSERT_EQ(pfd.cAccumBits, pfd.cAccumRedBits + pfd.cAccumGreenBits + pfd.cAccumBlueBits + pfd.cAccumAlphaBits);
    }
    // The numbers just outside the range, a negative one, a size one byte short and a null DC are
    // each refused with 0, the value that no successful call returns.
    EXPECT_EQ(DescribePixelFormat(dc, 0, sizeof pfd, &pfd), 0);
    EXPECT_EQ(DescribePixelFormat(dc, count + 1, sizeof pfd, &pfd), 0);
    EXPECT_EQ(DescribePixelFormat(dc, -1, sizeof pfd, &pfd), 0);
    EXPECT_EQ(DescribePixelFormat(dc, 1, sizeof pfd - 1, &pfd), 0);
    EXPECT_EQ(DescribePixelFormat(nullptr, 1, sizeof pfd, &pfd), 0);
}

// Mesa marks its configs with an accumulation buffer slow: those, and only
// those, are described as the system's generic formats.
TEST_F(WglTest, SlowConfigsAreDescribedGeneric)
{
    Display* display = X11Connection();
    int configs = 0;
    GLXFBConfig* list = glXGetFBConfigs(display, DefaultScreen(display), &configs);
    int slowConfigs = 0;
    for (int i = 0; i < configs; ++i) {
        int caveat = 0, drawable = 0, render = 0;
        glXGetFBConfigAttrib(display, list[i], GLX_CONFIG_CAVEAT, &caveat);
        glXGetFBConfigAttrib(display, list[i], GLX_DRAWABLE_TYPE, &drawable);
        glXGetFBConfigAttrib(display, list[i], GLX_RENDER_TYPE, &render);
        // Null for a config without an X visual. Otherwise the caller owns the result and has to
        // free it.
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, list[i]);
        // A slow config counts only if it can also be a pixel format here: it needs a visual,
        // window drawing and RGBA rendering.
        if (visual && (drawable & GLX_WINDOW_BIT) && (render & GLX_RGBA_BIT) && caveat == GLX_SLOW_CONFIG)
            ++slowConfigs;
        if (visual)
            XFree(visual);
    }
    XFree(list);

    int generic = 0;
    // The count can be had with a size of 0 as well, since there is no descriptor to fill.
    const int count = DescribePixelFormat(dc, 1, 0, nullptr);
    for (int format = 1; format <= count; ++format)
        generic += (Describe(format).dwFlags & PFD_GENERIC_FORMAT) != 0;
    EXPECT_EQ(generic, slowConfigs);
    // Comes after the comparison, so that without slow configs the test still demands that no
    // format is called generic.
    if (slowConfigs == 0)
        GTEST_SKIP() << "this GLX has no slow configs";
}

// A config that can draw to a window in RGBA, with each attribute the
// choice weighs read straight from GLX (the colour shifts left out), and
// its visual.
struct GlxFormat {
    FormatAttributes attributes;
    VisualID visual;
    // Depth counts the bits that carry colour, which can be fewer than the bits a pixel occupies:
    // a visual of depth 24 is commonly stored in 32.
    int depth;
};

// Every such config, in the server's order: what the layer's numbering,
// descriptions and choices must agree with, however it reads them.
std::vector<GlxFormat> ReadEveryFormat(Display* display)
{
    // The value starts at 0, so an attribute that GLX does not fill in reads as absent; a swap
    // method of 0, for example, sets neither swap flag below.
    auto get = [display](GLXFBConfig config, int attribute) {
        int value = 0;
        glXGetFBConfigAttrib(display, config, attribute, &value);
        return value;
    };
    std::vector<GlxFormat> formats;
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    for (int i = 0; i < count; ++i) {
        GLXFBConfig config = configs[i];
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
        // Configs that fail a condition are left out and leave no gap in the numbering: if configs
        // 0 and 2 pass and 1 does not, they become formats 1 and 2.
        if (visual && get(config, GLX_X_RENDERABLE) && (get(config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) &&
            (get(config, GLX_RENDER_TYPE) & GLX_RGBA_BIT)) {
            FormatAttributes format = {};
            int swap = get(config, GLX_SWAP_METHOD_OML);
            format.flags =
                PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (get(config, GLX_DOUBLEBUFFER) ? PFD_DOUBLEBUFFER : 0) |
                (get(config, GLX_STEREO) ? PFD_STEREO : 0) | (swap == GLX_SWAP_COPY_OML ? PFD_SWAP_COPY : 0) |
                (swap == GLX_SWAP_EXCHANGE_OML ? PFD_SWAP_EXCHANGE : 0);
            format.rgba = true;
            format.slow = get(config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
            // Taken from the visual's depth as bits per pixel, not as the sum of the channel
            // sizes.
            format.colorBits = X11BitsPerPixel(display, visual->depth);
            format.redBits = get(config, GLX_RED_SIZE);
            format.greenBits = get(config, GLX_GREEN_SIZE);
            format.blueBits = get(config, GLX_BLUE_SIZE);
            format.alphaBits = get(config, GLX_ALPHA_SIZE);
            format.accumRedBits = get(config, GLX_ACCUM_RED_SIZE);
            format.accumGreenBits = get(config, GLX_ACCUM_GREEN_SIZE);
            format.accumBlueBits = get(config, GLX_ACCUM_BLUE_SIZE);
            format.accumAlphaBits = get(config, GLX_ACCUM_ALPHA_SIZE);
            format.depthBits = get(config, GLX_DEPTH_SIZE);
            format.stencilBits = get(config, GLX_STENCIL_SIZE);
            format.auxBuffers = get(config, GLX_AUX_BUFFERS);
            // The sample count is meaningful only when the config has a sample buffer.
            format.samples = get(config, GLX_SAMPLE_BUFFERS) ? get(config, GLX_SAMPLES) : 0;
            formats.push_back({format, visual->visualid, visual->depth});
        }
        if (visual)
            XFree(visual);
    }
    // The formats hold plain numbers and no GLX handles, so the array can be freed before they are
    // returned.
    XFree(configs);
    return formats;
}

// Requests of every kind the choice tells apart.
struct ChoiceRow {
    DWORD flags;
    int colorBits, alphaBits, depthBits, stencilBits, accumBits;
};
const DWORD kWindowGl = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
const DWORD kDoubled = kWindowGl | PFD_DOUBLEBUFFER;
// The columns follow the struct: {kDoubled, 32, 0, 24, 8, 64} asks for 32 colour, no alpha, 24
// depth, 8 stencil and 64 accumulation bits. Other rows leave out double buffering, ask for
// stereo, or set no flags at all.
const ChoiceRow kChoiceRows[] = {
    {kDoubled, 32, 0, 0, 0, 0},  {kDoubled, 32, 0, 24, 8, 0},  {kDoubled, 32, 0, 16, 0, 0},
    {kDoubled, 24, 0, 24, 0, 0}, {kDoubled, 16, 0, 16, 0, 0},  {kDoubled, 32, 0, 0, 8, 0},
    {kDoubled, 32, 8, 0, 0, 0},  {kDoubled, 32, 8, 24, 8, 0},  {kDoubled, 32, 0, 24, 8, 64},
    {kDoubled, 0, 0, 0, 0, 0},   {kDoubled, 30, 0, 0, 0, 0},   {kDoubled, 8, 0, 32, 0, 0},
    {kWindowGl, 32, 0, 0, 0, 0}, {kWindowGl, 32, 0, 24, 8, 0}, {kDoubled | PFD_STEREO, 32, 0, 0, 0, 0},
    {0, 32, 0, 0, 0, 0},
};

// Starts from Request and then replaces its flags, since a row may want a single buffer or no
// flags, and adds the two sizes Request does not take.
PIXELFORMATDESCRIPTOR RowRequest(const ChoiceRow& row)
{
    PIXELFORMATDESCRIPTOR request = Request(row.colorBits, row.depthBits, row.stencilBits);
    request.dwFlags = row.flags;
    request.cAlphaBits = static_cast<BYTE>(row.alphaBits);
    request.cAccumBits = static_cast<BYTE>(row.accumBits);
    return request;
}

// Names a row in failure messages: flags in hexadecimal, then the sizes in decimal. The second row
// reads "25 32/0/24/8/0".
std::string RowName(const ChoiceRow& row)
{
    return (testing::Message() << std::hex << row.flags << std::dec << " " << row.colorBits << "/" << row.alphaBits
                               << "/" << row.depthBits << "/" << row.stencilBits << "/" << row.accumBits)
        .GetString();
}

// ReadEveryFormat does not collect the shifts, so both sides are cleared before they are compared.
// The descriptor is passed by value, which leaves the caller's unchanged.
PIXELFORMATDESCRIPTOR WithoutShifts(PIXELFORMATDESCRIPTOR pfd)
{
    pfd.cRedShift = pfd.cGreenShift = pfd.cBlueShift = pfd.cAlphaShift = 0;
    return pfd;
}

TEST_F(WglTest, EveryFormatIsDescribedAndChosenFromWhatGlxSays)
{
    std::vector<FormatAttributes> formats;
    for (const GlxFormat& format : ReadEveryFormat(X11Connection()))
        formats.push_back(format.attributes);
    // If the counts differed, index i would no longer stand for format i + 1 and each later
    // comparison would be meaningless, so the test stops here.
    ASSERT_EQ(DescribePixelFormat(dc, 1, 0, nullptr), static_cast<int>(formats.size()));
    for (size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "format " << i + 1);
        PIXELFORMATDESCRIPTOR expected = WithoutShifts(DescribeFormat(formats[i]));
        PIXELFORMATDESCRIPTOR described = WithoutShifts(Describe(static_cast<int>(i) + 1));
        // Compares whole structures byte by byte, so fields that no other test looks at have to
        // agree too.
        ASSERT_EQ(std::memcmp(&described, &expected, sizeof described), 0);
    }

    for (const ChoiceRow& row : kChoiceRows) {
        SCOPED_TRACE(RowName(row));
        PIXELFORMATDESCRIPTOR request = RowRequest(row);
        // ChooseFormatIndex has to return the same number as the DC call, so its result counts
        // from 1 despite its name.
        EXPECT_EQ(ChoosePixelFormat(dc, &request), ChooseFormatIndex(request, formats));
    }
}

// A choice first asks GLX's chooser for the formats that may be perfect,
// and reads the attributes of those alone: choices made before any format
// is described, from what GLX's chooser says, are those of weighing every
// format as GLX describes it.
TEST_F(WglTest, ChoicesBeforeAnyFormatIsReadAreThoseOfTheWholeScoring)
{
    // The choices have to be collected first. Describing a format before this loop would mean that
    // attributes had already been read, and the path under test would not be taken.
    std::vector<int> chosen;
    for (const ChoiceRow& row : kChoiceRows) {
        PIXELFORMATDESCRIPTOR request = RowRequest(row);
        chosen.push_back(ChoosePixelFormat(dc, &request));
    }
    std::vector<FormatAttributes> formats;
    for (const GlxFormat& format : ReadEveryFormat(X11Connection()))
        formats.push_back(format.attributes);
    for (size_t i = 0; i < chosen.size(); ++i) {
        SCOPED_TRACE(RowName(kChoiceRows[i]));
        EXPECT_EQ(chosen[i], ChooseFormatIndex(RowRequest(kChoiceRows[i]), formats));
    }
}

// X fixes a window's visual when the window is made. A format of the
// window's own visual keeps its X window; one of another depth gets a new X
// window of that depth, which the window's DCs then draw to.
TEST_F(WglTest, AWindowIsRemadeOnlyForAFormatItsVisualCannotShow)
{
    Display* display = X11Connection();
    const std::vector<GlxFormat> formats = ReadEveryFormat(display);
    const VisualID own = XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
    // Zero means not found, which works because format numbers start at 1. The loop keeps the
    // first match of each kind.
    int sameVisual = 0, otherDepth = 0;
    for (size_t i = 0; i < formats.size(); ++i) {
        if (!sameVisual && formats[i].visual == own)
            sameVisual = static_cast<int>(i) + 1;
        if (!otherDepth && formats[i].depth != DefaultDepth(display, DefaultScreen(display)))
            otherDepth = static_cast<int>(i) + 1;
    }
    ASSERT_NE(sameVisual, 0) << "no format of the screen's own visual";

    // Stays zeroed: the format is set by its number, and the descriptor's contents are not needed
    // for it to succeed.
    PIXELFORMATDESCRIPTOR pfd = {};
    const Window before = window->backend->xid;
    ASSERT_TRUE(SetPixelFormat(dc, sameVisual, &pfd));
    EXPECT_EQ(window->backend->xid, before);

    // The window's own visual has been checked by now; a screen with a single depth can only skip
    // the second half.
    if (!otherDepth)
        GTEST_SKIP() << "every format has the screen's depth";
    HWND other = NewTestWindow(64, 64);
    ASSERT_NE(other, nullptr);
    // The DC is taken before the format is set, so it has to follow the window to its new X
    // window. The HWND stays the same while the X id behind it changes.
    HDC otherDc = GetDC(other);
    const Window otherBefore = other->backend->xid;
    ASSERT_TRUE(SetPixelFormat(otherDc, otherDepth, &pfd));
    EXPECT_NE(other->backend->xid, otherBefore);
    EXPECT_EQ(X11DrawableOf(*FindDc(otherDc)), other->backend->xid);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, other->backend->xid, &attributes));
    // Format numbers start at 1 and the vector at 0, hence the - 1.
    EXPECT_EQ(attributes.depth, formats[static_cast<size_t>(otherDepth) - 1].depth);
    // Creating a context and swapping show that GLX accepts the new X window for this format,
    // beyond its depth being right.
    HGLRC context = wglCreateContext(otherDc);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(wglMakeCurrent(otherDc, context));
    EXPECT_TRUE(SwapBuffers(otherDc));
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(ReleaseDC(other, otherDc), 1);
    DestroyWindow(other);
}

// Bits asked for, in a double-buffered request without alpha or accumulation.
struct GrantRow {
    int colorBits, depthBits, stencilBits;
};

TEST_F(WglTest, TheChosenFormatGrantsAtLeastWhatWasAskedAndIsNotGeneric)
{
    // Even the row that asks for 16 colour bits is expected to get 8 bits per channel in a 32-bit
    // pixel, because colour is checked below against fixed values and not against the row.
    const GrantRow rows[] = {{32, 0, 0}, {32, 24, 8}, {32, 16, 0}, {24, 24, 0}, {32, 0, 8}, {16, 16, 0}};
    for (const GrantRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.colorBits << "/" << row.depthBits << "/" << row.stencilBits);
        PIXELFORMATDESCRIPTOR request = Request(row.colorBits, row.depthBits, row.stencilBits);
        const int format = ChoosePixelFormat(dc, &request);
        ASSERT_GT(format, 0);
        PIXELFORMATDESCRIPTOR pfd = Describe(format);
        EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
        EXPECT_FALSE(pfd.dwFlags & PFD_GENERIC_FORMAT);
        // Depth and stencil are minimums: a request for 16 depth bits may be granted 24.
        EXPECT_GE(pfd.cDepthBits, row.depthBits);
        EXPECT_GE(pfd.cStencilBits, row.stencilBits);
        // None of the rows asks for accumulation, and a format that has it would be one of Mesa's
        // slow configs.
        EXPECT_EQ(pfd.cAccumBits, 0);
        // Bits per pixel of the screen, as a Win32 desktop of 32 bits reports.
        EXPECT_EQ(pfd.cColorBits, 32);
        EXPECT_EQ(pfd.cRedBits, 8);
        EXPECT_EQ(pfd.cGreenBits, 8);
        EXPECT_EQ(pfd.cBlueBits, 8);
        EXPECT_EQ(ChoosePixelFormat(dc, &request), format) << "the same request, the same format";
    }
    // The program asks for no depth buffer by default and gets none.
    PIXELFORMATDESCRIPTOR plain = Request(32, 0, 0);
    EXPECT_EQ(Describe(ChoosePixelFormat(dc, &plain)).cDepthBits, 0);
}

TEST_F(WglTest, AContextOnTheWindowRunsOpenGl11AndSwaps)
{
    PIXELFORMATDESCRIPTOR pfd = Request(32, 24, 8);
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0);
    // Overwrites the request with the format actually granted, so the comparisons below use the
    // real sizes and shifts, not those asked for.
    ASSERT_GT(DescribePixelFormat(dc, format, sizeof pfd, &pfd), 0);
    EXPECT_EQ(wglCreateContext(dc), nullptr) << "no pixel format set yet";
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));

    // The window's X visual shows the format's pixels.
    Display* display = X11Connection();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window->backend->xid, &attributes));
    EXPECT_EQ(X11DrawableOf(*FindDc(dc)), window->backend->xid);
    EXPECT_EQ(X11BitsPerPixel(display, attributes.depth), pfd.cColorBits);
    // Each colour mask is one run of set bits: the number of bits is the channel's size and the
    // count of zeros below them its shift. A red mask of 0xff0000 gives 8 and 16.
    const Visual& visual = *attributes.visual;
    EXPECT_EQ(__builtin_popcountl(visual.red_mask), pfd.cRedBits);
    EXPECT_EQ(__builtin_ctzl(visual.red_mask), pfd.cRedShift);
    EXPECT_EQ(__builtin_popcountl(visual.green_mask), pfd.cGreenBits);
    EXPECT_EQ(__builtin_ctzl(visual.green_mask), pfd.cGreenShift);
    EXPECT_EQ(__builtin_popcountl(visual.blue_mask), pfd.cBlueBits);
    EXPECT_EQ(__builtin_ctzl(visual.blue_mask), pfd.cBlueShift);

    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    // GL calls need a current context; without one the version string would not be available.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::strlen(version), 0u);
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(depthBits, pfd.cDepthBits);
    EXPECT_EQ(stencilBits, pfd.cStencilBits);

    // Immediate mode, as the program draws.
    glViewport(0, 0, 320, 240);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 0, 0);
    // With the matrices still at identity, the corners from -1 to 1 cover the whole viewport, so
    // any pixel inside it has to be red.
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glFinish();
    unsigned char pixel[4] = {};
    // Reads the centre of the 320 by 240 window. It has to come before SwapBuffers, after which
    // the back buffer's contents are undefined.
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(SwapBuffers(dc));
    // A paint's device context is the window's, with its pixel format.
    PAINTSTRUCT paint;
    ASSERT_NE(BeginPaint(window, &paint), nullptr);
    EXPECT_TRUE(SwapBuffers(paint.hdc));
    EXPECT_TRUE(wglMakeCurrent(paint.hdc, context));
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_FALSE(SwapBuffers(paint.hdc)) << "given back by EndPaint";

    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    // Asks GLX itself, so that the release is seen to have reached it and not only the layer's own
    // records.
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_FALSE(wglDeleteContext(context));
}

TEST_F(WglTest, AWindowTakesOnePixelFormatThatEveryDcSees)
{
    const int count = DescribePixelFormat(dc, 1, 0, nullptr);
    // The test needs a second format to be refused.
    ASSERT_GT(count, 1);
    PIXELFORMATDESCRIPTOR pfd = Request(32, 0, 0);
    const int format = ChoosePixelFormat(dc, &pfd);
    // Picks a valid number other than the chosen one, so the refusal below is due to the
    // difference and not to the range.
    const int other = format == 1 ? 2 : 1;
    // Both refusals come while the window has no format, and must leave it without one for the
    // next call to succeed.
    EXPECT_FALSE(SetPixelFormat(dc, 0, &pfd));
    EXPECT_FALSE(SetPixelFormat(dc, count + 1, &pfd));
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd)) << "the same format again";
    EXPECT_FALSE(SetPixelFormat(dc, other, &pfd)) << "a second, different format";

    HDC second = GetDC(window);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, dc);
    // The format belongs to the window, so a DC made after it was set has it from the start.
    EXPECT_EQ(FindDc(second)->pixelFormat, format);
    EXPECT_EQ(X11DrawableOf(*FindDc(second)), window->backend->xid);
    EXPECT_FALSE(SetPixelFormat(second, other, &pfd));
    HGLRC context = wglCreateContext(second);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(wglMakeCurrent(dc, context)) << "a context fits every DC of the window";
    // Deleting a context that is current also releases it, as the next line confirms through GLX.
    EXPECT_TRUE(wglDeleteContext(context)) << "deleting the current context";
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_EQ(ReleaseDC(window, second), 1);
    EXPECT_EQ(ReleaseDC(window, second), 0) << "released twice";
}

// Moves one context through DCs that do not fit it, first one without a format and then one with
// another format, and checks at the end that the refusals did it no harm.
TEST_F(WglTest, AContextNeedsADcOfItsOwnFormat)
{
    PIXELFORMATDESCRIPTOR pfd = Request(32, 0, 0);
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);

    HWND otherWindow = NewTestWindow(64, 64);
    HDC otherDc = GetDC(otherWindow);
    EXPECT_FALSE(wglMakeCurrent(otherDc, context)) << "no pixel format on that window";
    PIXELFORMATDESCRIPTOR deep = Request(32, 24, 8);
    const int deepFormat = ChoosePixelFormat(otherDc, &deep);
    // The two requests must lead to different formats, or the refusal below would prove nothing. A
    // request for no depth and one for 24 bits are far enough apart.
    ASSERT_NE(deepFormat, format);
    ASSERT_TRUE(SetPixelFormat(otherDc, deepFormat, &deep));
    EXPECT_FALSE(wglMakeCurrent(otherDc, context)) << "a different pixel format";
    // A null DC releases the current context only when the context is null too; paired with a real
    // context it is an error.
    EXPECT_FALSE(wglMakeCurrent(nullptr, context));
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    // The refused release must leave the DC alive, because the next line releases it with the
    // right window and expects success.
    EXPECT_EQ(ReleaseDC(window, otherDc), 0) << "a DC of another window";
    EXPECT_EQ(ReleaseDC(otherWindow, otherDc), 1);
    DestroyWindow(otherWindow);
    EXPECT_TRUE(wglDeleteContext(context));
}

TEST_F(WglTest, ADestroyedWindowsDcNoLongerSwaps)
{
    HGLRC context = CurrentContext();
    ASSERT_NE(context, nullptr);
    // The context is still current on the window at this point. It outlives the window and can be
    // released and deleted afterwards.
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(SwapBuffers(dc));
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
}

// Another client destroys the window under a current context. Until the
// layer hears of it, frames are still drawn and swapped, and the server's
// errors for them are expected, those for GL's own requests too, which no
// bracket of ours surrounds (the test build stops on an error it does not
// expect); once it has heard, the DC swaps no more, and the context is let
// go.
TEST_F(WglTest, AWindowDestroyedByAnotherClientIsNoFault)
{
    HGLRC context = CurrentContext();
    ASSERT_NE(context, nullptr);

    // A second connection is a separate client to the server, so the layer gets no notice through
    // its own calls.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, window->backend->xid);
    // Closing the connection also sends the destroy request that is still in its buffer.
    XCloseDisplay(other);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    EXPECT_TRUE(SwapBuffers(dc)) << "not heard of yet";
    // Waits until the server has handled everything sent so far, so that the notice of the
    // destroyed window is ready for the loop below.
    XSync(X11Connection(), False);

    MSG msg;
    // The layer learns of the loss by pumping messages. The loop ends when the queue is empty, and
    // only then is the swap expected to fail.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_FALSE(SwapBuffers(dc));
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
}

TEST_F(WglTest, ReleasedAndUnknownHandlesAreRefused)
{
    HDC released = GetDC(window);
    ASSERT_EQ(ReleaseDC(window, released), 1);
    PIXELFORMATDESCRIPTOR pfd = Request(32, 0, 0);
    EXPECT_EQ(ChoosePixelFormat(released, &pfd), 0);
    EXPECT_EQ(ChoosePixelFormat(dc, nullptr), 0);
    EXPECT_FALSE(SetPixelFormat(nullptr, 1, &pfd));
    EXPECT_FALSE(SwapBuffers(dc)) << "no pixel format yet";
    EXPECT_FALSE(SwapBuffers(nullptr));
    EXPECT_EQ(wglCreateContext(nullptr), nullptr);
    EXPECT_FALSE(wglDeleteContext(nullptr));
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr)) << "nothing current is no error";
    // A valid address of the right type that the layer never gave out: GetDC has to recognise its
    // own windows and not accept whatever a pointer leads to.
    HWND__ notAWindow = {};
    EXPECT_EQ(GetDC(&notAWindow), nullptr);

    // The screen's DC describes formats but takes none.
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    // The released DC failed with this same request above, so the descriptor was not the cause
    // there.
    EXPECT_GT(ChoosePixelFormat(screen, &pfd), 0);
    EXPECT_FALSE(SetPixelFormat(screen, 1, &pfd));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// A paint makes and releases a DC each time, and the allocator hands a
// freed record's memory to the next one of its size: a handle that is the
// record's address comes back to life as the next DC or context. Released
// handles stay refused however many come after them.
TEST_F(WglTest, ReleasedHandlesStayRefusedWhenNewOnesAreMade)
{
    PIXELFORMATDESCRIPTOR pfd = Request(32, 0, 0);
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    std::vector<HDC> releasedDcs;
    std::vector<HGLRC> deletedContexts;
    // Each round compares its new handles with those of all rounds before it, so a number that
    // returns late is caught as well as one reused at once.
    for (int round = 0; round < 20; ++round) {
        HDC painted = GetDC(window);
        ASSERT_NE(painted, nullptr);
        HGLRC context = wglCreateContext(painted);
        ASSERT_NE(context, nullptr);
        for (HDC released : releasedDcs)
            ASSERT_NE(painted, released) << "a released DC's handle given out again, round " << round;
        for (HGLRC deleted : deletedContexts)
            ASSERT_NE(context, deleted) << "a deleted context's handle given out again, round " << round;
        EXPECT_TRUE(wglMakeCurrent(painted, context));
        EXPECT_TRUE(SwapBuffers(painted));
        // The context is released before it is deleted, and the DC goes last, as a paint would
        // end.
        EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
        ASSERT_TRUE(wglDeleteContext(context));
        ASSERT_EQ(ReleaseDC(window, painted), 1);
        releasedDcs.push_back(painted);
        deletedContexts.push_back(context);
    }
    // A live DC and context of the same sizes as the released ones.
    HDC live = GetDC(window);
    HGLRC liveContext = wglCreateContext(live);
    ASSERT_NE(liveContext, nullptr);
    for (HDC released : releasedDcs) {
        EXPECT_FALSE(SwapBuffers(released));
        EXPECT_EQ(ChoosePixelFormat(released, &pfd), 0);
        EXPECT_FALSE(SetPixelFormat(released, 1, &pfd));
        EXPECT_EQ(wglCreateContext(released), nullptr);
        EXPECT_FALSE(wglMakeCurrent(released, liveContext));
        EXPECT_EQ(ReleaseDC(window, released), 0);
    }
    // The live DC has the window's format, so it would accept a context of that format; what is
    // refused is the deleted handle.
    for (HGLRC deleted : deletedContexts) {
        EXPECT_FALSE(wglMakeCurrent(live, deleted));
        EXPECT_FALSE(wglDeleteContext(deleted));
    }
    EXPECT_TRUE(wglMakeCurrent(live, liveContext)) << "the live ones still work";
    EXPECT_TRUE(SwapBuffers(live));
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(liveContext));
    EXPECT_EQ(ReleaseDC(window, live), 1);
}

// The variable is changed between calls and takes effect at once, so it is consulted at each call
// and not just at startup. Each value names the one call that is to fail.
TEST_F(WglTest, EachInjectedFaultFailsItsCall)
{
    PIXELFORMATDESCRIPTOR pfd = Request(32, 0, 0);
    // Chosen before any fault is set, because the later steps need a real format number.
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0);

    setenv("TEXFILTER_FAULT", "GetDC", 1);
    EXPECT_EQ(GetDC(window), nullptr);
    setenv("TEXFILTER_FAULT", "ChoosePixelFormat", 1);
    EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 0);
    setenv("TEXFILTER_FAULT", "DescribePixelFormat", 1);
    EXPECT_EQ(DescribePixelFormat(dc, format, sizeof pfd, &pfd), 0);
    setenv("TEXFILTER_FAULT", "SetPixelFormat", 1);
    // The injected failure must leave the window without a format; the same call succeeds as soon
    // as the fault is cleared.
    EXPECT_FALSE(SetPixelFormat(dc, format, &pfd));
    unsetenv("TEXFILTER_FAULT");
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    setenv("TEXFILTER_FAULT", "wglCreateContext", 1);
    EXPECT_EQ(wglCreateContext(dc), nullptr);
    unsetenv("TEXFILTER_FAULT");
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    setenv("TEXFILTER_FAULT", "wglMakeCurrent", 1);
    EXPECT_FALSE(wglMakeCurrent(dc, context));
    // The fault is still set here. It stops a context from being made current, but not the release
    // or the deletion that follow.
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr)) << "releasing still works";
    EXPECT_TRUE(wglDeleteContext(context));

    // These two values make no call fail; they change the flags a format is described with.
    // Generic alone stands for the system's software drawing, and both flags together for a
    // generic format with acceleration.
    setenv("TEXFILTER_FAULT", "generic", 1);
    EXPECT_EQ(Describe(format).dwFlags & (PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED), DWORD(PFD_GENERIC_FORMAT));
    setenv("TEXFILTER_FAULT", "generic-accelerated", 1);
    EXPECT_EQ(Describe(format).dwFlags & (PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED),
              DWORD(PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED));
    unsetenv("TEXFILTER_FAULT");
    // With the fault cleared the same format has neither flag, so the flags above came from the
    // variable and were not kept.
    EXPECT_EQ(Describe(format).dwFlags & (PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED), 0u);
}

}  // namespace
