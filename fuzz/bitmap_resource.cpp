// Bitmap resources as the widget pictures take them: the header, colour
// table and rows of an accepted resource are read to their last byte.
#include "game/engine/bitmaps.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the bytes given, so a read past them is caught.
    std::unique_ptr<uint8_t[]> res(new uint8_t[size ? size : 1]);
    memcpy(res.get(), data, size);
    en_dib_layout dib{};
    if (!en_dib_check(res.get(), size, &dib))
        return 0;
    int32_t width = 0, height = 0;
    uint16_t bpp = 0;
    memcpy(&width, res.get() + BIH_WIDTH, 4);
    memcpy(&height, res.get() + BIH_HEIGHT, 4);
    memcpy(&bpp, res.get() + BIH_BIT_COUNT, 2);
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t stride = (uint64_t(bpp) * uint64_t(width) + 31) / 32 * 4;
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < dib.colours; i++)
        sum = sum ^ res[BIH_BYTES + 4 * i + 3];
    sum = sum ^ res[dib.bits + stride * rows - 1];
    return 0;
}
