// The sound bank: the file of every sound effect, read into programs (one
// per effect) of identical voices with their samples, each sample given a
// DirectSound buffer, shared with a duplicate where two use one waveform.
#pragma once
#include "host/runtime/guest_record.h"
#include "host/runtime/bind.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t PF_BANK_MAGIC = 0x03067027;

// The bank record: the counts the file gives and the three arrays made of it
// (programs and samples by array new, the element count in the word before).
struct sound_bank : guest::record<sound_bank, 28> {
    using record::record;
    auto program_count() const { return field<int32_t, 0>(); }
    auto programs() const { return field<uint32_t, 4>(); }
    auto voice_count() const { return field<int32_t, 8>(); }
    auto voices() const { return field<uint32_t, 12>(); }
    auto sample_count() const { return field<int32_t, 16>(); }
    auto samples() const { return field<uint32_t, 20>(); }
    auto block_count() const { return field<int32_t, 24>(); }
};
// The game's sound-bank object: its bank record, then its method table.
struct sound_bank_object : guest::record<sound_bank_object, 32> {
    using record::record;
    auto bank() const { return block<sound_bank, 0>(); }
    // Method 0 plays a program.
    auto methods() const { return field<uint32_t, 28>(); }
};
// A program: its voices and their key table (one owner key a voice).
struct sound_program : guest::record<sound_program, 12> {
    using record::record;
    auto voice_count() const { return field<int32_t, 0>(); }
    auto first_voice() const { return field<uint32_t, 4>(); }
    auto keys() const { return field<uint32_t, 8>(); }
};
// A voice: its volume, its ranks in the slot budget and its samples.
struct sound_voice : guest::record<sound_voice, 24> {
    using record::record;
    auto volume() const { return field<int32_t, 0>(); }
    // From the file; the library does not use it.
    auto file_word4() const { return field<int32_t, 4>(); }
    auto rank1() const { return field<int32_t, 8>(); }
    auto rank2() const { return field<int32_t, 12>(); }
    auto sample_count() const { return field<int32_t, 16>(); }
    auto first_sample() const { return field<uint32_t, 20>(); }
};
// A waveform's header in the bank's data section; the waveform follows it.
struct bank_block_header : guest::record<bank_block_header, 28> {
    using record::record;
    auto channels() const { return field<uint16_t, 6>(); }
    auto samples_per_sec() const { return field<uint32_t, 8>(); }
    auto avg_bytes_per_sec() const { return field<uint32_t, 12>(); }
    auto block_align() const { return field<uint16_t, 16>(); }
    auto bits_per_sample() const { return field<uint16_t, 18>(); }
    // Of the waveform, in bytes.
    auto length() const { return field<uint32_t, 24>(); }
};
// Element descriptors of the three arrays.
constexpr uint32_t PF_DESC_PROGRAM = 0x4e6318, PF_DESC_VOICE = 0x4e6304, PF_DESC_SAMPLE = 0x4e62f0;

// What a bank may hold. The waveforms go through one temporary block and
// two tables of the game's sizes; the record counts bound the guest heap and
// the DirectSound objects a bank takes (one a sample).
constexpr uint32_t PF_BANK_MAX_BLOCKS = 72;
constexpr uint32_t PF_BANK_MAX_DATA = 2500000;
constexpr int32_t PF_BANK_MAX_PROGRAMS = 4096, PF_BANK_MAX_VOICES = 16384, PF_BANK_MAX_SAMPLES = 4096;
constexpr uint64_t PF_BANK_MAX_FILE = 8u << 20;

// Where a checked bank file keeps its parts.
struct pf_bank_layout {
    int32_t programs, voices, samples, blocks;
    uint64_t data_offset; // the data section, after the program section and its one skipped byte
    uint64_t data_bytes;
    uint32_t block_at[PF_BANK_MAX_BLOCKS]; // each block's header, from the data section's start
};

// Checks a whole bank file before anything is made of it: the magic, counts
// within the caps and equal to the sums of the programs, every sample's
// block index below the block count, and every program entry, block header
// and waveform inside the file. 0, or -1 with a reason.
int pf_bank_check(const uint8_t* file, size_t size, pf_bank_layout* out, const char** why);

uint32_t sound_bank_construct(const rt_callbacks* cb, uint32_t bank);
uint32_t load_sound_bank(const rt_callbacks* cb, uint32_t bank, uint32_t path);
uint32_t sound_bank_free(const rt_callbacks* cb, uint32_t bank);
uint32_t sound_bank_destruct(const rt_callbacks* cb, uint32_t bank);
uint32_t bank_program(const rt_callbacks* cb, uint32_t bank, uint32_t index);
uint32_t group_read(const rt_callbacks* cb, uint32_t program, uint32_t file, uint32_t voice_slot,
                        uint32_t sample_slot);
uint32_t voice_read(const rt_callbacks* cb, uint32_t voice, uint32_t file, uint32_t sample_slot);
uint32_t sample_read_header(const rt_callbacks* cb, uint32_t sample, uint32_t file);
uint32_t create_sample(const rt_callbacks* cb, uint32_t sample, uint32_t header, uint32_t waveform,
                           uint32_t index);
uint32_t sound_bank_load_thunk(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
