// TIM block headers on arbitrary images, and the conversion of the pixels
// that the image block holds within the bytes given, in both pixel formats.
#include "game/engine/tim.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
    memcpy(image.get(), data, size);
    tim_block clut, pixels;
    const uint64_t end = tim_parse_headers(image.get(), size, &clut, &pixels);
    if (end == 0 || end > size || pixels.length < TIM_BLOCK_HEAD)
        return 0;
    // The caller's check: the pixels lie inside what was read.
    const uint64_t from = end - pixels.length + TIM_BLOCK_HEAD;
    const uint64_t count = (end - from) / 2;
    tim_convert_pixels(image.get() + from, count, 1);
    tim_convert_pixels(image.get() + from, count, 0);
    return 0;
}
