// The display mode, the main window and its OpenGL rendering context.
#ifndef TEXFILTER_VIDEO_VIDEO_H
#define TEXFILTER_VIDEO_VIDEO_H

int CreateMainWindow(int width, int height, int fullscr);
int SetVideoMode(int width, int height, int depth, int fullscr);
int InitRenderingContext(int* depth, int* zbuff, int* stencil);
void ReleaseRenderingContext();

#endif
