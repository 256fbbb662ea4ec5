/*
 * Reads a container of texture pages in memory, fills page-table entries with guest addresses and
 * sizes, and decodes single pages to 32-bit colours. Registration writes one entry per record,
 * settles who owns each borrowed colour table, converts the owned tables if asked, and last gives
 * borrowers their owner's address. The passes are separate because a page may borrow from one that
 * comes later.
 */
#include "game/engine/texture_page_files.h"

#include "host/runtime/bytes.h"

#include <algorithm>
#include <cstring>

namespace {

// 15-bit colour with red in bits 10..14 to RGB565: green gains a low bit of 0.
void clut_to_565(uint8_t* clut)
{
    // 0x7fff becomes 0xffdf: blue stays put, green and red move up one bit. Bit 15 is lost, so a
    // table must pass through here only once.
    for (int k = 0; k < TPC_CLUT_BYTES; k += 2) {
        uint16_t c;
        memcpy(&c, clut + k, 2);
        c = uint16_t((c & 0x1f) | ((c & 0x7fe0) << 1));
        memcpy(clut + k, &c, 2);
    }
}

} // namespace

int32_t tpc_register(tpc_table& t, uint8_t* data, uint64_t length, uint32_t guest, int append, int convert)
{
    if (!append) {
        // The clamp keeps memset inside the 512 entries whatever the header says. Clearing comes
        // before the checks, so a refused container still costs the old table.
        const int64_t used = std::clamp<int64_t>(int32_t(t.head(TPC_HEADER.count())), 0, EN_TEXTURE_COUNT);
        memset(t.entry, 0, size_t(used) * TPC_ENTRY_BYTES);
        memset(t.header, 0, sizeof t.header);
    }
    if (length < TPC_RECORDS || le32(data) != TPC_MAGIC || le32(data + TPC_VERSION_AT) != TPC_VERSION)
        return -1;
    // All bounds in 64 bits: no count, length or offset from the file can wrap.
    const int64_t n = int32_t(le32(data + TPC_COUNT_AT));
    const int64_t first = int32_t(t.head(TPC_HEADER.next_free()));
    if (n < 0 || first < 0 || first + n > EN_TEXTURE_COUNT)
        return -2;
    const int64_t end = first + n;
    t.head(TPC_HEADER.count()) += uint32_t(n);
    uint64_t f = TPC_RECORDS;
    for (int64_t i = first; i < end; i++) {
        if (f + 28 > length)
            return -3;
        uint32_t* w = t.entry[i];
        const uint32_t flags = le32(data + f + TPR_FLAGS), link = le32(data + f + TPR_LINK);
        uint32_t dimensions;
        w[TPE_DEPTH] = flags & TPF_DEPTH;
        if (flags & TPF_OWN_CLUT) {
            const uint64_t image = link & ~3u;
            if (f + image + 24 > length)
                return -3;
            w[TPE_TEXELS] = guest + uint32_t(f + 24 + image);
            w[TPE_CLUT] = guest + uint32_t(f + TPR_CLUT);
            dimensions = le32(data + f + image + 20);
            w[TPE_OWNER] = uint32_t(i);
            w[TPE_OWN_CLUT] = 1;
        } else {
            // The texels start at the dimension word itself, as the game has it.
            w[TPE_TEXELS] = guest + uint32_t(f + 24);
            w[TPE_CLUT] = 0;
            // Links count from the container's own first page: link 3 in a container appended at
            // 100 means page 103.
            w[TPE_OWNER] = link + uint32_t(first);
            dimensions = le32(data + f + 24);
            w[TPE_OWN_CLUT] = 0;
        }
        // The low half counts 16-bit units: 0x00800040 gives 128 bytes per row and 128 rows.
        w[TPE_WIDTH] = ((dimensions & 0xffff) * 2) & 0xffff;
        w[TPE_HEIGHT] = dimensions >> 16;
        w[TPE_TRANSPARENT] = (flags & TPF_TRANSPARENT) ? 1 : 0;
        w[TPE_SHARED] = (flags & TPF_KEEP_CLUT) ? 0 : 1;
        if (flags & TPF_KEEP_CLUT)
            t.head(TPC_HEADER.kept())++;
        w[TPE_FLAG40] = flags & 0x40;
        w[TPE_FLAG80] = flags & 0x80;
        // The length word leaves itself out and is rounded down to 4: 1030 moves on by 1032.
        f += 4 + (le32(data + f + TPR_LENGTH) & ~3u);
    }
    // Waits until the entries are filled; in the first loop a later owner's own flags would
    // overwrite the mark set here.
    for (int64_t i = first; i < end; i++) {
        uint32_t* w = t.entry[i];
        w[TPE_BORROWED] = 0;
        if (w[TPE_SHARED] == 1 && w[TPE_OWN_CLUT] != 1) {
            if (w[TPE_OWNER] >= EN_TEXTURE_COUNT)
                return -3;
            t.entry[w[TPE_OWNER]][TPE_SHARED] = 1;
            w[TPE_BORROWED] = 1;
            w[TPE_SHARED] = 0;
        }
    }
    for (int64_t i = first; i < end; i++) {
        uint32_t* w = t.entry[i];
        if (w[TPE_OWN_CLUT] != 1)
            continue;
        w[TPE_BORROWED] = 0;
        if (!convert)
            continue;
        const uint64_t clut = uint32_t(w[TPE_CLUT] - guest);
        if (clut + TPC_CLUT_BYTES > length)
            return -3;
        // Converts in place in the caller's data; the new depth class makes tpc_page_rgba refuse
        // the page afterwards.
        clut_to_565(data + clut);
        w[TPE_DEPTH] = TPC_DEPTH_565;
    }
    for (int64_t i = first; i < end; i++) {
        uint32_t* w = t.entry[i];
        if (w[TPE_CLUT] != 0)
            continue;
        if (w[TPE_OWNER] >= EN_TEXTURE_COUNT)
            return -3;
        w[TPE_CLUT] = t.entry[w[TPE_OWNER]][TPE_CLUT];
    }
    // Moves on only after the passes succeed, so the next append reuses the indexes of a failed
    // one.
    t.head(TPC_HEADER.next_free()) = uint32_t(end);
    return append ? int32_t(first) : int32_t(le32(data + TPC_RESULT_AT));
}

bool tpc_whole(const uint8_t* data, uint64_t length)
{
    if (length < TPC_RECORDS || le32(data) != TPC_MAGIC || le32(data + TPC_VERSION_AT) != TPC_VERSION)
        return false;
    const int64_t n = int32_t(le32(data + TPC_COUNT_AT));
    if (n < 0 || n > EN_TEXTURE_COUNT)
        return false;
    uint64_t f = TPC_RECORDS;
    for (int64_t i = 0; i < n; i++) {
        if (f + 4 > length)
            return false;
        f += 4 + (le32(data + f + TPR_LENGTH) & ~3u);
    }
    // Catches a last record that overruns; an earlier one fails the test in the loop.
    return f <= length;
}

int32_t tpc_page_rgba(const uint32_t* w, const uint8_t* data, uint64_t length, uint32_t guest, uint32_t* colours,
                      uint8_t* alpha)
{
    if (w[TPE_DEPTH] != 1 || w[TPE_CLUT] == 0)
        return -1;
    const uint64_t count = uint64_t(w[TPE_WIDTH]) * w[TPE_HEIGHT];
    const uint64_t texels = uint32_t(w[TPE_TEXELS] - guest), clut = uint32_t(w[TPE_CLUT] - guest);
    if (texels + count > length || clut + TPC_CLUT_BYTES > length)
        return -1;
    for (uint64_t k = 0; k < count; k++) {
        uint16_t c;
        memcpy(&c, data + clut + 2 * data[texels + k], 2);
        // Red in bits 10..14, as in every colour table of the game.
        const uint32_t r = (c >> 10 & 31) * 8, g = (c >> 5 & 31) * 8, b = (c & 31) * 8;
        // Full red 0x7c00 gives 0xfff80000. 0x8000 is not colour 0, so it comes out as opaque
        // black.
        colours[k] = (c ? 0xff000000u : 0) | r << 16 | g << 8 | b;
        if (alpha)
            alpha[k] = uint8_t(c >> 15);
    }
    return 0;
}
