#include "host/runtime/pe.h"

namespace {

constexpr int MAX_SECTIONS = 16;

uint32_t rd16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

int pe_open(pe_image* image, const uint8_t* data, uint64_t size)
{
    image->data = data;
    image->size = size;
    image->image_base = 0;
    image->nsections = 0;
    if (size < 64 || data[0] != 'M' || data[1] != 'Z')
        return -1;
    uint64_t nt = rd32(data + 0x3c);
    if (size < nt + 24)
        return -1;
    const uint8_t* h = data + nt;
    if (h[0] != 'P' || h[1] != 'E' || h[2] != 0 || h[3] != 0 || rd16(h + 4) != 0x14c)
        return -1;
    uint64_t opt_size = rd16(h + 20);
    uint32_t count = rd16(h + 6);
    if (size < nt + 24 + opt_size || opt_size < 32 || count > MAX_SECTIONS)
        return -1;
    image->image_base = rd32(h + 52);
    for (uint32_t i = 0; i < count; i++) {
        uint64_t at = nt + 24 + opt_size + 40 * uint64_t(i);
        if (at + 40 > size)
            return -1;
        const uint8_t* s = data + at;
        pe_section_row& row = image->sections[i];
        row.va = image->image_base + rd32(s + 12);
        row.raw_size = rd32(s + 16);
        row.file_offset = rd32(s + 20);
        if (row.file_offset == 0)
            row.raw_size = 0;
        else if (uint64_t(row.file_offset) + row.raw_size > size)
            return -1;
    }
    image->nsections = int(count);
    return 0;
}

const uint8_t* pe_at(const pe_image* image, uint32_t va, uint64_t len)
{
    for (int i = 0; i < image->nsections; i++) {
        const pe_section_row& row = image->sections[i];
        if (va < row.va)
            continue;
        uint32_t off = va - row.va;
        if (off < row.raw_size && uint64_t(uint32_t(row.va + row.raw_size - va)) >= len)
            return image->data + row.file_offset + off;
    }
    return nullptr;
}
