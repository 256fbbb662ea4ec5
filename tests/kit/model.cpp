/*
 * Builds model files in memory for tests. Each node call appends zeroed, word-aligned space to one
 * byte buffer, fills in its fields and returns the node's offset. Children are named by such
 * offsets, so they are built before their parent, and ptr turns an offset into an address based on
 * the link address. file then adds the table of roots and returns the finished bytes.
 */
#include "kit/model.h"

#include <cstring>

namespace kit {

// The 24 bytes are the file header. The word at 20 stays 0 until file points it at the root table.
dpc_builder::dpc_builder(uint32_t link_base, uint32_t shift_word) : link(link_base), shift(shift_word), bytes(24, 0)
{
    u32(0, 0x4d504344);
    u32(4, 67);
    u32(12, link);
    u32(16, shift);
}

// Sizes are rounded up to 4, so 6 bytes take 8 and the next offset stays aligned. It returns an
// offset, not a pointer, because a later resize may move the buffer.
uint32_t dpc_builder::alloc(uint32_t n)
{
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
    // at() checks the last byte to be written, so a write that would run over the end throws
    // before it changes anything; u32 does the same.
    memcpy(&bytes.at(at + 1) - 1, &v, 2);
}

void dpc_builder::u32(uint32_t at, uint32_t v)
{
    memcpy(&bytes.at(at + 3) - 3, &v, 4);
}

// Stores the address the target has once the file is loaded at link. Offset 0 gives link itself,
// so a null pointer is made by leaving the field unwritten.
void dpc_builder::ptr(uint32_t at, uint32_t target)
{
    u32(at, link + target);
}

uint32_t dpc_builder::mesh(int32_t x, int32_t y, int32_t z, int32_t radius, uint32_t polys, uint16_t tex_word)
{
    // Three vertices whose first words are 0, 10 and 20. The node's pointers at 4 and 8 both lead
    // to this one array.
    const uint32_t verts = alloc(3 * 8);
    for (uint32_t i = 0; i < 3; i++)
        u16(verts + 8 * i, uint16_t(i * 10));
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

// The child count is one byte, so a group can have at most 255 children.
uint32_t dpc_builder::group(std::initializer_list<uint32_t> children, int32_t radius, uint8_t flags)
{
    const uint32_t n = alloc(24 + 4 * uint32_t(children.size()));
    u8(n, 1);
    u32(n + 16, uint32_t(radius));
    u8(n + 20, uint8_t(children.size()));
    u8(n + 21, flags);
    uint32_t i = 0;
    for (uint32_t c : children)
        ptr(n + 24 + 4 * i++, c);
    return n;
}

// Each entry needs three values: two words stored as they are and the offset of a node, which
// becomes a pointer. A shorter entry throws. The node points to these 12-byte records, not to the
// nodes themselves.
uint32_t dpc_builder::range(int32_t x, int32_t y, int32_t z, std::initializer_list<std::vector<uint32_t>> entries)
{
    std::vector<uint32_t> at;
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

// Needs at least one child: the last step is the count less one, and 0 - 1 would be stored as 255.
uint32_t dpc_builder::anim(uint8_t mode, std::initializer_list<uint32_t> children)
{
    const uint32_t n = alloc(32 + 4 * uint32_t(children.size()));
    u8(n, 3);
    u8(n + 9, uint8_t(children.size() - 1)); // last step
    u8(n + 10, mode);
    u8(n + 11, uint8_t(children.size()));
    u8(n + 13, 1);
    uint32_t i = 0;
    for (uint32_t c : children)
        ptr(n + 32 + 4 * i++, c);
    return n;
}

uint32_t dpc_builder::sprite_mesh(const std::vector<sprite>& rects, uint32_t colours, uint32_t pairs)
{
    // With no colours and one pair this is 24 + 4 + 4 = 32 bytes with the texture word at 28, the
    // layout that mesh writes. pairs may be at most 4, the number of corners.
    const uint32_t size = 24 + 4 * colours + 4 * pairs + 4;
    const uint32_t list = alloc(size * uint32_t(rects.size()));
    for (uint32_t i = 0; i < rects.size(); i++) {
        const sprite& r = rects[i];
        const uint32_t p = list + size * i;
        u8(p, uint8_t(pairs));
        u8(p + 2, uint8_t(size / 4));
        u32(p + 16, pairs << 16 | colours << 28);
        const uint32_t t = p + 24 + 4 * colours;
        // The corners go round the rectangle from (u, v). Sums wrap at a byte: u 250 and w 10 give
        // 4.
        const uint8_t corners[4][2] = {{r.u, r.v}, {uint8_t(r.u + r.w), r.v}, {uint8_t(r.u + r.w), uint8_t(r.v + r.h)},
                                       {r.u, uint8_t(r.v + r.h)}};
        for (uint32_t k = 0; k < pairs; k++) {
            u16(t + 4 * k, corners[k][0]);
            u16(t + 4 * k + 2, corners[k][1]);
        }
        u16(t + 4 * pairs, r.tex);
    }
    const uint32_t n = alloc(44);
    u8(n, 0);
    ptr(n + 12, list);
    u32(n + 16, uint32_t(rects.size()));
    return n;
}

uint32_t dpc_builder::record(uint8_t kind, uint32_t size)
{
    const uint32_t n = alloc(size);
    u8(n, kind);
    return n;
}

std::vector<uint8_t> dpc_builder::file() const
{
    // Works on a copy, so the root table never enters the builder itself; a test can add nodes and
    // roots and call file again.
    dpc_builder b = *this;
    const uint32_t table = b.alloc(4 + 4 * uint32_t(roots.size()));
    b.u32(table, uint32_t(roots.size()));
    for (uint32_t i = 0; i < roots.size(); i++)
        b.ptr(table + 4 + 4 * i, roots[i]);
    b.ptr(20, table);
    return b.bytes;
}

} // namespace kit
