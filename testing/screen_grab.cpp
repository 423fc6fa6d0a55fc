/*
 * Copies a window's contents out of the X server as one image and turns every pixel into 0xRRGGBB.
 * GrabScreen asks for the window's size, fetches the image and assembles each pixel from its
 * bytes, so the server's byte order need not be ours. Where each colour lies comes from the
 * image's masks, through Channel. WaitForSettledScreen repeats the grab until the picture stops
 * changing.
 */
#include "testing/screen_grab.h"

#include <X11/Xutil.h>

namespace {

// Where a channel's bits lie in a pixel value, and how to widen them to
// eight.
struct Channel {
    int shift = 0;
    uint32_t levels = 0;  // the largest value of the channel's bits
    explicit Channel(unsigned long mask)
    {
        if (!mask)
            return;
        // Mask 0xF800 is shifted 11 times and leaves 0x1F: shift 11, levels 31. A zero mask would
        // loop here for ever, hence the return above.
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        levels = static_cast<uint32_t>(mask);
    }
    uint32_t Eight(uint32_t value) const
    {
        if (!levels)
            return 0;
        uint32_t level = (value >> shift) & levels;
        // Scaled so that the largest level becomes 255: with levels 31, level 16 gives 16 * 255 /
        // 31 = 131.
        return levels == 255 ? level : level * 255 / levels;
    }
};

}  // namespace

int GrabScreen(Display* display, Window window, ScreenGrab* grab)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.width <= 0 || attributes.height <= 0)
        return 0;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const int bytes = image->bits_per_pixel / 8;
    // The loops below step by whole bytes and collect at most four of them in value.
    if (image->bits_per_pixel % 8 != 0 || bytes < 1 || bytes > 4) {
        XDestroyImage(image);
        return 0;
    }
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    const bool mostSignificantFirst = image->byte_order == MSBFirst;
    grab->width = attributes.width;
    grab->height = attributes.height;
    grab->pixels.resize(static_cast<size_t>(grab->width) * grab->height);
    uint32_t* out = grab->pixels.data();
    for (int y = 0; y < grab->height; ++y) {
        const unsigned char* pixel =
            reinterpret_cast<const unsigned char*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line;
        for (int x = 0; x < grab->width; ++x, pixel += bytes) {
            uint32_t value = 0;
            // Most significant byte first: four bytes stored the other way round are read at 3, 2,
            // 1, 0.
            for (int i = 0; i < bytes; ++i)
                value = value << 8 | pixel[mostSignificantFirst ? i : bytes - 1 - i];
            *out++ = red.Eight(value) << 16 | green.Eight(value) << 8 | blue.Eight(value);
        }
    }
    XDestroyImage(image);
    return 1;
}

int WaitForSettledScreen(Display* display, Window window, ScreenGrab* grab, int timeoutMs)
{
    ScreenGrab last;
    bool haveLast = false;
    return WaitUntil(
        [&] {
            ScreenGrab now;
            if (!GrabScreen(display, window, &now))
                return false;
            // The caller's grab is written only here, so a timeout leaves it as it was.
            if (haveLast && now == last) {
                *grab = now;
                return true;
            }
            last = now;
            haveLast = true;
            return false;
        },
        timeoutMs, 50);
}
