// Closing the game's sound device object (its destructor and its close),
// the linear-to-millibel volume scale, and the audio-settings constructor.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The sound device object.
struct sound_device : guest::record<sound_device, 32> {
    using record::record;
    auto dsound() const { return field<uint32_t, 0>(); }
    auto buffer() const { return field<uint32_t, 4>(); }
    auto word8() const { return field<uint32_t, 8>(); }
    auto word12() const { return field<uint32_t, 12>(); }
    auto volume() const { return field<uint32_t, 16>(); }
    // 1 from the constructor; nothing else reads it.
    auto word20() const { return field<uint32_t, 20>(); }
    auto open() const { return field<uint32_t, 24>(); }
    auto pan_reverse() const { return field<uint32_t, 28>(); }
};
constexpr uint32_t EN_DTOR_SCALE = 0x4e3710;  // three doubles
constexpr uint32_t EN_CLOSE_SCALE = 0x4e3728; // three doubles
// A volume scale: the volume's factor, the logarithm's weight and the floor
// below which the volume is silence.
struct volume_scale : guest::record<volume_scale, 24> {
    using record::record;
    auto factor() const { return field<double, 0>(); }
    auto weight() const { return field<double, 8>(); }
    auto floor() const { return field<double, 16>(); }
};
constexpr uint32_t EN_E_FAIL = 0x80004005;
constexpr int32_t EN_DSBVOLUME_MIN = -10000;

// The volume v in hundredths of a decibel, with the three doubles at k1..k3.
uint32_t dsound_volume_mb(uint32_t v, uint32_t k1, uint32_t k2, uint32_t k3);
uint32_t dsound_device_dtor(const rt_callbacks* cb, uint32_t object);
uint32_t dsound_close(const rt_callbacks* cb, uint32_t object);
uint32_t audio_settings_ctor(const rt_callbacks* cb, uint32_t object);
