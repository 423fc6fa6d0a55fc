// reference [--keys "KEY[*N] ..."] [--save DIR]: how far each filter is from
// what a perfect filter would show, for one view of the program.
//
// Run it where the program runs: main.ini and texture.bmp in the current
// directory, and a display. The scene is set up by the program's own code
// (configuration, projection, fixed state, the four filter variants), the
// keys go through the program's own key handler from the starting view, and
// the program's DrawFrame draws it offscreen at the window's size: once per
// filter, and 16 x 16 times with the picture's full-size level sampled at
// the nearest texel, each time moved by a sixteenth of a pixel. The average
// of those is the reference: every pixel the mean of 256 evenly spread
// samples of the picture under it.
//
// For each filter it prints the mean absolute difference from the reference
// per channel (0 to 255) over the pixels that lie wholly inside a quad, and
// the share of those pixels with any channel more than 32 off; for both
// quads together and for each. The quads stay in their own halves of the
// window at every angle, so the left half is the left quad's. With --save it
// writes DIR/reference.png and DIR/FILTER.png, that filter on both quads.
// Where the driver has no anisotropic filtering, the program's notice comes
// up first and waits to be closed, and three filters are measured.
#include "app/shell.h"
#include "tools/filter_names.h"
#include "tools/key_list.h"
#include "platform/dib/dib.h"
#include "tools/png_file.h"
#include "scene/gl_tokens.h"
#include "scene/scene.h"
#include "video/video.h"

#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const int samplesPerSide = 16;
static const int samplesPerPixel = samplesPerSide * samplesPerSide;
static const int farOff = 32;

static const struct {
    const char* name;
    WPARAM key;
} keyNames[] = {
    {"Left", VK_LEFT}, {"Up", VK_UP}, {"Right", VK_RIGHT}, {"Down", VK_DOWN},
    {"1", '1'},        {"2", '2'},    {"KP_Add", VK_ADD},  {"KP_Subtract", VK_SUBTRACT},
};

static int KeyCodes(const char* text, std::vector<WPARAM>* keys)
{
    std::vector<std::string> presses;
    if (!ParseKeyList(text, &presses))
        return 0;
    for (const std::string& name : presses) {
        WPARAM key = 0;
        for (const auto& k : keyNames) {
            if (name == k.name)
                key = k.key;
        }
        if (!key)
            return 0;
        keys->push_back(key);
    }
    return 1;
}

// What DrawFrame draws goes to this framebuffer, RGBA so that the alpha
// tells a quad (1) from the cleared background (0.5). It has a depth buffer
// when the window has one, so that the driver draws as it draws there.
static GLuint targetFramebuffer;
static GLuint targetColour;
static GLuint targetDepth;

static GLenum DepthFormat(int depthBits, int stencilBits)
{
    if (stencilBits > 0)
        return GL_DEPTH24_STENCIL8;
    if (depthBits > 24)
        return GL_DEPTH_COMPONENT32;
    return depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
}

static int MakeTarget(int width, int height)
{
    glGenFramebuffers(1, &targetFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    glGenRenderbuffers(1, &targetColour);
    glBindRenderbuffer(GL_RENDERBUFFER, targetColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColour);
    if (VideoConfig.zbuff > 0 || VideoConfig.stencil > 0) {
        GLenum format = DepthFormat(VideoConfig.zbuff, VideoConfig.stencil);
        glGenRenderbuffers(1, &targetDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, targetDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        GLenum attachment = format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, targetDepth);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

static void FreeTarget()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &targetColour);
    if (targetDepth)
        glDeleteRenderbuffers(1, &targetDepth);
    glDeleteFramebuffers(1, &targetFramebuffer);
}

// The program's projection, and the frames are drawn with it turned upside
// down: Mesa draws a window's buffer top row first, as the window system
// keeps it, and takes the derivatives that choose the mipmap levels on 2 x 2
// blocks of pixels in that order, so a frame drawn offscreen the same way up
// has the window's pixels to the last bit. The reference's sample offsets
// go ahead of both, in clip space.
static GLdouble programProjection[16];

static void SetProjection(double dx, double dy)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslated(dx, dy, 0.0);
    glScaled(1.0, -1.0, 1.0);
    glMultMatrixd(programProjection);
    glMatrixMode(GL_MODELVIEW);
}

// One frame of the current view with this filter on both quads, RGBA rows
// top row first.
static std::vector<unsigned char> DrawView(FilterMode mode)
{
    ViewState.leftMode = mode;
    ViewState.rightMode = mode;
    DrawFrame();
    std::vector<unsigned char> rgba(static_cast<size_t>(VideoConfig.width) * VideoConfig.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, VideoConfig.width, VideoConfig.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

struct Reference {
    std::vector<unsigned> sums;      // per pixel and channel, of 256 samples
    std::vector<unsigned> coverage;  // samples per pixel that hit a quad
};

// The samples sit at the centres of a 16 x 16 grid over each pixel: moving
// the picture by (0.5 - (i + 0.5) / 16) pixels brings sample i to the
// pixel's centre, where the rasterizer samples.
static Reference DrawReference()
{
    const size_t pixels = static_cast<size_t>(VideoConfig.width) * VideoConfig.height;
    Reference reference;
    reference.sums.assign(pixels * 3, 0);
    reference.coverage.assign(pixels, 0);
    for (int j = 0; j < samplesPerSide; ++j) {
        for (int i = 0; i < samplesPerSide; ++i) {
            SetProjection((0.5 - (i + 0.5) / samplesPerSide) * 2.0 / VideoConfig.width,
                          (0.5 - (j + 0.5) / samplesPerSide) * 2.0 / VideoConfig.height);
            std::vector<unsigned char> rgba = DrawView(0);
            for (size_t p = 0; p < pixels; ++p) {
                if (rgba[p * 4 + 3] != 255)
                    continue;
                ++reference.coverage[p];
                for (int c = 0; c < 3; ++c)
                    reference.sums[p * 3 + c] += rgba[p * 4 + c];
            }
        }
    }
    // The filters' frames after it: the same way up, unmoved.
    SetProjection(0.0, 0.0);
    return reference;
}

struct Error {
    long pixels = 0;
    double absoluteSum = 0.0;  // over pixels and channels
    long farOffPixels = 0;
};

enum Quads { bothQuads, leftQuad, rightQuad };

static Error Measure(const Reference& reference, const std::vector<unsigned char>& rgba, Quads quads)
{
    Error error;
    for (int y = 0; y < VideoConfig.height; ++y) {
        for (int x = 0; x < VideoConfig.width; ++x) {
            bool left = 2 * x + 1 < VideoConfig.width;
            if ((quads == leftQuad && !left) || (quads == rightQuad && left))
                continue;
            size_t p = static_cast<size_t>(y) * VideoConfig.width + x;
            if (reference.coverage[p] != samplesPerPixel)
                continue;
            bool far = false;
            for (int c = 0; c < 3; ++c) {
                double ideal = static_cast<double>(reference.sums[p * 3 + c]) / samplesPerPixel;
                double off = std::abs(rgba[p * 4 + c] - ideal);
                error.absoluteSum += off;
                far = far || off > farOff;
            }
            ++error.pixels;
            error.farOffPixels += far;
        }
    }
    return error;
}

static void PrintError(FilterMode mode, const char* quads, const Error& error)
{
    double mean = error.pixels ? error.absoluteSum / (3.0 * error.pixels) : 0.0;
    double share = error.pixels ? static_cast<double>(error.farOffPixels) / error.pixels : 0.0;
    std::printf("%s %s %ld %.2f %.4f\n", FilterName(mode), quads, error.pixels, mean, share);
}

static RgbPicture PictureOf(const std::vector<unsigned char>& rgba)
{
    RgbPicture picture = BlankPicture(VideoConfig.width, VideoConfig.height);
    for (size_t p = 0; p < rgba.size() / 4; ++p)
        std::memcpy(&picture.rgb[p * 3], &rgba[p * 4], 3);
    return picture;
}

static RgbPicture ReferencePicture(const Reference& reference)
{
    std::vector<unsigned char> rgba(reference.coverage.size() * 4);
    for (size_t p = 0; p < reference.coverage.size(); ++p) {
        for (int c = 0; c < 3; ++c)
            rgba[p * 4 + c] =
                static_cast<unsigned char>((reference.sums[p * 3 + c] + samplesPerPixel / 2) / samplesPerPixel);
    }
    return PictureOf(rgba);
}

static int Save(const std::string& path, const RgbPicture& picture)
{
    if (WritePng(path, picture))
        return 1;
    std::fprintf(stderr, "reference: cannot write %s\n", path.c_str());
    return 0;
}

static int Usage()
{
    std::fprintf(stderr, "usage: reference [--keys \"KEY[*COUNT] ...\"] [--save DIR]\n"
                         "keys: Left Up Right Down KP_Add KP_Subtract 1 2\n");
    return 2;
}

// The loader would show its error in a box that nobody may be there to
// close; a picture it refuses is reported here instead.
static int PictureLoads()
{
    RgbImage* image = nullptr;
    DibStatus status = DibReadFile("texture.bmp", &image);
    if (status != DIB_OK) {
        std::string text = DibStatusText(status, "texture.bmp");
        std::fprintf(stderr, "reference: %s%s", text.c_str(), text.back() == '\n' ? "" : "\n");
        return 0;
    }
    std::free(image->pixels);
    std::free(image);
    return 1;
}

static int Run(const std::vector<WPARAM>& keys, const char* saveDir)
{
    ReadVideoConfig();
    if (!PictureLoads())
        return 1;
    // Offscreen drawing needs no fullscreen mode, whatever main.ini asks.
    if (!CreateMainWindow(VideoConfig.width, VideoConfig.height, 0)) {
        std::fprintf(stderr, "reference: no window and OpenGL context of %dx%d\n", VideoConfig.width,
                     VideoConfig.height);
        return 1;
    }
    AppPreInit();
    // The reference is drawn from variant 0, the full-size level alone,
    // which a driver refuses for a picture beyond its largest texture.
    GLint fullWidth = 0;
    glBindTexture(GL_TEXTURE_2D, TextureTable[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &fullWidth);
    if (fullWidth == 0) {
        std::fprintf(stderr, "reference: the driver has refused the full-size picture\n");
        return 1;
    }
    if (!MakeTarget(VideoConfig.width, VideoConfig.height)) {
        std::fprintf(stderr, "reference: the driver cannot draw offscreen at %dx%d\n", VideoConfig.width,
                     VideoConfig.height);
        return 1;
    }
    for (WPARAM key : keys)
        AppKeyDown(key);
    glGetDoublev(GL_PROJECTION_MATRIX, programProjection);

    std::printf("# view angleX %d angleY %d distance %.9g size %dx%d\n", ViewState.angleX, ViewState.angleY,
                static_cast<double>(ViewState.distance), VideoConfig.width, VideoConfig.height);
    std::printf("# filter quads pixels mean-error over-%d\n", farOff);
    Reference reference = DrawReference();
    int saved = !saveDir || Save(std::string(saveDir) + "/reference.png", ReferencePicture(reference));
    for (FilterMode mode = 0; mode <= highestFilterMode; ++mode) {
        std::vector<unsigned char> rgba = DrawView(mode);
        PrintError(mode, "both", Measure(reference, rgba, bothQuads));
        PrintError(mode, "left", Measure(reference, rgba, leftQuad));
        PrintError(mode, "right", Measure(reference, rgba, rightQuad));
        if (saveDir && saved)
            saved = Save(std::string(saveDir) + "/" + FilterName(mode) + ".png", PictureOf(rgba));
    }
    FreeTarget();
    return saved ? 0 : 1;
}

int main(int argc, char** argv)
{
    std::vector<WPARAM> keys;
    const char* saveDir = nullptr;
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "--keys") == 0 && n + 1 < argc) {
            if (!KeyCodes(argv[++n], &keys))
                return Usage();
        } else if (std::strcmp(argv[n], "--save") == 0 && n + 1 < argc) {
            saveDir = argv[++n];
        } else {
            return Usage();
        }
    }
    int result = Run(keys, saveDir);
    Shutdown();
    return result;
}
