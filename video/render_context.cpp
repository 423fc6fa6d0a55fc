// A double-buffered RGBA pixel format of the driver's own on the main
// window, and an OpenGL rendering context current on it.
#include "app/shell.h"
#include "video/video.h"

#include <GL/gl.h>

static void LogDriverString(const char* name, GLenum token)
{
    // glGetString can return null, which must not reach %s.
    const GLubyte* value = glGetString(token);
    LogPrint("%s:%s\n", name, value ? reinterpret_cast<const char*>(value) : "");
}

// The three pointers carry the wanted bits in and the obtained bits out, and they are written only
// on success. The main window must exist already. A failure part way leaves windowDC, and perhaps
// renderContext, set for ReleaseRenderingContext to clean up.
int InitRenderingContext(int* depth, int* zbuff, int* stencil)
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = static_cast<BYTE>(*depth);
    format.cDepthBits = static_cast<BYTE>(*zbuff);
    format.cStencilBits = static_cast<BYTE>(*stencil);
    format.iLayerType = PFD_MAIN_PLANE;

    LogPrint("...getting DC\n");
    windowDC = GetDC(mainWindow);
    if (!windowDC)
        return 0;

    LogPrint("...choosing desired PF\n");
    int formatNumber = ChoosePixelFormat(windowDC, &format);
    if (!formatNumber)
        return 0;

    LogPrint("...getting information about PF\n");
    // This overwrites the request with what the chosen format really has; the log, the check below
    // and the values handed back all use that.
    if (!DescribePixelFormat(windowDC, formatNumber, sizeof format, &format))
        return 0;

    LogPrint("...checking for hardware acceleration\n...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n", formatNumber,
             format.cColorBits, format.cDepthBits, format.cStencilBits);
    // The system's own software implementation, also where a driver
    // accelerates parts of it, is too slow to compare filters on.
    if (format.dwFlags & PFD_GENERIC_FORMAT)
        return 0;

    LogPrint("...setting pixel format\n");
    // The format has to be on the device context before wglCreateContext, which builds the context
    // for it.
    if (!SetPixelFormat(windowDC, formatNumber, &format))
        return 0;

    LogPrint("...creating OGLRC\n");
    renderContext = wglCreateContext(windowDC);
    if (!renderContext)
        return 0;

    LogPrint("...making current\n");
    if (!wglMakeCurrent(windowDC, renderContext))
        return 0;

    // The driver's strings can be asked for only now that a context is current.
    LogPrint("...driver stats:\n");
    LogDriverString("GL_VENDOR", GL_VENDOR);
    LogDriverString("GL_RENDERER", GL_RENDERER);
    LogDriverString("GL_VERSION", GL_VERSION);

    *depth = format.cColorBits;
    *zbuff = format.cDepthBits;
    *stencil = format.cStencilBits;
    return 1;
}

// Undoes InitRenderingContext in reverse, from wherever it stopped: each handle is tested on its
// own and cleared, so a second call does nothing. It needs mainWindow still in place to release
// the device context.
void ReleaseRenderingContext()
{
    if (renderContext) {
        LogPrint("...deleting OGLRC\n");
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(renderContext);
        renderContext = nullptr;
    }
    if (windowDC) {
        ReleaseDC(mainWindow, windowDC);
        windowDC = nullptr;
    }
}
