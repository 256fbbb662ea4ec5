/*
 * Turns the bytes of a 32-bit PE file into header fields, section rows and, at last, pointers to
 * data by virtual address. pe_open takes the headers from pe_read_headers and the rows from
 * pe_section_at, and keeps each section's address beside its file offset; pe_at answers from those
 * rows alone. Nothing is copied, so the caller's bytes must stay in place while the image is in
 * use.
 */
#include "host/runtime/pe.h"

#include "host/runtime/bytes.h"

namespace {

constexpr int MAX_SECTIONS = 16;
constexpr uint64_t FILE_HEADER = 24; // the signature and the COFF header
constexpr uint64_t SECTION_ROW = 40;
// The signature, the COFF header and the optional header as far as ImageBase.
constexpr uint64_t THROUGH_IMAGE_BASE = FILE_HEADER + 32;

} // namespace

int pe_read_headers(pe_headers* h, const uint8_t* data, uint64_t size)
{
    *h = {};
    h->data = data;
    h->size = size;
    // The 64 bytes cover the four at 0x3c that are read next.
    if (size < 64 || data[0] != 'M' || data[1] != 'Z')
        return PE_NOT_PE;
    uint64_t nt = le32(data + 0x3c);
    if (size < nt + 4)
        return PE_CUT_SHORT;
    if (le32(data + nt) != 0x4550)
        return PE_NOT_PE;
    if (size < nt + THROUGH_IMAGE_BASE)
        return PE_CUT_SHORT;
    const uint8_t* p = data + nt;
    h->nt = nt;
    h->machine = le16(p + 4);
    h->nsections = le16(p + 6);
    h->opt_size = le16(p + 20);
    h->sections = nt + FILE_HEADER + h->opt_size;
    h->table_end = h->sections + SECTION_ROW * h->nsections;
    h->image_base = le32(p + 52);
    if (size >= nt + 0x84)
        h->import_rva = le32(p + 0x80);
    return PE_OK;
}

int pe_section_at(const pe_headers* h, uint32_t i, pe_section_header* out)
{
    if (i >= h->nsections)
        return PE_NO_SECTION;
    uint64_t at = h->sections + SECTION_ROW * i;
    if (at + SECTION_ROW > h->size)
        return PE_CUT_SHORT;
    const uint8_t* s = h->data + at;
    out->virtual_size = le32(s + 8);
    out->rva = le32(s + 12);
    out->raw_size = le32(s + 16);
    out->raw_offset = le32(s + 20);
    return PE_OK;
}

int pe_open(pe_image* image, const uint8_t* data, uint64_t size)
{
    image->data = data;
    image->size = size;
    image->image_base = 0;
    // Stays 0 until every row has passed, so pe_at finds nothing in an image that failed to open.
    image->nsections = 0;
    pe_headers h;
    if (pe_read_headers(&h, data, size) != PE_OK || h.machine != PE_MACHINE_I386)
        return -1;
    // image->sections has 16 rows, so a larger count must fail before the loop fills them.
    if (h.sections > size || h.opt_size < 32 || h.nsections > MAX_SECTIONS)
        return -1;
    image->image_base = h.image_base;
    for (uint32_t i = 0; i < h.nsections; i++) {
        pe_section_header s;
        if (pe_section_at(&h, i, &s) != PE_OK)
            return -1;
        pe_section_row& row = image->sections[i];
        row.va = image->image_base + s.rva;
        row.raw_size = s.raw_size;
        row.file_offset = s.raw_offset;
        // With raw_size 0 the row can never match in pe_at.
        if (row.file_offset == 0)
            row.raw_size = 0;
        else if (uint64_t(row.file_offset) + row.raw_size > size)
            return -1;
    }
    image->nsections = int(h.nsections);
    return 0;
}

const uint8_t* pe_at(const pe_image* image, uint32_t va, uint64_t len)
{
    for (int i = 0; i < image->nsections; i++) {
        const pe_section_row& row = image->sections[i];
        if (va < row.va)
            continue;
        uint32_t off = va - row.va;
        // The bytes left in the row must cover len: with va 0x401000 and raw_size 0x200, address
        // 0x4011F0 has 0x10 left, so 16 bytes fit and 17 do not.
        if (off < row.raw_size && uint64_t(uint32_t(row.va + row.raw_size - va)) >= len)
            return image->data + row.file_offset + off;
    }
    return nullptr;
}
