// Reads the headers and section rows of 32-bit PE files for the image loader
// and the math library's table search, and opens whole images for tables and
// texts read out of the game executable. Offsets are 64-bit and checked
// against the bytes given.
#pragma once
#include <cstddef>
#include <cstdint>

enum pe_status {
    PE_OK = 0,
    PE_NOT_PE = -1,    // no MZ header or no PE signature where it points
    PE_CUT_SHORT = -2, // the bytes end before what is asked for
    PE_NO_SECTION = -3,
};

// The headers as read, each caller judging them by its own needs.
struct pe_headers {
    const uint8_t* data;
    uint64_t size;
    uint64_t nt; // file offset of the PE signature
    uint16_t machine;
    uint16_t nsections;
    uint16_t opt_size;
    uint64_t sections;  // file offset of the first section row
    uint64_t table_end; // just past the last section row
    uint32_t image_base;
    // The import directory's address, read wherever the bytes hold it whatever
    // SizeOfOptionalHeader says; 0 when they end before it.
    uint32_t import_rva;
};

// One row of the section table as written in the file.
struct pe_section_header {
    uint32_t virtual_size;
    uint32_t rva;
    uint32_t raw_size;
    uint32_t raw_offset; // 0 for a section without raw data
};

// The signature, file header and a PE32 optional header with all 16 directories.
constexpr uint64_t PE_FULL_HEADERS = 248;
constexpr uint16_t PE_MACHINE_I386 = 0x14c;

// Reads the headers from the first size bytes of a file, as far as ImageBase;
// PE_NOT_PE or PE_CUT_SHORT when they are not there.
int pe_read_headers(pe_headers* h, const uint8_t* data, uint64_t size);
// Row i of the section table; PE_NO_SECTION past the count, PE_CUT_SHORT
// when the row lies past the bytes.
int pe_section_at(const pe_headers* h, uint32_t i, pe_section_header* out);

struct pe_section_row {
    uint32_t va;
    uint32_t raw_size;
    uint32_t file_offset;
};

// A whole i386 image held in memory, for tables and texts that modules read
// out of the game executable's file.
struct pe_image {
    const uint8_t* data;
    uint64_t size;
    uint32_t image_base;
    int nsections;
    pe_section_row sections[16];
};

int pe_open(pe_image* image, const uint8_t* data, uint64_t size);
const uint8_t* pe_at(const pe_image* image, uint32_t va, uint64_t len);
