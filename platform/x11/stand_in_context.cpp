// A throw-away OpenGL context on a 1x1 pbuffer, for the calls a program
// still makes after its own context was deleted under it. Win32's
// OpenGL ignores calls made without a current context; here the calls
// themselves are ignored too, but GLU reads limits back through them into
// memory they never fill, and its mipmap builder then crashes. With the
// stand-in current, every call has a context to act on and nothing of it
// reaches the screen. It is made before it may be needed, since the
// program's context can go with the connection itself (another client
// killed it), and GLX then makes no new one; made, it works on without the
// server.
#include "platform/x11/stand_in_context.h"

#include "platform/x11/connection.h"

#include <GL/glx.h>

static struct {
    GLXPbuffer pbuffer;
    GLXContext context;
} standIn;

static void Destroy(Display* display)
{
    X11BeginTrap();
    if (standIn.context)
        glXDestroyContext(display, standIn.context);
    if (standIn.pbuffer)
        glXDestroyPbuffer(display, standIn.pbuffer);
    X11EndTrapUnchecked();
    standIn = {};
}

void X11PrepareStandInContext()
{
    Display* display = X11Connection();
    if (!display || X11ConnectionLost() || standIn.context)
        return;
    const int wanted[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, X11ScreenNumber(), wanted, &count);
    if (!configs)
        return;
    GLXFBConfig config = count > 0 ? configs[0] : nullptr;
    XFree(configs);
    if (!config)
        return;
    const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    X11BeginTrap();
    standIn.pbuffer = glXCreatePbuffer(display, config, size);
    standIn.context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (X11EndTrap() != 0 || !standIn.pbuffer || !standIn.context)
        Destroy(display);
}

void X11MakeStandInContextCurrent()
{
    Display* display = X11Connection();
    if (!display || !standIn.context || glXGetCurrentContext())
        return;
    X11BeginTrap();
    bool made = glXMakeContextCurrent(display, standIn.pbuffer, standIn.pbuffer, standIn.context);
    if (X11EndTrap() != 0 || !made)
        Destroy(display);
}

void X11DiscardStandInContext()
{
    Display* display = X11Connection();
    if (display && standIn.context && glXGetCurrentContext() != standIn.context)
        Destroy(display);
}
