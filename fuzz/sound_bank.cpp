// The sound-bank check over files of any bytes: it never reads outside the
// file, and what it passes is a layout the loader can trust: every block and
// waveform inside the data section, counts within the caps.
#include "game/platform/sound_bank.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so the sanitizer sees any read past its end.
    std::vector<uint8_t> file(data, data + size);
    pf_bank_layout layout;
    const char* why = "";
    if (pf_bank_check(file.data(), file.size(), &layout, &why) != 0)
        return 0;
    if (layout.data_offset + layout.data_bytes != size || layout.data_bytes > PF_BANK_MAX_DATA ||
        layout.blocks < 0 || layout.blocks > int32_t(PF_BANK_MAX_BLOCKS) || layout.programs > PF_BANK_MAX_PROGRAMS ||
        layout.voices > PF_BANK_MAX_VOICES || layout.samples > PF_BANK_MAX_SAMPLES)
        __builtin_trap();
    for (int32_t k = 0; k < layout.blocks; k++) {
        const uint64_t at = layout.block_at[k];
        if (at + 28 > layout.data_bytes)
            __builtin_trap();
        uint32_t length;
        memcpy(&length, file.data() + layout.data_offset + at + 24, 4);
        if (at + 28 + length > layout.data_bytes)
            __builtin_trap();
    }
    return 0;
}
