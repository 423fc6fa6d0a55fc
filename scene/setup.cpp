// Scene set-up: anisotropy detection, projection, fixed state, the picture.
#include "app/shell.h"
#include "scene/gl_tokens.h"
#include "scene/scene.h"

// Prepares OpenGL for drawing and needs a current context. AppPreInit settles first whether the
// anisotropic variant exists, then sets the view and fixed state, and loads the picture last,
// because LoadTextures reads highestFilterMode and maxAnisotropy.
FilterMode highestFilterMode = 3;
int maxAnisotropy;

static const char anisotropyExtension[] = "GL_EXT_texture_filter_anisotropic";

static void DetectAnisotropy()
{
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    // glGetString gives null on an error; the empty list then takes the same path as a missing
    // extension.
    const char* list = extensions ? reinterpret_cast<const char*>(extensions) : "";
    LogPrint("Supported extensions: %s\n", list);

    if (HasExtension(list, anisotropyExtension)) {
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
        LogPrint("MAX anisotropy: %d\n", maxAnisotropy);
    } else {
        MessageBoxA(nullptr, "\nAnisotropic texture filtering not found !", "Skipping filtering...",
                    MB_OK | MB_ICONINFORMATION);
        LogPrint("GL_EXT_texture_filter_anisotropic not found !\n");
        // From 3 to 2, so the mode keys wrap from trilinear back to 0 and never select the texture
        // that is not built.
        --highestFilterMode;
    }
}

void AppPreInit()
{
    DetectAnisotropy();

    glViewport(0, 0, VideoConfig.width, VideoConfig.height);

    // A configured height of 0 would divide by zero; draw square instead.
    GLdouble aspect = 1.0;
    if (VideoConfig.height != 0)
        aspect = static_cast<GLdouble>(VideoConfig.width) / static_cast<GLdouble>(VideoConfig.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, aspect, 0.1f, 100.0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    // Without the picture texturing stays disabled, and the quads are drawn in plain colour.
    if (LoadTextures())
        glEnable(GL_TEXTURE_2D);
    else
        LogPrint("WARNING ! Texture was not loaded...\n");
}
