// Sound banks of the game's format, written from a description: programs of
// one voice entry copied V times, sample entries, and PCM data blocks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkgame {

constexpr uint32_t BANK_MAGIC = 0x03067027;

// One sample entry, in the record's terms (the file keeps another order).
struct bank_sample {
    int32_t block = 0;
    int32_t volume = 127;
    int32_t word8 = 0;
    int32_t loop = 0;
    int32_t tuning = 0;
    int32_t word20 = 0;
    int32_t base_step = 0;
    int32_t top_step = 0;
};

struct bank_program {
    int32_t voices = 1;
    int32_t volume = 127, word4 = 0, rank1 = 0, rank2 = 0;
    std::vector<bank_sample> samples;
};

struct bank_block {
    uint16_t channels = 1;
    uint32_t rate = 11025;
    uint16_t bits = 8;
    std::vector<uint8_t> wave;
};

// The header's counts are the sums of the programs unless set (>= 0 here).
struct bank_def {
    std::vector<bank_program> programs;
    std::vector<bank_block> blocks;
    int64_t programs_count = -1, voices_count = -1, samples_count = -1, blocks_count = -1;
};

std::vector<uint8_t> bank_bytes(const bank_def& def);

} // namespace mkgame
