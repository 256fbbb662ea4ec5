/*
 * Writes a bank front to back: five header words, each program followed by its sample entries, one
 * zero byte, then the blocks with their format and wave data. The header comes first, so the
 * totals are summed before anything is written.
 */
#include "mkgame/bank.h"

#include <cstdio>

namespace mkgame {

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

void put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

} // namespace

std::vector<uint8_t> bank_bytes(const bank_def& def)
{
    int64_t voices = 0, samples = 0;
    for (const bank_program& p : def.programs) {
        voices += p.voices;
        // Samples count once per voice though they are written once per program: 3 voices with 2
        // samples add 6.
        samples += int64_t(p.voices) * int64_t(p.samples.size());
    }
    // Only a negative value means computed; a given 0 is written as 0.
    auto count = [](int64_t given, int64_t computed) { return uint32_t(given >= 0 ? given : computed); };
    std::vector<uint8_t> b;
    put32(b, BANK_MAGIC);
    put32(b, count(def.programs_count, int64_t(def.programs.size())));
    put32(b, count(def.voices_count, voices));
    put32(b, count(def.samples_count, samples));
    put32(b, count(def.blocks_count, int64_t(def.blocks.size())));
    for (const bank_program& p : def.programs) {
        put32(b, uint32_t(p.voices));
        for (int32_t w : {p.volume, p.word4, p.rank1, p.rank2, int32_t(p.samples.size())})
            put32(b, uint32_t(w));
        // This is the file's order, with tuning and word20 ahead of loop, unlike the struct.
        for (const bank_sample& s : p.samples)
            for (int32_t w : {s.block, s.volume, s.word8, s.tuning, s.word20, s.loop, s.base_step, s.top_step})
                put32(b, uint32_t(w));
    }
    b.push_back(0);
    for (const bank_block& k : def.blocks) {
        const uint16_t align = uint16_t(k.channels * k.bits / 8);
        for (int i = 0; i < 6; i++)
            b.push_back(0);
        put16(b, k.channels);
        put32(b, k.rate);
        put32(b, k.rate * align);
        put16(b, align);
        put16(b, k.bits);
        put32(b, 0);
        put32(b, uint32_t(k.wave.size()));
        b.insert(b.end(), k.wave.begin(), k.wave.end());
    }
    return b;
}

} // namespace mkgame
