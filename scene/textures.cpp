// texture.bmp in one texture object per filter variant.
#include "app/shell.h"
#include "platform/dib/dib.h"
#include "scene/gl_tokens.h"
#include "scene/scene.h"

#include <cstdlib>

// Loads one picture and uploads it once per filter variant, since filters belong to the texture
// object: drawing then switches variant just by binding another name. LoadTextures binds each
// object before setting its filters and pixels, as both helpers act on whatever is bound.
unsigned int TextureTable[4];

static void SetFilters(GLint magnification, GLint minification)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
}

static void BuildMipmaps(const RgbImage* image)
{
    // GLU scales the picture to powers of two where needed and uploads every level, which the
    // mipmap filters require.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
}

int LoadTextures()
{
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    LogPrint("MAX Texture side size for this card: %d\n", maxTextureSize);

    RgbImage* image = LoadDibImage("texture.bmp");
    if (!image)
        return 0;
    if (!image->pixels) {
        std::free(image);
        return 0;
    }

    glGenTextures(4, TextureTable);
    // The loader packs rows without padding, which the default alignment
    // of 4 reads wrongly (and past the end) when the width is not a
    // multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    glBindTexture(GL_TEXTURE_2D, TextureTable[0]);
    SetFilters(GL_NEAREST, GL_NEAREST);
    // Level 0 is enough here, because GL_NEAREST minification uses no mipmaps.
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image->width, image->height, 0, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);

    glBindTexture(GL_TEXTURE_2D, TextureTable[1]);
    SetFilters(GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST);
    BuildMipmaps(image);

    glBindTexture(GL_TEXTURE_2D, TextureTable[2]);
    SetFilters(GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    BuildMipmaps(image);

    if (highestFilterMode == 3) {
        // The cast below drops the fraction: a maximum of 16 gives 15.9 and is set as 15.
        double level = static_cast<double>(maxAnisotropy) - 0.1;
        LogPrint("Using anisotropy level: %f\n", level);
        glBindTexture(GL_TEXTURE_2D, TextureTable[3]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLint>(level));
        SetFilters(GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        BuildMipmaps(image);
    }

    // OpenGL keeps its own copy of the pixels, so both blocks can go.
    std::free(image->pixels);
    std::free(image);
    return 1;
}
