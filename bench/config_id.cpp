/*
 * Turns a pixel format number into a GLX_FBCONFIG_ID by walking the screen's whole config list and
 * counting those that also pass the window filter, until the count reaches the number.
 */
#include "bench/config_id.h"

#include <GL/glx.h>

#include <unordered_set>

int ConfigIdOfPixelFormat(Display* display, int format)
{
    // clang-format off
    const int windowConfigs[] = {
        GLX_X_RENDERABLE, True,
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER, int(GLX_DONT_CARE),
        GLX_STEREO, int(GLX_DONT_CARE),
        GLX_CONFIG_CAVEAT, int(GLX_DONT_CARE),
        GLX_TRANSPARENT_TYPE, int(GLX_DONT_CARE),
        GLX_LEVEL, 0,
        None};
    // clang-format on
    int screen = DefaultScreen(display), count = 0, chosenCount = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    // This list comes back sorted by GLX's own rules, so it serves only as a set; the numbering
    // follows configs. If entries 0 and 2 match, format 2 is entry 2.
    GLXFBConfig* chosen = glXChooseFBConfig(display, screen, windowConfigs, &chosenCount);
    std::unordered_set<GLXFBConfig> window(chosen, chosen + chosenCount);
    int id = 0;
    for (int i = 0, number = 0; i < count && !id; ++i) {
        if (window.count(configs[i]) && ++number == format)
            glXGetFBConfigAttrib(display, configs[i], GLX_FBCONFIG_ID, &id);
    }
    if (configs)
        XFree(configs);
    if (chosen)
        XFree(chosen);
    return id;
}
