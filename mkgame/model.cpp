/*
 * Builds a model container in one growing byte vector. Node methods append zeroed space through
 * alloc, write their fields at fixed offsets within it and return the node's file offset. Parents
 * take those offsets as children, so a tree is built from the leaves up. The caller lists the top
 * nodes in roots, and file() then adds the root table that the header points to.
 */
#include "mkgame/model.h"

#include <cstring>

namespace mkgame {

dpc_builder::dpc_builder(uint32_t link_base, uint32_t shift_word) : link(link_base), shift(shift_word), bytes(24, 0)
{
    // Header words at 0, 4, 12 and 16; the one at 20 stays zero here, because the root table's
    // place is known only in file().
    u32(0, 0x4d504344);
    u32(4, 67);
    u32(12, link);
    u32(16, shift);
}

uint32_t dpc_builder::alloc(uint32_t n)
{
    // Handing out offsets instead of addresses matters, since resize may move the buffer. The size
    // starts at 24 and grows by multiples of four (5 becomes 8), so each block starts aligned.
    const uint32_t at = uint32_t(bytes.size());
    bytes.resize(at + ((n + 3) & ~3u), 0);
    return at;
}

void dpc_builder::u8(uint32_t at, uint8_t v)
{
    bytes.at(at) = v;
}

void dpc_builder::u16(uint32_t at, uint16_t v)
{
    // Checking the last byte first makes a write across the end throw before anything is changed;
    // the pointer then steps back to the first byte.
    memcpy(&bytes.at(at + 1) - 1, &v, 2);
}

void dpc_builder::u32(uint32_t at, uint32_t v)
{
    memcpy(&bytes.at(at + 3) - 3, &v, 4);
}

void dpc_builder::ptr(uint32_t at, uint32_t target)
{
    // With the default link base 0x200000, offset 24 is stored as 0x200018. A null pointer is made
    // by leaving the zeroed word alone, as offset 0 would give the link base itself.
    u32(at, link + target);
}

uint32_t dpc_builder::mesh(int32_t x, int32_t y, int32_t z, int32_t radius, uint32_t polys, uint16_t tex_word)
{
    const uint32_t verts = alloc(3 * 8);
    for (uint32_t i = 0; i < 3; i++)
        u16(verts + 8 * i, uint16_t(i * 10));
    // With no polygons this reserves nothing, so the list pointer equals the offset of the node
    // that follows, and the count of 0 keeps it meaningful.
    const uint32_t list = alloc(polys * 32);
    for (uint32_t i = 0; i < polys; i++) {
        const uint32_t p = list + 32 * i;
        u8(p, 1);                  // one texture-coordinate entry
        u8(p + 2, 8);              // 32 bytes long
        u32(p + 16, 3u << 16);     // a triangle without colour words
        u16(p + 28, tex_word);
    }
    const uint32_t n = alloc(44);
    u8(n, 0);
    ptr(n + 4, verts);
    ptr(n + 8, verts);
    ptr(n + 12, list);
    u32(n + 16, polys);
    u32(n + 28, uint32_t(x));
    u32(n + 32, uint32_t(y));
    u32(n + 36, uint32_t(z));
    u32(n + 40, uint32_t(radius));
    return n;
}

uint32_t dpc_builder::poly_mesh(const std::vector<std::vector<int16_t>>& verts,
                               const std::vector<dpc_poly_spec>& polys, int32_t radius, uint16_t id, uint32_t word)
{
    const uint32_t va = alloc(8 * uint32_t(verts.size()));
    for (uint32_t i = 0; i < verts.size(); i++)
        for (uint32_t k = 0; k < 3; k++)
            u16(va + 8 * i + 2 * k, uint16_t(verts[i].at(k)));
    // Records vary in length, so they are measured first and the list is reserved in one piece,
    // without gaps. One colour and four pairs take 24 + 4 + 16 + 4 = 48 bytes, stored below as 12
    // words.
    uint32_t bytes_needed = 0;
    std::vector<uint32_t> lengths;
    for (const dpc_poly_spec& p : polys) {
        const uint32_t pairs = uint32_t(p.uv.size());
        lengths.push_back(24 + 4 * uint32_t(p.colours.size()) + 4 * pairs + (pairs ? 4 : 0));
        bytes_needed += lengths.back();
    }
    const uint32_t list = alloc(bytes_needed);
    uint32_t at = list;
    for (size_t i = 0; i < polys.size(); i++) {
        const dpc_poly_spec& p = polys[i];
        u8(at, uint8_t(p.uv.size()));
        u8(at + 2, uint8_t(lengths[i] / 4));
        for (uint32_t k = 0; k < p.corners.size() && k < 4; k++)
            u16(at + 4 + 2 * k, uint16_t(p.corners[k]));
        u16(at + 12, uint16_t(p.nx));
        u16(at + 14, uint16_t(p.ny));
        // The cast of nz keeps a negative value's sign bits out of the upper half. The colour
        // count has four bits, so at most 15 fit. Kind 4, one colour and nz 4096 give 0x10041000.
        u32(at + 16, uint16_t(p.nz) | uint32_t(p.kind) << 16 | uint32_t(p.colours.size()) << 28);
        u32(at + 20, p.fog);
        uint32_t c = at + 24;
        for (uint32_t colour : p.colours) {
            u32(c, colour);
            c += 4;
        }
        for (const auto& uv : p.uv) {
            u16(c, uv.first);
            u16(c + 2, uint16_t(uv.second));
            c += 4;
        }
        // c now stands behind the last pair, at the extra four bytes counted for textured records
        // only.
        if (!p.uv.empty())
            u16(c, p.tex_word);
        at += lengths[i];
    }
    const uint32_t n = alloc(44);
    u16(n + 2, id);
    ptr(n + 4, va);
    ptr(n + 8, va);
    ptr(n + 12, list);
    u32(n + 16, uint32_t(polys.size()));
    u32(n + 24, word);
    u32(n + 40, uint32_t(radius));
    return n;
}

uint32_t dpc_builder::cube(int16_t half, uint16_t tex_word, uint16_t size)
{
    std::vector<std::vector<int16_t>> v;
    // Bit 0 of the index picks the side in x, bit 1 in y and bit 2 in z: corner 5 is (half, -half,
    // half).
    for (int i = 0; i < 8; i++)
        v.push_back({int16_t(i & 1 ? half : -half), int16_t(i & 2 ? half : -half), int16_t(i & 4 ? half : -half)});
    // Each face's corners in order around it, and its axis and side.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const int axis[6] = {2, 2, 1, 1, 0, 0}, side[6] = {-1, 1, -1, 1, -1, 1};
    std::vector<dpc_poly_spec> polys;
    const uint16_t m = uint16_t(size - 1);
    for (int f = 0; f < 6; f++) {
        dpc_poly_spec p;
        p.kind = 4;
        int c[4] = {faces[f][0], faces[f][1], faces[f][2], faces[f][3]};
        // Front faces go clockwise on the screen: (v1 - v0) x (v2 - v0) points into the cube.
        int d1[3], d2[3];
        for (int k = 0; k < 3; k++) {
            d1[k] = v[size_t(c[1])][size_t(k)] - v[size_t(c[0])][size_t(k)];
            d2[k] = v[size_t(c[2])][size_t(k)] - v[size_t(c[0])][size_t(k)];
        }
        // The product reaches 4 x half x half, which fits an int for half up to 23170.
        const int cross[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                              d1[0] * d2[1] - d1[1] * d2[0]};
        // Swapping the second and fourth corners reverses the winding but keeps the first. Face 0
        // starts as 0, 2, 3, 1 with a z product of -4 x half x half; times side -1 that is
        // positive, so it becomes 0, 1, 3, 2.
        if (cross[axis[f]] * side[f] > 0)
            std::swap(c[1], c[3]);
        for (int k : c)
            p.corners.push_back(int16_t(k));
        int16_t* n[3] = {&p.nx, &p.ny, &p.nz};
        // All three components are written, because nz defaults to 0x2000, which would mean no
        // normal.
        for (int k = 0; k < 3; k++)
            *n[k] = int16_t(k == axis[f] ? 4096 * side[f] : 0);
        p.uv = {{0, 0}, {m, 0}, {m, int16_t(m)}, {0, int16_t(m)}};
        p.tex_word = tex_word;
        p.colours = {0x808080};
        polys.push_back(p);
    }
    // The corners lie about 1.73 x half from the centre, so this radius encloses them.
    return poly_mesh(v, polys, 2 * half);
}

uint32_t dpc_builder::group(std::initializer_list<uint32_t> children, int32_t radius, uint8_t flags)
{
    const uint32_t n = alloc(24 + 4 * uint32_t(children.size()));
    u8(n, 1);
    u32(n + 16, uint32_t(radius));
    // The count is a single byte, so a group can hold at most 255 children.
    u8(n + 20, uint8_t(children.size()));
    u8(n + 21, flags);
    uint32_t i = 0;
    for (uint32_t c : children)
        ptr(n + 24 + 4 * i++, c);
    return n;
}

uint32_t dpc_builder::range(int32_t x, int32_t y, int32_t z, std::initializer_list<std::vector<uint32_t>> entries)
{
    std::vector<uint32_t> at;
    // Each entry needs three values, the third being the child's file offset; a shorter one
    // throws. The entry records are laid out before the node, which points to them.
    for (const std::vector<uint32_t>& e : entries) {
        const uint32_t r = alloc(12);
        u32(r, e.at(0));
        u32(r + 4, e.at(1));
        ptr(r + 8, e.at(2));
        at.push_back(r);
    }
    const uint32_t n = alloc(20 + 4 * uint32_t(at.size()));
    u8(n, 2);
    u32(n + 4, uint32_t(x));
    u32(n + 8, uint32_t(y));
    u32(n + 12, uint32_t(z));
    u32(n + 16, uint32_t(at.size()));
    for (uint32_t i = 0; i < at.size(); i++)
        ptr(n + 20 + 4 * i, at[i]);
    return n;
}

uint32_t dpc_builder::transform(const int32_t (&m)[9], int32_t x, int32_t y, int32_t z,
                                std::initializer_list<uint32_t> children)
{
    const uint32_t n = alloc(56 + 4 * uint32_t(children.size()));
    u8(n, 5);
    for (uint32_t i = 0; i < 9; i++)
        u32(n + 4 + 4 * i, uint32_t(m[i]));
    u32(n + 40, uint32_t(x));
    u32(n + 44, uint32_t(y));
    u32(n + 48, uint32_t(z));
    u8(n + 54, uint8_t(children.size()));
    uint32_t i = 0;
    for (uint32_t c : children)
        ptr(n + 56 + 4 * i++, c);
    return n;
}

uint32_t dpc_builder::offset(int32_t x, int32_t y, int32_t z, std::initializer_list<uint32_t> children)
{
    const uint32_t n = alloc(20 + 4 * uint32_t(children.size()));
    u8(n, 4);
    u32(n + 4, uint32_t(x));
    u32(n + 8, uint32_t(y));
    u32(n + 12, uint32_t(z));
    u8(n + 18, uint8_t(children.size()));
    uint32_t i = 0;
    for (uint32_t c : children)
        ptr(n + 20 + 4 * i++, c);
    return n;
}

uint32_t dpc_builder::anim(uint8_t mode, std::initializer_list<uint32_t> children)
{
    const uint32_t n = alloc(32 + 4 * uint32_t(children.size()));
    u8(n, 3);
    // At least one child is needed: three give last step 2, while an empty list would wrap to 255.
    u8(n + 9, uint8_t(children.size() - 1)); // last step
    u8(n + 10, mode);
    u8(n + 11, uint8_t(children.size()));
    u8(n + 13, 1);
    uint32_t i = 0;
    for (uint32_t c : children)
        ptr(n + 32 + 4 * i++, c);
    return n;
}

uint32_t dpc_builder::choice(uint16_t id, const std::vector<uint32_t>& children, uint8_t step)
{
    const uint32_t n = alloc(16 + 4 * uint32_t(children.size()));
    u8(n, 9);
    u16(n + 2, id);
    u8(n + 6, uint8_t(children.size()));
    u8(n + 7, step);
    for (uint32_t i = 0; i < children.size(); i++)
        ptr(n + 16 + 4 * i, children[i]);
    return n;
}

uint32_t dpc_builder::sprite_mesh(const std::vector<sprite>& rects, uint32_t colours, uint32_t pairs)
{
    const uint32_t size = 24 + 4 * colours + 4 * pairs + 4;
    const uint32_t list = alloc(size * uint32_t(rects.size()));
    for (uint32_t i = 0; i < rects.size(); i++) {
        const sprite& r = rects[i];
        const uint32_t p = list + size * i;
        u8(p, uint8_t(pairs));
        u8(p + 2, uint8_t(size / 4));
        // pairs serves as the corner kind too, 3 for a triangle and 4 for a quad, and must not
        // exceed the four corners below.
        u32(p + 16, pairs << 16 | colours << 28);
        const uint32_t t = p + 24 + 4 * colours;
        // Right and lower edges are kept in a byte, so u 200 with width 56 wraps to 0.
        const uint8_t corners[4][2] = {{r.u, r.v}, {uint8_t(r.u + r.w), r.v}, {uint8_t(r.u + r.w), uint8_t(r.v + r.h)},
                                       {r.u, uint8_t(r.v + r.h)}};
        for (uint32_t k = 0; k < pairs; k++) {
            u16(t + 4 * k, corners[k][0]);
            u16(t + 4 * k + 2, corners[k][1]);
        }
        u16(t + 4 * pairs, r.tex);
    }
    // The vertex pointers stay null, as no vertex array is made for sprites.
    const uint32_t n = alloc(44);
    u8(n, 0);
    ptr(n + 12, list);
    u32(n + 16, uint32_t(rects.size()));
    return n;
}

uint32_t dpc_builder::record(uint8_t kind, uint32_t size)
{
    // The size must be at least 1 for the kind byte; the caller can fill in the rest through the
    // returned offset.
    const uint32_t n = alloc(size);
    u8(n, kind);
    return n;
}

std::vector<uint8_t> dpc_builder::file() const
{
    // The table goes onto a copy, so the builder stays unchanged and more nodes and roots can be
    // added before another call. Without roots the table is just a count of 0.
    dpc_builder b = *this;
    const uint32_t table = b.alloc(4 + 4 * uint32_t(roots.size()));
    b.u32(table, uint32_t(roots.size()));
    for (uint32_t i = 0; i < roots.size(); i++)
        b.ptr(table + 4 + 4 * i, roots[i]);
    b.ptr(20, table);
    return b.bytes;
}

} // namespace mkgame
