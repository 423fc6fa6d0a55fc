// A throw-away OpenGL context on a 1x1 pbuffer, for the calls a program
// still makes after its own context was deleted under it. Win32's
// OpenGL ignores calls made without a current context; here the calls
// themselves are ignored too, but GLU reads limits back through them into
// memory they never fill, and its mipmap builder then crashes. With the
// stand-in current, every call has a context to act on and nothing of it
// reaches the screen.
#include "platform/x11/stand_in_context.h"

#include "platform/x11/connection.h"

#include <GL/glx.h>

void X11MakeStandInContextCurrent()
{
    Display* display = X11Connection();
    if (!display || glXGetCurrentContext())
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
    GLXPbuffer pbuffer = glXCreatePbuffer(display, config, size);
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    bool made = pbuffer && context && glXMakeContextCurrent(display, pbuffer, pbuffer, context);
    if (X11EndTrap() == 0 && made)
        return;
    X11BeginTrap();
    if (context)
        glXDestroyContext(display, context);
    if (pbuffer)
        glXDestroyPbuffer(display, pbuffer);
    X11EndTrapUnchecked();
}
