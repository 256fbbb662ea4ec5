/*
 * Checks a TIM picture's headers against its length, converts its pixels in place and copies them
 * row by row to a locked surface. Loading should come before drawing, which copies pixels
 * unconverted.
 */
#include "game/shell/background.h"

#include "game/engine/tim.h"

#include <algorithm>
#include <cstring>

namespace {

struct picture {
    uint64_t pixels; // offset of the first pixel
    int32_t width, height;
};

// The picture's place in the bytes, or false when its headers do not fit.
bool find_picture(const uint8_t* buffer, uint64_t length, picture* p)
{
    tim_block clut, image;
    const uint64_t end = tim_parse_headers(buffer, length, &clut, &image);
    if (end == 0)
        return false;
    // The image block's length includes its head: a 640 x 480 picture ending at 614420 with a
    // block of 614412 has its pixels at 20.
    p->pixels = end - image.length + TIM_BLOCK_HEAD;
    p->width = image.width;
    p->height = image.height;
    return true;
}

} // namespace

int32_t bg_tim_load(uint8_t* buffer, uint64_t length, int to565)
{
    picture p;
    if (!find_picture(buffer, length, &p) || p.width < 0 || p.height < 0)
        return -1;
    // Widened before multiplying; two 31-bit sizes cannot overflow 64 bits, even doubled.
    const uint64_t count = uint64_t(p.width) * uint64_t(p.height);
    if (length < p.pixels + 2 * count)
        return -1;
    tim_convert_pixels(buffer + p.pixels, count, to565);
    return 0;
}

uint32_t bg_tim_draw(const uint8_t* buffer, uint64_t length, bg_target* target)
{
    picture p;
    if (!find_picture(buffer, length, &p))
        return 0;
    // A failed lock skips the copy, but unlock is still called.
    if (!target->lock(target))
        target->pixels = nullptr;
    if (target->pixels && p.width > 0 && p.pixels <= length) {
        const uint64_t row_bytes = 2 * uint64_t(p.width);
        const uint64_t cols = std::clamp<int64_t>(std::min(p.width, target->width), 0, INT32_MAX);
        const int64_t rows = std::min(p.height, target->height);
        for (int64_t r = 0; r < rows; r++) {
            // Source rows advance by the full picture width, even when fewer columns are copied.
            const uint64_t from = p.pixels + uint64_t(r) * row_bytes, to = uint64_t(r) * target->pitch;
            if (from + 2 * cols > length || to + 2 * cols > target->bytes)
                break;
            memcpy(target->pixels + to, buffer + from, 2 * cols);
        }
    }
    const uint32_t r = target->unlock(target);
    target->pixels = nullptr;
    return r;
}
