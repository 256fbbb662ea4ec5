// Sound-effect slots: requests of the frame (play, stop, volume, pan, pitch)
// on a program and owner key, kept in a priority list of 50 slots; once a
// frame the update drops the finished and stopped ones and applies the rest
// while the buffers they play stay within a budget.
#pragma once
#include "host/runtime/guest_record.h"
#include "host/runtime/bind.h"

#include <cstdint>

constexpr uint32_t PF_SFX = 0xc85124; // the slot manager
constexpr int32_t PF_SFX_SLOTS = 52, PF_SFX_LIST_MAX = 50;
// A slot: one request on a program and owner key, and what it costs.
struct sfx_slot : guest::record<sfx_slot, 40> {
    using record::record;
    auto program() const { return field<uint32_t, 0>(); }
    auto voice() const { return field<uint32_t, 4>(); }
    auto key() const { return field<uint32_t, 8>(); }
    // SFX_PLAY .. SFX_PITCH.
    auto flags() const { return field<uint32_t, 12>(); }
    auto volume() const { return field<int32_t, 16>(); }
    auto pan() const { return field<int32_t, 20>(); }
    auto pitch() const { return field<int32_t, 24>(); }
    auto buffers() const { return field<int32_t, 28>(); }
    auto rank2() const { return field<int32_t, 32>(); }
    auto rank1() const { return field<int32_t, 36>(); }
};
// The manager: its count, 52 slots, then in-use flags, next and previous
// links (a word a slot each) and the buffer budget. Slots 0 and 1 are the
// list's head and tail.
struct sfx_manager : guest::record<sfx_manager, 2712> {
    using record::record;
    auto count() const { return field<int32_t, 0>(); }
    sfx_slot slot(int32_t n) const { return guest::element<sfx_slot>(address() + 4, n); }
    auto in_use() const { return fields<int32_t, 2084, PF_SFX_SLOTS>(); }
    auto next() const { return fields<int32_t, 2292, PF_SFX_SLOTS>(); }
    auto prev() const { return fields<int32_t, 2500, PF_SFX_SLOTS>(); }
    auto budget() const { return field<int32_t, 2708>(); }
};
constexpr uint32_t SFX_PLAY = 1, SFX_STOP = 2, SFX_VOLUME = 4, SFX_PAN = 8, SFX_PITCH = 0x10;

// One sample of the voice an apply works on.
struct sfx_sample {
    int32_t volume;
    int32_t loop;
    uint32_t buffer;
};

struct voice_snapshot {
    int32_t volume;
    int32_t count;
    sfx_sample* samples;
    uint32_t voice;
    uint32_t first_sample;
};

struct sfx_slot_snapshot {
    uint32_t program;
    voice_snapshot* voice;
    uint32_t key;
    uint32_t flags;
    int32_t volume, pan, pitch;
};

// The apply's back end: the voice for (program, key) and the buffer and
// sample operations of the sound object. make gives 0 when no voice is had.
struct sfx_be {
    void* user;
    int (*make)(uint32_t program, uint32_t key, voice_snapshot* out);
    uint32_t (*set_volume)(uint32_t buffer, int32_t volume);
    uint32_t (*set_pan)(const voice_snapshot* v, int32_t i, int32_t pan);
    uint32_t (*set_pitch)(const voice_snapshot* v, int32_t i, int32_t pitch);
    uint32_t (*status)(uint32_t buffer, uint32_t* out);
    uint32_t (*play)(uint32_t buffer, uint32_t loop);
};
extern const sfx_be s_sfx_be;

// A volume of the game's 0..127 scale in hundredths of a decibel.
int32_t pf_sfx_volume_db(int32_t v);

uint32_t find_sfx_slot(const rt_callbacks* cb, uint32_t manager, uint32_t program, uint32_t key);
uint32_t update_sfx(const rt_callbacks* cb, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
uint32_t sfx_stop_all_thunk(const rt_callbacks* cb, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
uint32_t sfx_update_thunk(const rt_callbacks* cb, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);

int32_t sfx_slot_alloc(uint32_t manager, int32_t before);
uint32_t sfx_start(uint32_t bank, uint32_t index, uint32_t key, uint32_t volume, uint32_t pan, uint32_t pitch);
uint32_t stop_all_sfx();
uint32_t pf_sfx_slot_apply(sfx_slot_snapshot* s, const sfx_be* be);
uint32_t pf_sfx_request_play(sfx_slot_snapshot* s);
uint32_t pf_sfx_request_2(sfx_slot_snapshot* s);
uint32_t pf_sfx_request_volume(sfx_slot_snapshot* s, int32_t volume);
uint32_t pf_sfx_request_pan(sfx_slot_snapshot* s, int32_t pan);
uint32_t pf_sfx_request_pitch(sfx_slot_snapshot* s, int32_t pitch);

// The slot record at `slot` as a host copy, and its request fields written
// back.
sfx_slot_snapshot pf_sfx_slot_snapshot(uint32_t slot);
void pf_sfx_write_requests(uint32_t slot, const sfx_slot_snapshot& s);
// Applies the requests of the slot record at `slot` to its voice.
uint32_t sfx_slot_apply(uint32_t slot);
