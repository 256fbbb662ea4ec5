// The PE reader over arbitrary bytes: reading headers and rows or opening
// never reads outside them, and every range it hands out lies inside them.
#include "host/runtime/pe.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {
volatile uint32_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t probe = 0;
    // Every row the headers claim, as the loader and the table search walk them.
    pe_headers h;
    if (pe_read_headers(&h, data, size) == PE_OK) {
        pe_section_header s;
        for (uint32_t i = 0; pe_section_at(&h, i, &s) == PE_OK; i++)
            probe += s.raw_offset + s.rva;
    }
    pe_image img;
    if (pe_open(&img, data, size) != 0) {
        sink = probe;
        return 0;
    }
    for (int i = 0; i < img.nsections; i++) {
        const pe_section_row& row = img.sections[i];
        // Each section's first and last raw byte, the whole of it, and one past.
        const uint32_t starts[] = {row.va, row.va + row.raw_size - 1, row.va + row.raw_size};
        for (uint32_t va : starts) {
            for (uint64_t len : {uint64_t(0), uint64_t(1), uint64_t(row.raw_size), uint64_t(4)}) {
                const uint8_t* p = pe_at(&img, va, len);
                if (p && len) {
                    uint8_t first = 0, last = 0;
                    std::memcpy(&first, p, 1);
                    std::memcpy(&last, p + len - 1, 1);
                    probe += first + last;
                }
            }
        }
    }
    // An address taken from the input itself.
    if (size >= 68) {
        uint32_t va;
        std::memcpy(&va, data + 64, 4);
        if (const uint8_t* p = pe_at(&img, va, 16))
            probe += p[15];
    }
    sink = probe;
    return 0;
}
