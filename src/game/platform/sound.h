// The sound object: the game's one DirectSound device with its primary
// buffer, its start-up, secondary buffers, and the thin wrappers through
// which the library plays, stops, locks and tunes buffers; the pan and pitch
// conversions of the game's scales, and the distance rule of a 3D sound.
#pragma once
#include "game/engine/sound.h"
#include "game/platform/sound_listener.h"
#include "host/dx/dx_service.h"
#include "host/runtime/guest_record.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

constexpr uint32_t PF_SOUND = 0xc850ec; // the sound object
constexpr sound_device THE_SOUND{PF_SOUND};
constexpr guest::ref<int32_t> sound_level{0xc850e0}; // 3 once sound started, 0 without sound
constexpr uint32_t PF_PITCH_TABLE = 0x4e86d0;        // 25 floats; entry 24 the reference
constexpr uint32_t PF_PITCH_ENTRIES = 25;
constexpr guest::array<float, PF_PITCH_ENTRIES> pitch_table{PF_PITCH_TABLE};

// A bank sample: its waveform block, how it plays, its WAVEFORMATEX and
// the DirectSound buffer made of it.
struct sound_sample : guest::record<sound_sample, 68> {
    using record::record;
    // Which waveform of the bank's data section.
    auto waveform_block() const { return field<int32_t, 0>(); }
    auto volume() const { return field<int32_t, 4>(); }
    // From the file; the library does not use them.
    auto file_word8() const { return field<int32_t, 8>(); }
    auto loop() const { return field<int32_t, 12>(); }
    auto tuning() const { return field<int32_t, 16>(); }
    auto file_word20() const { return field<int32_t, 20>(); }
    auto base_step() const { return field<int32_t, 24>(); }
    auto top_step() const { return field<int32_t, 28>(); }
    auto span() const { return field<int32_t, 32>(); }
    auto frequency() const { return field<uint32_t, 36>(); }
    // Copied between the voices of a program; the load does not set it.
    auto carried() const { return field<int32_t, 40>(); }
    auto format() const { return block<WAVEFORMATEX, 44>(); }
    auto buffer() const { return field<uint32_t, 64>(); }
};

constexpr uint32_t DS_E_FAIL = 0x80004005, DSERR_BUFFERLOST = 0x88780096, DSERR_UNINITIALIZED = 0x887800AA;

// The back end of the wrappers: one DirectSound method or game function
// each. Out-values are host words, except the frequency and duplicate ones,
// which are guest addresses passed on.
struct ds_be {
    void* user;
    uint32_t (*play)(uint32_t buffer, uint32_t flags);
    uint32_t (*stop)(uint32_t buffer);
    uint32_t (*set_position)(uint32_t buffer, uint32_t position);
    uint32_t (*release)(uint32_t handle);
    uint32_t (*lock)(uint32_t buffer, uint32_t offset, uint32_t bytes, uint32_t p1, uint32_t l1, uint32_t p2,
                     uint32_t l2, uint32_t flags);
    uint32_t (*unlock)(uint32_t buffer, uint32_t p1, uint32_t l1, uint32_t p2, uint32_t l2);
    uint32_t (*status)(uint32_t buffer, uint32_t* out);
    uint32_t (*set_volume)(uint32_t buffer, int32_t volume);
    uint32_t (*get_volume)(uint32_t buffer, uint32_t* out);
    uint32_t (*set_pan)(uint32_t buffer, int32_t pan);
    uint32_t (*set_frequency)(uint32_t buffer, uint32_t frequency);
    uint32_t (*get_frequency)(uint32_t buffer, uint32_t out);
    uint32_t (*duplicate)(uint32_t device, uint32_t source, uint32_t out);
    uint32_t (*sfx_start)(uint32_t bank, uint32_t index, uint32_t key, uint32_t volume, uint32_t pan, uint32_t pitch);
};
extern const ds_be s_ds_be;

// A host copy of the sound object for one call.
struct sound_snapshot {
    uint32_t device, primary, word8, pan_reverse;
    const ds_be* be;
    float pitch[PF_PITCH_ENTRIES];
    int32_t range;
};

struct sample_snapshot {
    int32_t base_step, span;
    uint32_t base_frequency;
    uint32_t buffer;
};

// Translated functions.
uint32_t init_direct_sound(const rt_callbacks* cb, uint32_t object);
uint32_t sound_startup(const rt_callbacks* cb);
uint32_t sound_get_level(const rt_callbacks* cb);
uint32_t dsound_create_buffer(const rt_callbacks* cb, uint32_t object, uint32_t out, uint32_t bytes,
                                  uint32_t format, uint32_t flags);
uint32_t dserr_filter(const rt_callbacks* cb, uint32_t object, uint32_t hr);

// The conversions: pan -127..127 to hundredths of a decibel, pitch 0..99 to
// a frequency in Hz.
int32_t pf_ds_pan_value(int32_t pan);
uint32_t pf_ds_pitch_value(const sound_snapshot* s, const sample_snapshot* m, int32_t pitch);
// The frequency a sample plays at pitch 0 of the bank loader: rate scaled by
// the table's reference over the entry of its tuning step.
uint32_t pf_ds_tuned_frequency(const float* table, uint32_t rate, int32_t tuning);

uint32_t pf_ds_play(const sound_snapshot* s, uint32_t buffer, uint32_t flags);
uint32_t pf_ds_stop(const sound_snapshot* s, uint32_t buffer);
uint32_t pf_ds_release_buffer(const sound_snapshot* s, uint32_t buffer);
uint32_t pf_ds_release_device(const sound_snapshot* s);
uint32_t pf_ds_primary(const sound_snapshot* s);
uint32_t pf_ds_field8(const sound_snapshot* s);
uint32_t pf_ds_duplicate(const sound_snapshot* s, uint32_t out, uint32_t source);
uint32_t pf_ds_lock(const sound_snapshot* s, uint32_t buffer, uint32_t bytes, uint32_t p1, uint32_t l1, uint32_t p2,
                    uint32_t l2);
uint32_t pf_ds_unlock(const sound_snapshot* s, uint32_t buffer, uint32_t p1, uint32_t l1, uint32_t p2, uint32_t l2);
uint32_t pf_ds_set_position(const sound_snapshot* s, uint32_t buffer, uint32_t position);
uint32_t pf_ds_get_status(const sound_snapshot* s, uint32_t buffer, uint32_t* status);
uint32_t pf_ds_set_volume(const sound_snapshot* s, uint32_t buffer, int32_t volume);
uint32_t pf_ds_get_volume(const sound_snapshot* s, uint32_t buffer, uint32_t* volume);
uint32_t pf_ds_set_pan(const sound_snapshot* s, uint32_t buffer, int32_t pan);
uint32_t pf_ds_set_frequency(const sound_snapshot* s, uint32_t buffer, uint32_t frequency);
uint32_t pf_ds_get_frequency(const sound_snapshot* s, uint32_t buffer, uint32_t out);
uint32_t pf_ds_sample_set_pan(const sound_snapshot* s, const sample_snapshot* m, int32_t pan);
uint32_t pf_ds_sample_set_pitch(const sound_snapshot* s, const sample_snapshot* m, int32_t pitch);
uint32_t pf_ds_sample_is_playing(const sound_snapshot* s, const sample_snapshot* m, uint32_t* playing);
uint32_t pf_ds_play_at(const sound_snapshot* s, uint32_t bank, uint32_t index, uint32_t key, int32_t volume,
                       int32_t distance, int32_t lateral, uint32_t pitch);

// A host copy of the sound object at `object`, and of a bank sample's fields.
void pf_sound_snapshot(sound_snapshot* s, uint32_t object);
sample_snapshot pf_sample_snapshot(uint32_t sample);
