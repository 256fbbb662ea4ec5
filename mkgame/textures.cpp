/*
 * Serialises texture pages and TIM pictures into byte vectors. Both builders append one block at a
 * time to a zero-filled buffer and address it by offset, because each resize may move it. Fields
 * that are not written therefore stay zero.
 */
#include "mkgame/textures.h"

#include <cstring>

namespace mkgame {

namespace {

// Copies in the host's byte order, so the little-endian output relies on a little-endian host.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    memcpy(b.data() + at, &v, 4);
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    memcpy(b.data() + at, &v, 2);
}

// The image block's head at its offset: length, x, y, then the dimension word.
void image_head(std::vector<uint8_t>& b, size_t at, const tpc_page& p)
{
    put32(b, at, uint32_t(12 + p.texels.size()));
    put32(b, at + 8, uint32_t(p.width_units) | uint32_t(p.height) << 16);
}

} // namespace

std::vector<uint8_t> tpc_container(const std::vector<tpc_page>& pages, uint32_t result, std::vector<tpc_layout>* layout)
{
    std::vector<uint8_t> b(16);
    memcpy(b.data(), "TCPM", 4);
    put32(b, 4, 67);
    put32(b, 8, result);
    put32(b, 12, uint32_t(pages.size()));
    for (const tpc_page& p : pages) {
        const size_t f = b.size();
        const bool own = p.flags & 0x8;
        // With its own table the image block follows it: the distance from +12 is 12 + 512.
        const size_t texels = own ? 24 + 512 + 12 : 28;
        // Records are padded to 4 bytes, and the length word leaves itself out. A page without its
        // own table and with 10 texel bytes needs 38, takes 40 and stores 36.
        b.resize(f + ((texels + p.texels.size() + 3) & ~size_t(3)));
        put32(b, f, uint32_t(b.size() - f - 4));
        put32(b, f + 8, p.flags);
        if (own) {
            put32(b, f + 12, 12 + 512);
            // A short table leaves the remaining colours zero; entries past 256 are ignored.
            for (size_t k = 0; k < 256 && k < p.clut.size(); k++)
                put16(b, f + 24 + 2 * k, p.clut[k]);
            image_head(b, f + 24 + 512, p);
        } else {
            put32(b, f + 12, p.owner);
            put32(b, f + 24, uint32_t(p.width_units) | uint32_t(p.height) << 16);
        }
        memcpy(b.data() + f + texels, p.texels.data(), p.texels.size());
        // Appends without clearing, so a reused vector keeps its earlier entries.
        if (layout)
            layout->push_back({uint32_t(f), own ? uint32_t(f + 24) : 0, uint32_t(own ? f + texels : f + 24)});
    }
    return b;
}

std::vector<uint8_t> tim_image(const std::vector<uint16_t>& pixels, int16_t width, int16_t height,
                               const std::vector<uint16_t>& clut, int16_t clut_width)
{
    std::vector<uint8_t> b(8);
    put32(b, 0, 0x10);
    // Flag 8 announces a colour table and mode 1 means 8-bit indices, so each 16-bit word of
    // pixels then holds two of them; mode 2 is direct 16-bit colour.
    put32(b, 4, clut.empty() ? 2 : 8 | 1);
    auto block = [&](const std::vector<uint16_t>& data, int16_t w, int16_t h) {
        const size_t at = b.size();
        b.resize(at + 12 + 2 * data.size());
        put32(b, at, uint32_t(12 + 2 * data.size()));
        put16(b, at + 4, 0);
        put16(b, at + 6, 0);
        put16(b, at + 8, uint16_t(w));
        put16(b, at + 10, uint16_t(h));
        for (size_t k = 0; k < data.size(); k++)
            put16(b, at + 12 + 2 * k, data[k]);
    };
    // The height follows from the count: 256 colours at width 16 give 16 rows. A width of 0
    // divides by 1 instead.
    if (!clut.empty())
        block(clut, clut_width, int16_t(clut.size() / size_t(clut_width ? clut_width : 1)));
    block(pixels, width, height);
    return b;
}

} // namespace mkgame
