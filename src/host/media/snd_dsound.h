// DirectSound over the one SDL audio stream: IDirectSound and
// IDirectSoundBuffer on the guest COM objects.
#pragma once
#include <cstdint>

constexpr uint32_t DS_E_INVALIDCALL = 0x88780032;
constexpr uint32_t DS_E_NODRIVER = 0x88780078;
constexpr uint32_t DS_E_ALREADYINITIALIZED = 0x887800AA;

constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;
constexpr uint32_t DSB_MAX_BYTES = 0x1000000;


struct snd_buffer;

uint64_t ds_direct_sound_create(const uint32_t* w, int n);
// The host half of a live IDirectSoundBuffer object, or null.
snd_buffer* ds_buffer_at(uint32_t object);
