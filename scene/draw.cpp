// One frame: the picture on two quads side by side, each with its own
// filter variant, at the shared distance and angles.
#include "app/shell.h"
#include "scene/gl_tokens.h"
#include "scene/scene.h"

// Texture coordinates and corners, clockwise as the viewer sees them; the
// picture's first stored row (t = 0) lies along the lower edge.
void DrawQuad()
{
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

// Each quad turns about its own centre: the rotations follow the move.
static void DrawQuadAt(float x, FilterMode mode)
{
    glLoadIdentity();
    glTranslatef(x, 0.0f, ViewState.distance);
    glRotatef(static_cast<float>(ViewState.angleX), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(ViewState.angleY), 0.0f, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, TextureTable[mode]);
    DrawQuad();
}

void DrawFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawQuadAt(-1.1f, ViewState.leftMode);
    DrawQuadAt(1.1f, ViewState.rightMode);
    glFinish();
    SwapBuffers(windowDC);
}
