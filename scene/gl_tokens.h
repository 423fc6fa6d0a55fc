// OpenGL tokens beyond what every platform's OpenGL 1.1 header defines.
#ifndef TEXFILTER_SCENE_GL_TOKENS_H
#define TEXFILTER_SCENE_GL_TOKENS_H

#include "platform/win32.h"

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

#endif
