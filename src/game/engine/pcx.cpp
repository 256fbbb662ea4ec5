#include "game/engine/pcx.h"

#include "host/runtime/bytes.h"

#include <algorithm>

namespace {

// The longest run a byte can give.
constexpr uint32_t LONGEST_RUN = 63;

uint32_t shifted(uint32_t v, int32_t s)
{
    v &= 0xf8;
    if (s > 0)
        return s < 32 ? v << s : 0;
    return -int64_t(s) < 32 ? v >> -s : 0;
}

} // namespace

bool pcx_read_header(const uint8_t* file, uint64_t size, pcx_info* out)
{
    if (size < PCX_HEADER)
        return false;
    out->width = int32_t(le16(file + PCX_XMAX)) - int32_t(le16(file + PCX_XMIN)) + 1;
    out->height = int32_t(le16(file + PCX_YMAX)) - int32_t(le16(file + PCX_YMIN)) + 1;
    out->planes = file[PCX_PLANES];
    out->bytes_per_line = le16(file + PCX_BYTES_PER_LINE);
    return true;
}

uint32_t pcx_decode(const uint8_t* file, uint64_t size, const pcx_info& info, const std::vector<int32_t>& shifts,
                    pcx_row_sink emit, void* user)
{
    // The game's loop never ends on zero planes; those files hold no picture.
    if (info.planes == 0 || info.bytes_per_line == 0 || info.width <= 0 || info.height <= 0 ||
        shifts.size() < info.planes || size <= PCX_HEADER)
        return 0;
    const uint32_t height = uint32_t(info.height);
    // A run starts inside its line's bytes and is cut at the width: no pixel
    // past the last one it can reach is ever written, so a row wider than
    // its line's bytes is handed on no wider than that, and costs no more.
    const uint32_t width = uint32_t(std::min<uint64_t>(uint32_t(info.width), info.bytes_per_line + LONGEST_RUN - 1));
    std::vector<uint16_t> row(width, 0);
    uint64_t at = PCX_HEADER;
    uint32_t i = 0, j = 0, t = 0;
    bool dirty = false;
    while (i < height && at < size) {
        uint32_t v = file[at++], n = 1;
        if (v >= 192) {
            if (at >= size)
                break;
            n = v & 0x3f;
            v = file[at++];
        }
        const uint16_t value = uint16_t(shifted(v, shifts[j]));
        // A run is cut at the width; the bytes past it are consumed unwritten.
        for (uint32_t k = t; k < t + n && k < width; k++)
            row[k] |= value;
        dirty = true;
        t += n;
        if (t >= info.bytes_per_line) {
            // A run never carries over into the next plane or line.
            t = 0;
            if (++j == info.planes) {
                j = 0;
                emit(user, i++, row.data(), width);
                row.assign(width, 0);
                dirty = false;
            }
        }
    }
    if (dirty && i < height)
        emit(user, i++, row.data(), width);
    return i;
}
