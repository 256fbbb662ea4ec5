// Sound banks written here, loaded onto the emulated DirectSound: records,
// shared waveforms, frequencies from the pitch table, what a played sample
// sounds like; and banks that break the format's limits, refused before
// anything is made.
#include "game/platform/sound.h"
#include "game/platform/sound_bank.h"
#include "host/gamelib/watcom_crt.h"
#include "host/media/snd_dsound.h"
#include "host/runtime/game_files.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sound_bank_test {
namespace {

using pf_test::call;

// Writes sound banks into a game file, loads them through the game's own entry points, and checks
// the records, DirectSound buffers and mixed output that result. A test starts with a running
// sound device, two PCM blocks and a constructed bank object. A successful load fills the counts
// and array pointers in that object, and the fixture's lookups follow those pointers, so they hold
// only between a load and the free. The refusal test damages the same good bank in one way at a
// time.
constexpr uint32_t CONSTRUCT = 0x4bb1b0, LOAD = 0x4bb1f0, FREE = 0x4bb6c4, PROGRAM = 0x4bb738, THUNK = 0x4b9140;

struct Bank : snd_test::Sound {
    std::vector<uint8_t> pcm16, pcm8;
    uint32_t bank = 0;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_sound());
        pcm16 = kit::sox_pcm(44100, 16, 1, 64);
        pcm8 = kit::sox_pcm(22050, 8, 1, 48, 1000);
        // 64 mono frames of two bytes make 128, and 48 frames of one byte make 48. The refusal
        // test steps back over exactly those 48 bytes to reach a length field, so another size
        // would hit a different byte.
        ASSERT_EQ(pcm16.size(), 128u);
        ASSERT_EQ(pcm8.size(), 48u);
        bank = scratch.alloc(32);
        call(CONSTRUCT, {bank});
    }

    // Program 0: three voices of two samples (the 16-bit block, then the
    // 8-bit one, looping); program 1: two voices of one sample on the
    // 16-bit block a step higher; program 2: no voices.
    mkgame::bank_def two_blocks()
    {
        mkgame::bank_def d;
        mkgame::bank_sample a, b, c, lone;
        a.block = 0;
        a.base_step = 2;
        // The loaded record keeps the distance between the two steps as its span: 9 - 2 = 7.
        a.top_step = 9;
        b.block = 1;
        // One step up the pitch table doubles 22050 Hz to 44100, which lets the playing test
        // expect one output frame per source frame.
        b.tuning = 1;
        b.loop = 1;
        b.volume = 90;
        c.block = 0;
        c.tuning = 1;
        lone.block = 1;
        // The leading 3 counts voices, and each voice gets its own copy of the sample list. So 3 x
        // 2 samples here and 2 x 1 in the next program make the 8 that the load test expects.
        d.programs.push_back({3, 100, 5, 1, 2, {a, b}});
        d.programs.push_back({2, 127, 0, -1, 0, {c}});
        // With no voices, this program adds nothing to the voice and sample totals, although its
        // definition lists a sample.
        d.programs.push_back({0, 127, 0, 0, 0, {lone}});
        d.blocks.push_back({1, 44100, 16, pcm16});
        d.blocks.push_back({1, 22050, 8, pcm8});
        return d;
    }
    uint32_t load(const std::vector<uint8_t>& bytes, const std::string& name = "SOUND.BNK")
    {
        data.write(name, bytes);
        return call(LOAD, {bank, str(name)});
    }
    // Indexes run over the whole bank: voice v of program 0 has samples 2v and 2v + 1, and program
    // 1 has 6 and 7. The array pointer is read on each call because a load sets it and a free
    // clears it.
    uint32_t sample(uint32_t i) { return g_rd32(bank + 20) + sound_sample::size * i; }
    uint32_t voice(uint32_t i) { return g_rd32(bank + 12) + sound_voice::size * i; }
    snd_buffer* buffer_of(uint32_t i) { return ds_buffer_at(sound_sample(sample(i)).buffer()); }
};

TEST_F(Bank, ProgramsCopyTheirVoiceAndSharedBlocksGetDuplicates)
{
    ASSERT_EQ(load(mkgame::bank_bytes(two_blocks())), 0u);
    EXPECT_EQ(g_rd32(bank + 0), 3u);
    EXPECT_EQ(g_rd32(bank + 8), 5u);
    EXPECT_EQ(g_rd32(bank + 16), 8u);
    EXPECT_EQ(g_rd32(bank + 24), 2u);
    const uint32_t p0 = call(PROGRAM, {bank, 0}), p1 = call(PROGRAM, {bank, 1});
    EXPECT_EQ(p1, p0 + sound_program::size);
    // Three programs make 0 to 2 the valid indexes. One past the end and a negative index must
    // both answer 0, not an address outside the array.
    EXPECT_EQ(call(PROGRAM, {bank, 3}), 0u);
    EXPECT_EQ(call(PROGRAM, {bank, uint32_t(-1)}), 0u);
    EXPECT_EQ(sound_program(p0).first_voice(), voice(0));
    EXPECT_EQ(sound_program(p1).first_voice(), voice(3));
    EXPECT_EQ(sound_program(p0).voice_count(), 3u);
    for (uint32_t v = 0; v < 3; v++) {
        EXPECT_EQ(sound_voice(voice(v)).volume(), 100u);
        EXPECT_EQ(sound_voice(voice(v)).rank1(), 1u);
        EXPECT_EQ(sound_voice(voice(v)).rank2(), 2u);
        EXPECT_EQ(sound_voice(voice(v)).sample_count(), 2u);
        EXPECT_EQ(sound_voice(voice(v)).first_sample(), sample(2 * v));
        EXPECT_EQ(sound_sample(sample(2 * v)).span(), 7u);
        EXPECT_EQ(sound_sample(sample(2 * v + 1)).loop(), 1u);
        EXPECT_EQ(sound_sample(sample(2 * v + 1)).volume(), 90u);
        for (uint32_t k = 0; k < 3; k++)
            EXPECT_EQ(g_rd32(sound_program(p0).keys() + 4 * k), 0u);
    }
    EXPECT_EQ(sound_voice(voice(3)).first_sample(), sample(6));
    EXPECT_EQ(sound_voice(voice(4)).first_sample(), sample(7));

    // Block 0's first sample owns the waveform; every later one on it is a
    // duplicate with the same format and a frequency of its own tuning.
    struct row {
        uint32_t sample, owner, rate, bits, frequency;
    };
    // Tuning 1 doubles the block's rate, so sample 1 goes from 22050 to 44100 and samples 6 and 7
    // from 44100 to 88200. The rate inside the format stays the block's own.
    const row rows[] = {{0, 0, 44100, 16, 44100}, {1, 1, 22050, 8, 44100}, {2, 0, 44100, 16, 44100},
                        {3, 1, 22050, 8, 44100},  {6, 0, 44100, 16, 88200}, {7, 0, 44100, 16, 88200}};
    for (const row& r : rows) {
        snd_buffer* b = buffer_of(r.sample);
        ASSERT_NE(b, nullptr) << r.sample;
        EXPECT_EQ(b->store, buffer_of(r.owner)->store) << r.sample;
        // The 18-byte format starts at +44 of the record, which puts its rate at 44 + 4 = 48 and
        // its bit depth at 44 + 14 = 58.
        EXPECT_EQ(kit::guest_bytes(sample(r.sample) + 44, 18), kit::guest_bytes(sample(r.owner) + 44, 18));
        EXPECT_EQ(g_rd32(sample(r.sample) + 48), r.rate);
        EXPECT_EQ(g_rd16(sample(r.sample) + 58), r.bits);
        EXPECT_EQ(sound_sample(sample(r.sample)).frequency(), r.frequency) << r.sample;
        EXPECT_EQ(b->freq, r.frequency) << r.sample;
    }
    // Without this check, the owner comparisons above would also pass if both blocks had ended up
    // in one store.
    EXPECT_NE(buffer_of(0)->store, buffer_of(1)->store);
}

TEST_F(Bank, APlayedSampleSoundsAsItsPcm)
{
    ASSERT_EQ(load(mkgame::bank_bytes(two_blocks())), 0u);
    struct row {
        uint32_t sample;
        std::vector<int16_t> want;
    };
    std::vector<int16_t> want16, want8;
    for (size_t i = 0; i < pcm16.size(); i += 2) {
        // The 16-bit data is little-endian, low byte first. The mixer answers interleaved stereo,
        // so a mono frame is expected twice, once for each side.
        const int16_t v = int16_t(pcm16[i] | pcm16[i + 1] << 8);
        want16.insert(want16.end(), {v, v});
    }
    // 22050 Hz played at 44100: one output frame per source frame.
    for (uint8_t b : pcm8) {
        // 8-bit PCM is unsigned with silence at 128: byte 128 becomes 0, byte 0 becomes -32768 and
        // byte 200 becomes 18432.
        const int16_t v = int16_t((b - 128) * 256);
        want8.insert(want8.end(), {v, v});
    }
    for (const row& r : {row{4, want16}, row{5, want8}}) {
        // Samples 4 and 5 belong to the third voice, so duplicates are what is heard here. Flags
        // of 0 play the buffer once even though sample 5's record asks for looping, hence the
        // silent frame afterwards.
        ASSERT_EQ(call(gf::dsbuf_play, {PF_SOUND, sound_sample(sample(r.sample)).buffer(), 0}), 0u);
        EXPECT_EQ(mix(int(r.want.size() / 2)), r.want) << r.sample;
        EXPECT_EQ(mix(1), (std::vector<int16_t>{0, 0}));
    }
}

TEST_F(Bank, KeyTablesStartClearWhateverTheHeapHeld)
{
    // Heap memory the game used before, full of a caller's key.
    const uint32_t used = call(gf::malloc, {0x10000});
    ASSERT_NE(used, 0u);
    // If the load took its key tables from this memory without clearing them, a key would read
    // 0x07070707 instead of 0.
    g_fill(used, 7, 0x10000);
    call(gf::free, {used});
    ASSERT_EQ(load(mkgame::bank_bytes(two_blocks())), 0u);
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t program = call(PROGRAM, {bank, p});
        for (int32_t k = 0; k < sound_program(program).voice_count(); k++)
            EXPECT_EQ(g_rd32(sound_program(program).keys() + 4 * k), 0u) << p << " " << k;
    }
}

TEST_F(Bank, FreeingGivesTheBuffersAndArraysBack)
{
    ASSERT_EQ(call(THUNK, {bank, str("SOUND.BNK"), 0, 0}), uint32_t(-1)); // nothing written yet
    ASSERT_EQ(load(mkgame::bank_bytes(two_blocks())), 0u);
    // The buffer addresses must be read before the free, since the lookup goes through the sample
    // array pointer that the free sets to 0. One is the owner of block 0's waveform and the other
    // a duplicate of it.
    const uint32_t b0 = sound_sample(sample(0)).buffer(), b6 = sound_sample(sample(6)).buffer();
    EXPECT_EQ(call(FREE, {bank}), 0u);
    for (uint32_t at = 0; at < 24; at += 4)
        EXPECT_EQ(g_rd32(bank + at), 0u) << at;
    EXPECT_EQ(ds_buffer_at(b0), nullptr);
    EXPECT_EQ(ds_buffer_at(b6), nullptr);
    ASSERT_EQ(call(THUNK, {bank, str("SOUND.BNK"), 0, 0}), 0u); // loads again
}

TEST_F(Bank, BanksBeyondTheLimitsAreRefusedBeforeAnythingIsMade)
{
    // A row damages the bank either in its definition, before the bytes are made, or in the
    // finished bytes. The other function then does nothing.
    struct row {
        const char* what;
        std::function<void(mkgame::bank_def&)> change;
        std::function<void(std::vector<uint8_t>&)> cut;
    };
    const auto none = [](mkgame::bank_def&) {};
    const auto keep = [](std::vector<uint8_t>&) {};
    // The undamaged bank has 5 voices, 8 samples and block indexes 0 and 1, so totals of 6 and 7
    // or an index of 2 contradict it. The last row changes the low byte of the word before the
    // final waveform, making its length 255 where 48 bytes remain.
    const row rows[] = {
        {"wrong magic", none, [](std::vector<uint8_t>& b) { b[0] ^= 1; }},
        {"magic only", none, [](std::vector<uint8_t>& b) { b.resize(4); }},
        {"cut in the programs", none, [](std::vector<uint8_t>& b) { b.resize(60); }},
        {"cut in the first program's voice", none, [](std::vector<uint8_t>& b) { b.resize(41); }},
        {"cut in a waveform", none, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"absurd programs", [](mkgame::bank_def& d) { d.programs_count = 0x7fffffff; }, keep},
        {"absurd samples", [](mkgame::bank_def& d) { d.samples_count = 0x40000000; }, keep},
        {"negative voices", [](mkgame::bank_def& d) { d.programs[1].voices = -2; }, keep},
        {"voices disagree", [](mkgame::bank_def& d) { d.voices_count = 6; }, keep},
        {"samples disagree", [](mkgame::bank_def& d) { d.samples_count = 7; }, keep},
        {"block index too high", [](mkgame::bank_def& d) { d.programs[0].samples[1].block = 2; }, keep},
        {"negative block index", [](mkgame::bank_def& d) { d.programs[1].samples[0].block = -1; }, keep},
        {"more blocks than said", [](mkgame::bank_def& d) { d.blocks_count = 3; }, keep},
        {"73 blocks", [](mkgame::bank_def& d) { d.blocks.resize(73, d.blocks[1]); }, keep},
        {"too much data", [](mkgame::bank_def& d) { d.blocks[1].wave.resize(PF_BANK_MAX_DATA); }, keep},
        {"waveform length past the end",
         none, [](std::vector<uint8_t>& b) { b[b.size() - 48 - 4] = 0xff; }},
    };
    for (const row& r : rows) {
        mkgame::bank_def d = two_blocks();
        r.change(d);
        std::vector<uint8_t> bytes = mkgame::bank_bytes(d);
        r.cut(bytes);
        // Constructing again gives each row an empty bank, so pointers found after the load can
        // only come from that row.
        call(CONSTRUCT, {bank});
        rt_files_reset(); // each row's file is told of anew
        testing::internal::CaptureStderr();
        EXPECT_EQ(load(bytes), uint32_t(-1)) << r.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // The match stops before the reason in brackets, which is left open here and is printed if
        // the check fails.
        EXPECT_NE(err.find("pellvane: SOUND.BNK cannot be read whole (it is "), std::string::npos)
            << r.what << ": " << err;
        // The combined value is 0 only if none of the three words holds a pointer.
        EXPECT_EQ(g_rd32(bank + 4) | g_rd32(bank + 12) | g_rd32(bank + 20), 0u) << r.what;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(LOAD, {bank, str("MISSING.BNK")}), uint32_t(-1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MISSING.BNK cannot be read whole (it is missing)"),
              std::string::npos);
    // The refused files were all closed: a good bank still loads.
    EXPECT_EQ(load(mkgame::bank_bytes(two_blocks())), 0u);
}

TEST_F(Bank, TheLastBlockMayEndExactlyAtTheFileEnd)
{
    mkgame::bank_def d = two_blocks();
    // With no waveform bytes, the last block ends right after its 28-byte header.
    d.blocks[1].wave.clear();
    d.programs.pop_back();
    const std::vector<uint8_t> bytes = mkgame::bank_bytes(d);
    pf_bank_layout layout;
    const char* why = "";
    ASSERT_EQ(pf_bank_check(bytes.data(), bytes.size(), &layout, &why), 0) << why;
    // 28 + 128 + 28 = 184 bytes, with block 1 at 156. A bounds check must accept an end equal to
    // the file size, not only one below it.
    EXPECT_EQ(layout.data_bytes, 28 + pcm16.size() + 28);
    EXPECT_EQ(layout.block_at[1], 28 + pcm16.size());
    EXPECT_EQ(load(bytes), 0u);
}

} // namespace
} // namespace sound_bank_test
