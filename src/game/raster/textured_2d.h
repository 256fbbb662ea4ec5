// Textured 2D packets (0x24, 0x2C, 0x74, 0x7C, 0x90): the texture page, the
// linear texture gradients and the collection with texture coordinates at
// tile corners; and the texture fill, which the 3D path shares.
#pragma once
#include "game/raster/context.h"
#include "host/runtime/guest_mem.h"

#include <cstdint>

// Texture flags: texel 255 is left open (colour key); no depth-cue shift.
constexpr uint32_t TEX_KEY = 0x8, TEX_NO_CUE = 0x40;

// Any of these bits in a texture word: no page.
constexpr uint32_t TEX_NO_PAGE = 0xE00;

// The texture registers for the page a texture word names; returns m, the
// shift of a texel row.
template <class Grid>
int gpu_tex_page(gpu_context<Grid>& c, uint32_t word);

// Set-up and edge walk of a textured 2D packet; true when its collection
// (gpu_tex_collect) is to follow.
template <class Grid>
bool gpu_tex_prim(gpu_context<Grid>& c, const uint8_t* packet, uint8_t kind);
// Draw masks and corner texture coordinates of the walked tiles, then the fill.
// C: a context, or a worker's band of one (bands.h).
template <class C>
void gpu_tex_collect(C& c);
// One texel per covered pixel through each tile's colour table, texel 255
// left open when the flags ask; the low-detail fill instead while low_detail is on.
template <class C>
void gpu_tex_fill(C& c);

// The texture fill gathers sixteen texels at once where the processor can
// (on by default); off, every pixel is read on its own, to the same result.
void gpu_tex_fill_vectors(int on);

// Whether a walked outline holds any tile of the viewport: it marked a tile,
// or some row of it lies between its edges.
template <class Grid>
bool gpu_outline_inside(gpu_context<Grid>& c);

// Guest memory as the texture kernels read it: a byte at or past size reads as 0.
struct gpu_texels {
    const uint8_t* mem;
    uint64_t size;

    bool has(uint32_t a) const { return a < size; }
    uint8_t byte(uint32_t a) const { return a < size ? mem[a] : 0; }
    uint16_t colour(uint32_t a) const { return uint16_t(byte(a) | byte(a + 1) << 8); }
    // Whether bytes lo..hi (64-bit, not wrapped) are all readable.
    bool spans(uint64_t lo, uint64_t hi) const { return hi < size && lo <= hi; }
};
template <class C>
inline gpu_texels gpu_texels_of(const C& c)
{
    return {c.mem_base, c.mem_base ? (c.mem_size < uint64_t(GUEST_SIZE) ? c.mem_size : uint64_t(GUEST_SIZE)) : 0};
}

// Texel offsets of the fills.
inline uint32_t gpu_texel_sum(uint32_t u, uint32_t v, uint32_t umask, uint32_t vmask)
{
    return ((u & umask) + (v & vmask)) >> 12;
}
inline uint32_t gpu_texel_signed(uint32_t u, uint32_t v, uint32_t umask, uint32_t vmask)
{
    return uint32_t((int32_t(v & vmask) >> 12) + (int32_t(u & umask) >> 12));
}
