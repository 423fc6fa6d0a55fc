// The floor: the least a program can do to show texfilter's first frame and
// follow its keys, in plain Xlib and GLX, for the benchmark to measure
// texfilter against. It takes the very config texfilter chose, by its
// GLX_FBCONFIG_ID, sets the same OpenGL state, makes the same four uploads
// of texture.bmp and draws the same two quads, so its frames are
// texfilter's to the byte; nothing else. The picture is mapped and turned
// into the upload's rows in one pass; the events come from a blocking
// XNextEvent, and key releases, which texfilter takes as WM_KEYUP, come as
// well and are skipped.
//
//   floor CONFIG WIDTH HEIGHT
//
// CONFIG is the GLX_FBCONFIG_ID of texfilter's config (config_id.h finds it
// from texfilter's log). It runs until the window is closed; the benchmark's
// probe ends it after its first frame for the start-up's figures.
// texture.bmp, a bottom-up 24-bit BMP with a file header, is read from the
// current directory.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr;
};

struct View {
    int angleX = 0;
    int angleY = 0;
    float distance = -5.0f;
    int leftMode = 0;
    int rightMode = 0;
};

GLuint textures[4];
int highestMode = 3;
View view;

unsigned Read32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24;
}

// The file mapped, each row's B, G, R turned into R, G, B of one block.
bool ReadPicture(const char* path, Picture* picture)
{
    int fd = open(path, O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 54) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    size_t size = size_t(info.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
        return false;
    const unsigned char* file = static_cast<const unsigned char*>(mapped);
    size_t offset = Read32(file + 10);
    int width = int(Read32(file + 18));
    int height = int(Read32(file + 22));
    size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    unsigned char* pixels = nullptr;
    if (file[0] == 'B' && file[1] == 'M' && file[28] == 24 && Read32(file + 30) == 0 && width > 0 && height > 0 &&
        offset <= size && (size - offset) / rowBytes >= size_t(height))
        pixels = static_cast<unsigned char*>(malloc(size_t(width) * height * 3));
    if (pixels) {
        unsigned char* out = pixels;
        for (int y = 0; y < height; ++y) {
            const unsigned char* in = file + offset + size_t(y) * rowBytes;
            for (int x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
    munmap(mapped, size);
    picture->width = width;
    picture->height = height;
    picture->pixels = pixels;
    return pixels != nullptr;
}

bool HasAnisotropy()
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* name = "GL_EXT_texture_filter_anisotropic";
    size_t length = strlen(name);
    for (const char* at = list; at && (at = strstr(at, name)) != nullptr; at += length) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

void Filters(GLint magnification, GLint minification)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
}

void Mipmaps(const Picture& picture)
{
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, picture.width, picture.height, GL_RGB, GL_UNSIGNED_BYTE, picture.pixels);
}

void SetUpScene(int width, int height)
{
    GLint maxAnisotropy = 0;
    if (HasAnisotropy())
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    else
        highestMode = 2;

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(width) / double(height), 0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    Picture picture;
    if (!ReadPicture("texture.bmp", &picture)) {
        fprintf(stderr, "floor: texture.bmp is not a 24-bit BMP\n");
        return;
    }
    glGenTextures(4, textures);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    Filters(GL_NEAREST, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, picture.width, picture.height, 0, GL_RGB, GL_UNSIGNED_BYTE, picture.pixels);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    Filters(GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST);
    Mipmaps(picture);
    glBindTexture(GL_TEXTURE_2D, textures[2]);
    Filters(GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    Mipmaps(picture);
    if (highestMode == 3) {
        glBindTexture(GL_TEXTURE_2D, textures[3]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, GLint(maxAnisotropy - 0.1));
        Filters(GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        Mipmaps(picture);
    }
    free(picture.pixels);
    glEnable(GL_TEXTURE_2D);
}

void Quad(float x, int mode)
{
    glLoadIdentity();
    glTranslatef(x, 0.0f, view.distance);
    glRotatef(float(view.angleX), 1.0f, 0.0f, 0.0f);
    glRotatef(float(view.angleY), 0.0f, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, textures[mode]);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glEnd();
}

void Draw(Display* display, Window window)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Quad(-1.1f, view.leftMode);
    Quad(1.1f, view.rightMode);
    glFinish();
    glXSwapBuffers(display, window);
}

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

float StepDistance(float distance, double step)
{
    float moved = float(double(distance) + step);
    return moved > -2.5f ? -2.5f : moved < -20.0f ? -20.0f : moved;
}

// texfilter's keys; true when the view must be drawn again.
bool Key(XKeyEvent* event)
{
    switch (XLookupKeysym(event, 0)) {
    case XK_Left:
        view.angleY = Clamp(view.angleY - 1, -74, 74);
        return true;
    case XK_Right:
        view.angleY = Clamp(view.angleY + 1, -74, 74);
        return true;
    case XK_Up:
        view.angleX = Clamp(view.angleX - 1, -74, 74);
        return true;
    case XK_Down:
        view.angleX = Clamp(view.angleX + 1, -74, 74);
        return true;
    case XK_1:
        view.leftMode = view.leftMode == highestMode ? 0 : view.leftMode + 1;
        return true;
    case XK_2:
        view.rightMode = view.rightMode == highestMode ? 0 : view.rightMode + 1;
        return true;
    case XK_KP_Add:
        view.distance = StepDistance(view.distance, 0.1);
        return true;
    case XK_KP_Subtract:
        view.distance = StepDistance(view.distance, -0.1);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    int config = argc == 4 ? atoi(argv[1]) : 0;
    int width = argc == 4 ? atoi(argv[2]) : 0;
    int height = argc == 4 ? atoi(argv[3]) : 0;
    if (config <= 0 || width <= 0 || height <= 0) {
        fprintf(stderr, "usage: floor CONFIG WIDTH HEIGHT\n");
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "floor: no display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    const int wanted[] = {GLX_FBCONFIG_ID, config, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    XVisualInfo* visual = count > 0 ? glXGetVisualFromFBConfig(display, configs[0]) : nullptr;
    if (!visual) {
        fprintf(stderr, "floor: no config %d with a visual\n", config);
        return 1;
    }
    Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes = {};
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask;
    Window window = XCreateWindow(display, root, (DisplayWidth(display, screen) - width) / 2,
                                  (DisplayHeight(display, screen) - height) / 2, unsigned(width), unsigned(height), 0,
                                  visual->depth, InputOutput, visual->visual,
                                  CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XStoreName(display, window, "OpenGL Test");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    if (!context || !glXMakeCurrent(display, window, context)) {
        fprintf(stderr, "floor: no context\n");
        return 1;
    }
    XFree(visual);
    XFree(configs);
    SetUpScene(width, height);
    XMapWindow(display, window);

    // Each event as it comes; a frame once those already come are taken in.
    bool exposed = false;
    bool redraw = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose) {
            exposed = redraw = true;
        } else if (event.type == KeyPress) {
            redraw |= Key(&event.xkey);
        } else if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow) {
            break;
        }
        if (redraw && exposed && !XPending(display)) {
            Draw(display, window);
            redraw = false;
        }
    }
    // The connection is left to the exit: closing it unloads the driver,
    // whose own few allocations then count as leaks.
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    return 0;
}
