#include "scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SearchCase {
    const char* list;
    const char* name;
    int found;
};

const SearchCase searchCases[] = {
    {"GL_ARB_multitexture GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_filter_anisotropic", 1},
    {"GL_EXT_texture_filter_anisotropic GL_ARB_multitexture", "GL_EXT_texture_filter_anisotropic", 1},
    {"GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_filter_anisotropic", 1},
    {"GL_A GL_EXT_texture_filter_anisotropic ", "GL_EXT_texture_filter_anisotropic", 1},
    {"GL_EXT_texture_filter_anisotropic_more", "GL_EXT_texture_filter_anisotropic", 0},
    {"GL_EXT_texture_filter_anisotropicX GL_B", "GL_EXT_texture_filter_anisotropic", 0},
    {"GL_EXT_texture_filter_anisotropic2 GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_filter_anisotropic", 1},
    {"XGL_EXT_texture_filter_anisotropic", "GL_EXT_texture_filter_anisotropic", 0},
    {"GGL_EXT", "GL_EXT", 0},
    {"   GL_EXT", "GL_EXT", 1},
    {"GL_A    GL_EXT   GL_B", "GL_EXT", 1},
    {"  GL_A  ", "GL_EXT", 0},
    {"GL_A\tGL_EXT", "GL_EXT", 0},
    {"GL_EXT\tGL_A", "GL_EXT", 0},
    {"GL_A GL_EXT\tGL_B", "GL_EXT\tGL_B", 1},
    {"", "GL_EXT", 0},
    {" ", "GL_EXT", 0},
    {"gl_ext", "GL_EXT", 0},
    {"GL_Ext GL_EXt", "GL_EXT", 0},
    {"a b c", "b", 1},
    {"ab ba", "b", 0},
    {"a b", "a", 1},
    {"b", "b", 1},
    {"GL_A GL_EX", "GL_EXT", 0},
    {"GL_A GL_", "GL_EXT", 0},
    {"GL_A G", "GL_EXT", 0},
    {"GL_ GL_EXT", "GL_EXT", 1},
};

// Each list is searched in a heap block of exactly its size, so that the
// address sanitizer sees a read past the terminating zero, as when the list
// ends in the middle of the name.
TEST(HasExtension, FindsOnlyWholeSpaceSeparatedWords)
{
    for (const SearchCase& c : searchCases) {
        std::string text = c.list;
        std::vector<char> list(text.begin(), text.end());
        list.push_back('\0');
        EXPECT_EQ(HasExtension(list.data(), c.name), c.found) << "list \"" << c.list << "\", name \"" << c.name << "\"";
    }
}

// The whole string of a real driver, several kilobytes long.
TEST(HasExtension, FindsTheNameInALongList)
{
    std::string list;
    for (int i = 0; i < 300; ++i)
        list += "GL_EXT_texture_filter_anisotropic_" + std::to_string(i) + " ";
    EXPECT_EQ(HasExtension(list.c_str(), "GL_EXT_texture_filter_anisotropic"), 0);
    list += "GL_EXT_texture_filter_anisotropic";
    EXPECT_EQ(HasExtension(list.c_str(), "GL_EXT_texture_filter_anisotropic"), 1);
}

}  // namespace
