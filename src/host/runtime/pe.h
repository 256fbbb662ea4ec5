// A small reader of 32-bit PE files held in memory, for tables and texts that
// modules read out of the game executable's file.
#pragma once
#include <cstddef>
#include <cstdint>

struct pe_section_row {
    uint32_t va;
    uint32_t raw_size;
    uint32_t file_offset;
};

struct pe_image {
    const uint8_t* data;
    uint64_t size;
    uint32_t image_base;
    int nsections;
    pe_section_row sections[16];
};

int pe_open(pe_image* image, const uint8_t* data, uint64_t size);
const uint8_t* pe_at(const pe_image* image, uint32_t va, uint64_t len);
