// The test picture: were it not a valid BMP, or not the picture the test
// meant, the tests built on it would pass or fail for the wrong reason.
#include "tests/e2e/harness.h"

#include "platform/dib/dib.h"

#include <cstdlib>

// Odd widths need row padding; the loader must see the picture the test
// meant, top row first in the test's terms.
TEST(TestBmp, LoaderReadsWhatWasWritten)
{
    std::string runDir;
    std::string dir = MakeTestDir(&runDir);
    ASSERT_FALSE(dir.empty());
    auto pixel = [](int x, int y) {
        return Rgb{static_cast<unsigned char>(x * 20), static_cast<unsigned char>(y * 30), 77};
    };
    for (int width : {1, 2, 3, 5, 8}) {
        ASSERT_TRUE(WriteTestBmp(runDir, width, 4, pixel));
        RgbImage* image = nullptr;
        ASSERT_EQ(DibReadFile((runDir + "/texture.bmp").c_str(), &image), DIB_OK) << width;
        ASSERT_EQ(image->width, width);
        ASSERT_EQ(image->height, 4);
        // The loader's rows run bottom row first.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = image->pixels + ((3 - y) * width + x) * 3;
                EXPECT_EQ((Rgb{p[0], p[1], p[2]}), pixel(x, y)) << "width " << width << " at " << x << "," << y;
            }
        }
        std::free(image->pixels);
        std::free(image);
    }
    RemoveTree(dir);
    EXPECT_FALSE(FileExists(dir));
}
