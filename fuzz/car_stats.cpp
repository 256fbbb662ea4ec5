// The car statistics extractor over the executable as data: either a whole
// file (it starts with "MZ"), or the bytes of a section that holds the
// set-up code at its address. The walk never reads outside the bytes, and a
// table it hands back holds what its count says.
#include "game/cars/type_stats.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {
volatile uint32_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pe_image pe{};
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
        if (pe_open(&pe, data, size) != 0)
            return 0;
    } else {
        pe = {data, size, 0x400000, 1, {}};
        pe.sections[0] = {CARSTATS_SETUP, uint32_t(size), 0};
    }
    car_stats_entry* table = nullptr;
    int count = 0;
    char msg[CARSTATS_MESSAGE];
    uint32_t probe = 0;
    if (car_stats_extract(&pe, &table, &count, msg, sizeof msg) == 0) {
        for (int i = 0; i < count; i++)
            for (int k = 0; k < table[i].count; k++)
                probe += table[i].pairs[k].offset + table[i].pairs[k].value + uint32_t(table[i].id);
    } else {
        probe += msg[0];
    }
    car_stats_free(table, count);
    sink = probe;
    return 0;
}
