/*
 * Checks an uncompressed bitmap's header against the bytes supplied and reports where its pixel
 * rows start. The colour count is settled first, because the offset of the rows depends on it.
 */
#include "game/engine/bitmaps.h"

#include "host/runtime/bytes.h"

namespace {

constexpr uint32_t BI_RGB = 0, MAX_COLOURS = 256;

} // namespace

uint32_t en_dib_colours(uint32_t clr_used, uint32_t bit_count)
{
    if (clr_used)
        return clr_used;
    switch (bit_count) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool en_dib_check(const uint8_t* data, size_t size, en_dib_layout* out)
{
    if (size < BIH_BYTES)
        return false;
    const uint64_t header = le32(data + BIH_SIZE);
    const int64_t width = int32_t(le32(data + BIH_WIDTH)), height = int32_t(le32(data + BIH_HEIGHT));
    const uint32_t bpp = le16(data + BIH_BIT_COUNT);
    const uint32_t colours = en_dib_colours(le32(data + BIH_CLR_USED), bpp);
    if (header < BIH_BYTES || width <= 0 || height == 0 || le32(data + BIH_COMPRESSION) != BI_RGB ||
        colours > MAX_COLOURS)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    // The palette is read at 40 whatever the header's size; the rows follow
    // the header and the table.
    const uint64_t bits = header + 4 * uint64_t(colours);
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, and (72 + 31) / 32 *
    // 4 gives 12 bytes.
    const uint64_t stride = (uint64_t(bpp) * uint64_t(width) + 31) / 32 * 4;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    // The order matters: size - bits is reached only once bits is known not to exceed size, so it
    // cannot wrap.
    if (BIH_BYTES + 4 * uint64_t(colours) > size || bits > size || stride * rows > size - bits)
        return false;
    *out = {colours, uint32_t(bits)};
    return true;
}
