// The texture-filtering scene: one picture in four filter variants on two
// quads that the keyboard tilts, turns and moves.
#ifndef TEXFILTER_SCENE_SCENE_H
#define TEXFILTER_SCENE_SCENE_H

#include "platform/win32.h"

// Index of a filter variant: 0 nearest, 1 bilinear with the nearest mipmap,
// 2 trilinear, 3 anisotropic trilinear.
typedef int FilterMode;

struct ViewSettings {
    int angleX;  // whole degrees about the screen's horizontal axis
    int angleY;  // whole degrees about each quad's own vertical centre line
    float distance;
    FilterMode leftMode;
    FilterMode rightMode;
};

extern ViewSettings ViewState;
// The variants' texture names, zero until the picture is loaded.
extern unsigned int TextureTable[4];
// 3, or 2 where the driver has no anisotropic filtering.
extern FilterMode highestFilterMode;
extern int maxAnisotropy;

void AppPreInit();
int HasExtension(const char* list, const char* name);
int LoadTextures();
void DrawFrame();
void DrawQuad();
int AppKeyDown(WPARAM key);

#endif
