// reference [--keys "KEY[*N] ..."]... [--save DIR] [--density N] [--threads N]:
// how far each filter is from two ideal references, for views of the
// program.
//
// Run it where the program runs: main.ini and texture.bmp in the current
// directory, and a display, whose driver draws the filters. The scene is set
// up by the program's own code (configuration, projection, fixed state, the
// four filter variants); each --keys is one view, its keys handed to the
// program's own key handler from the starting view (no --keys: the first
// frame), and the program's DrawFrame draws it offscreen at the window's
// size, once per filter. The references are computed on the processor from
// the picture and the view's matrices (tools/ideal.h): the box, exact, and
// the Lanczos kernel, whose own error against four times its samples is
// printed; where it is not under 0.25 the density is doubled until it is.
// No reference pixel comes from the driver.
//
// For each filter it prints the mean absolute difference per channel (0 to
// 255) from each reference over the pixels that lie wholly inside a quad,
// and the share of those pixels with any channel more than 32 off; for both
// quads together and for each (tools/reference_report.h). With --save (one
// view only) it writes DIR/reference-box.png and DIR/reference-lanczos.png,
// the unrounded values of their measured pixels as .pfm, and
// DIR/FILTER.png, that filter on both quads. Where the driver has no anisotropic filtering, the program's
// notice comes up first and waits to be closed, and three filters are
// measured.
#include "app/shell.h"
#include "platform/dib/dib.h"
#include "scene/gl_tokens.h"
#include "scene/scene.h"
#include "tools/filter_names.h"
#include "tools/float_picture.h"
#include "tools/ideal.h"
#include "tools/key_list.h"
#include "tools/png_file.h"
#include "tools/reference_report.h"
#include "tools/score.h"
#include "tools/workers.h"
#include "video/video.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

static const int mostDensity = 16;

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

// The program's projection as its set-up asks GLU for it: the references
// are computed with this, and the filters are drawn with it (read back from
// the driver, where the program put it) turned upside down: Mesa draws a
// window's buffer top row first, as the window system keeps it, and takes
// the derivatives that choose the mipmap levels on 2 x 2 blocks of pixels in
// that order, so a frame drawn offscreen the same way up has the window's
// pixels to the last bit.
static double programProjection[16];

static int TakeProjection()
{
    double aspect = VideoConfig.height != 0 ? static_cast<double>(VideoConfig.width) / VideoConfig.height : 1.0;
    PerspectiveMatrix(45.0, aspect, 0.1f, 100.0, programProjection);
    GLdouble drawn[16];
    glGetDoublev(GL_PROJECTION_MATRIX, drawn);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScaled(1.0, -1.0, 1.0);
    glMultMatrixd(drawn);
    glMatrixMode(GL_MODELVIEW);
    for (int n = 0; n < 16; ++n) {
        if (std::abs(drawn[n] - programProjection[n]) > 1e-6 * (1.0 + std::abs(programProjection[n])))
            return 0;
    }
    return 1;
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

static RgbPicture PictureOf(const std::vector<unsigned char>& rgba)
{
    RgbPicture picture = BlankPicture(VideoConfig.width, VideoConfig.height);
    for (size_t p = 0; p < rgba.size() / 4; ++p)
        std::memcpy(&picture.rgb[p * 3], &rgba[p * 4], 3);
    return picture;
}

// A reference in bytes: where the Lanczos reference measures nothing (the
// pixels only partly covered, the background) it shows the box's.
static RgbPicture ReferencePicture(const IdealView& view, const std::vector<float>& values)
{
    RgbPicture picture = BlankPicture(view.width, view.height);
    for (size_t p = 0; p < view.quadOf.size(); ++p) {
        const std::vector<float>& from = view.quadOf[p] >= 0 ? values : view.box;
        for (int c = 0; c < 3; ++c)
            picture.rgb[p * 3 + c] = static_cast<unsigned char>(std::lround(std::clamp(from[p * 3 + c], 0.0f, 255.0f)));
    }
    return picture;
}

static int SavePng(const std::string& path, const RgbPicture& picture)
{
    if (WritePng(path, picture))
        return 1;
    std::fprintf(stderr, "reference: cannot write %s\n", path.c_str());
    return 0;
}

// The unrounded values of the measured pixels; the others are not numbers.
static int SaveFloats(const std::string& path, const IdealView& view, const std::vector<float>& values)
{
    FloatPicture picture;
    picture.width = view.width;
    picture.height = view.height;
    picture.rgb = values;
    for (size_t p = 0; p < view.quadOf.size(); ++p) {
        if (view.quadOf[p] < 0)
            std::fill_n(&picture.rgb[p * 3], 3, std::numeric_limits<float>::quiet_NaN());
    }
    if (WriteFloatPicture(path, picture))
        return 1;
    std::fprintf(stderr, "reference: cannot write %s\n", path.c_str());
    return 0;
}

static int Usage()
{
    std::fprintf(stderr, "usage: reference [--keys \"KEY[*COUNT] ...\"]... [--save DIR] [--density N] [--threads N]\n"
                         "keys: Left Up Right Down KP_Add KP_Subtract 1 2; --save takes one view\n");
    return 2;
}

// The loader would show its error in a box that nobody may be there to
// close; a picture it refuses is reported here instead.
static RgbImage* LoadPicture()
{
    RgbImage* image = nullptr;
    DibStatus status = DibReadFile("texture.bmp", &image);
    if (status != DIB_OK) {
        std::string text = DibStatusText(status, "texture.bmp");
        std::fprintf(stderr, "reference: %s%s", text.c_str(), text.back() == '\n' ? "" : "\n");
        return nullptr;
    }
    return image;
}

struct Options {
    std::vector<std::vector<WPARAM>> views;
    const char* saveDir = nullptr;
    int density = 1;
    int threads = 1;
    Workers* workers = nullptr;
};

// The references of the current view, at the lowest density from the
// asked one up whose own error is under the bound.
static int ComputeReferences(const RgbImage& image, const Options& options, IdealView* view)
{
    Texels texels;
    texels.width = image.width;
    texels.height = image.height;
    texels.rgb = image.pixels;
    QuadOnScreen quads[2];
    const float centres[2] = {-1.1f, 1.1f};
    for (int q = 0; q < 2; ++q) {
        double modelView[16];
        QuadModelView(centres[q], ViewState.distance, ViewState.angleX, ViewState.angleY, modelView);
        quads[q] =
            QuadMap(programProjection, modelView, image.width, image.height, VideoConfig.width, VideoConfig.height);
    }
    for (int density = options.density; density <= mostDensity; density *= 2) {
        *view = ComputeIdeal(texels, quads, VideoConfig.width, VideoConfig.height, density, *options.workers);
        if (MeanDifference(*view, view->lanczos, view->lanczosDenser) < kOwnErrorBound)
            return 1;
    }
    std::fprintf(stderr, "reference: the Lanczos reference is still %.3f off at density %d\n",
                 MeanDifference(*view, view->lanczos, view->lanczosDenser), mostDensity);
    return 0;
}

// Every measured pixel must be one that the driver drew a quad on: the
// references and the frames then show the same quads.
static int CoversQuads(const IdealView& view, const std::vector<unsigned char>& rgba)
{
    for (size_t p = 0; p < view.quadOf.size(); ++p) {
        if (view.quadOf[p] >= 0 && rgba[p * 4 + 3] != 255) {
            std::fprintf(stderr, "reference: the driver drew no quad at (%d, %d), which the %s quad covers\n",
                         static_cast<int>(p % view.width), static_cast<int>(p / view.width),
                         view.quadOf[p] == 0 ? "left" : "right");
            return 0;
        }
    }
    return 1;
}

static std::string GlString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "?";
}

static int MeasureView(const RgbImage& image, const Options& options)
{
    IdealView view;
    if (!ComputeReferences(image, options, &view))
        return 0;
    ReferenceReport report;
    report.angleX = ViewState.angleX;
    report.angleY = ViewState.angleY;
    report.distance = ViewState.distance;
    report.width = VideoConfig.width;
    report.height = VideoConfig.height;
    report.renderer = GlString(GL_RENDERER) + "; OpenGL " + GlString(GL_VERSION);
    report.fewestTexels = view.fewestTexels;
    report.mostTexels = view.mostTexels;
    report.density = view.density;
    report.ownError = MeanDifference(view, view.lanczos, view.lanczosDenser);
    report.digest = IdealDigest(view);
    std::string dir = options.saveDir ? std::string(options.saveDir) + "/" : "";
    int saved = !options.saveDir || (SavePng(dir + "reference-box.png", ReferencePicture(view, view.box)) &&
                                     SavePng(dir + "reference-lanczos.png", ReferencePicture(view, view.lanczos)) &&
                                     SaveFloats(dir + "reference-box.pfm", view, view.box) &&
                                     SaveFloats(dir + "reference-lanczos.pfm", view, view.lanczos));
    for (FilterMode mode = 0; mode <= highestFilterMode; ++mode) {
        std::vector<unsigned char> rgba = DrawView(mode);
        if (!CoversQuads(view, rgba))
            return 0;
        const struct {
            const char* name;
            int quad;
        } parts[] = {{"both", -1}, {"left", 0}, {"right", 1}};
        for (const auto& part : parts) {
            Score box = ScoreFrame(view, view.box, rgba.data(), part.quad);
            Score lanczos = ScoreFrame(view, view.lanczos, rgba.data(), part.quad);
            FilterError error;
            error.filter = FilterName(mode);
            error.quads = part.name;
            error.pixels = box.pixels;
            error.box = {box.meanError, box.farOffShare};
            error.lanczos = {lanczos.meanError, lanczos.farOffShare};
            report.errors.push_back(error);
        }
        if (options.saveDir && saved)
            saved = SavePng(dir + FilterName(mode) + ".png", PictureOf(rgba));
    }
    PrintReport(stdout, report);
    std::fflush(stdout);
    return saved;
}

static int Run(const Options& options)
{
    ReadVideoConfig();
    RgbImage* image = LoadPicture();
    if (!image)
        return 1;
    int result = 1;
    // Offscreen drawing needs no fullscreen mode, whatever main.ini asks.
    if (!CreateMainWindow(VideoConfig.width, VideoConfig.height, 0)) {
        std::fprintf(stderr, "reference: no window and OpenGL context of %dx%d\n", VideoConfig.width,
                     VideoConfig.height);
    } else {
        AppPreInit();
        // The references are of the picture as variant 0 shows it, at its
        // full size, which a driver refuses beyond its largest texture.
        GLint fullWidth = 0;
        glBindTexture(GL_TEXTURE_2D, TextureTable[0]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &fullWidth);
        if (fullWidth == 0) {
            std::fprintf(stderr, "reference: the driver has refused the full-size picture\n");
        } else if (!MakeTarget(VideoConfig.width, VideoConfig.height)) {
            std::fprintf(stderr, "reference: the driver cannot draw offscreen at %dx%d\n", VideoConfig.width,
                         VideoConfig.height);
        } else if (!TakeProjection()) {
            std::fprintf(stderr, "reference: the program's projection is not gluPerspective(45, width / height, "
                                 "0.1, 100)\n");
        } else {
            const ViewSettings start = ViewState;
            result = 0;
            for (const std::vector<WPARAM>& keys : options.views) {
                ViewState = start;
                for (WPARAM key : keys)
                    AppKeyDown(key);
                if (!MeasureView(*image, options)) {
                    result = 1;
                    break;
                }
            }
            FreeTarget();
        }
    }
    std::free(image->pixels);
    std::free(image);
    return result;
}

static int Count(const char* text, int most, int* count)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 1 || value > most)
        return 0;
    *count = static_cast<int>(value);
    return 1;
}

int main(int argc, char** argv)
{
    Options options;
    options.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (int n = 1; n < argc; ++n) {
        bool value = n + 1 < argc;
        if (std::strcmp(argv[n], "--keys") == 0 && value) {
            options.views.emplace_back();
            if (!KeyCodes(argv[++n], &options.views.back()))
                return Usage();
        } else if (std::strcmp(argv[n], "--save") == 0 && value) {
            options.saveDir = argv[++n];
        } else if (std::strcmp(argv[n], "--density") == 0 && value) {
            if (!Count(argv[++n], mostDensity, &options.density))
                return Usage();
        } else if (std::strcmp(argv[n], "--threads") == 0 && value) {
            if (!Count(argv[++n], 256, &options.threads))
                return Usage();
        } else {
            return Usage();
        }
    }
    if (options.views.empty())
        options.views.emplace_back();
    if (options.saveDir && options.views.size() > 1)
        return Usage();
    // The workers start before the GL driver is loaded and end after it is
    // gone: in the checked build, threads that ended while it was loaded
    // made LeakSanitizer misread its thread-local storage at exit (GCC 12's
    // stops with "Tracer caught signal 11").
    int result = 1;
    {
        Workers workers(options.threads);
        options.workers = &workers;
        result = Run(options);
        Shutdown();
    }
    return result;
}
