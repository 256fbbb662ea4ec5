// Synthetic model containers ("DCPM", version 67): nodes laid out one after
// another, pointers written for a link base as the game's tool writes them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace mkgame {

// One polygon record of a mesh.
struct dpc_poly_spec {
    uint8_t kind = 3;                // corner kind: 0 billboard, 1 line quad, 3 triangle, 4 quad
    std::vector<int16_t> corners;    // vertex indices (sizes for kinds 0 and 1)
    int16_t nx = 0, ny = 0, nz = 0x2000; // 0x2000: no normal, the screen winding decides
    std::vector<uint32_t> colours = {0x808080};
    std::vector<std::pair<uint16_t, int16_t>> uv; // texture pairs; none: untextured
    uint16_t tex_word = 0;           // page and blend mode
    uint32_t fog = 0;                // the fog word
};

struct dpc_builder {
    explicit dpc_builder(uint32_t link_base = 0x200000, uint32_t shift = 0);

    uint32_t link;
    uint32_t shift;
    std::vector<uint8_t> bytes; // header first; the root table is added by file()
    std::vector<uint32_t> roots;

    // n zero bytes at the end, 4-aligned; their file offset.
    uint32_t alloc(uint32_t n);
    void u8(uint32_t at, uint8_t v);
    void u16(uint32_t at, uint16_t v);
    void u32(uint32_t at, uint32_t v);
    // A pointer to the file offset target, as written for the link base.
    void ptr(uint32_t at, uint32_t target);

    // A mesh with its vertex array, and count textured triangles whose texture word is tex_word.
    uint32_t mesh(int32_t x, int32_t y, int32_t z, int32_t radius, uint32_t polys = 0, uint16_t tex_word = 0);
    // A mesh of the given vertices (x, y, z) and polygon records.
    uint32_t poly_mesh(const std::vector<std::vector<int16_t>>& verts, const std::vector<dpc_poly_spec>& polys,
                       int32_t radius = 1000, uint16_t id = 0, uint32_t word = 0);
    // A cube of side 2 x half around the origin, each face a textured quad
    // over a size x size page, outward normals.
    uint32_t cube(int16_t half, uint16_t tex_word, uint16_t size);
    uint32_t group(std::initializer_list<uint32_t> children, int32_t radius = 100, uint8_t flags = 0);
    // Entries {upper bound, lower bound, child}.
    uint32_t range(int32_t x, int32_t y, int32_t z, std::initializer_list<std::vector<uint32_t>> entries);
    uint32_t transform(const int32_t (&m)[9], int32_t x, int32_t y, int32_t z, std::initializer_list<uint32_t> children);
    uint32_t offset(int32_t x, int32_t y, int32_t z, std::initializer_list<uint32_t> children);
    uint32_t anim(uint8_t mode, std::initializer_list<uint32_t> children);
    // A step switch (a choice object): object id, the children it steps
    // through, the current step.
    uint32_t choice(uint16_t id, const std::vector<uint32_t>& children, uint8_t step = 0);
    uint32_t record(uint8_t kind, uint32_t size = 16); // a node without children

    // A sprite model's mesh: one textured polygon per rectangle {u, v, width,
    // height, texture word}, its texture pairs at the rectangle's corners from
    // the top left clockwise, after `colours` colour words; `pairs` 4 makes
    // quads, 3 the triangles whose texture word follows their third pair.
    struct sprite {
        uint8_t u, v, w, h;
        uint16_t tex;
    };
    uint32_t sprite_mesh(const std::vector<sprite>& rects, uint32_t colours = 0, uint32_t pairs = 4);

    // The whole file: header, nodes, then the root table.
    std::vector<uint8_t> file() const;
};

} // namespace mkgame
