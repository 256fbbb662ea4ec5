// The one SDL audio stream (44100 Hz, signed 16-bit stereo): the device and
// its lock, the DirectSound buffer slots the mix reads, and the mix callback.
#pragma once
#include <cstdint>

constexpr int SND_RATE = 44100;
constexpr int SND_SLOTS = 512;
constexpr int SND_ACC_FRAMES = 4096;
constexpr int SND_MIXERS = 4;

// Guest sample bytes shared by a buffer and its duplicates.
struct snd_store {
    uint32_t addr;
    uint32_t len;
    int32_t refs;
};

// The host half of an IDirectSoundBuffer. The mix reads it on the audio
// thread; game threads change it only under the audio device lock.
struct snd_buffer {
    int32_t primary;
    snd_store* store;
    uint32_t flags;
    int32_t channels;
    int32_t bits;
    int32_t align;
    uint32_t rate;
    uint32_t freq;   // 0: the format's rate
    int32_t volume;  // hundredths of a decibel, -10000..0
    int32_t pan;     // -10000..10000
    int32_t playing;
    int32_t looping;
    double pos;      // in sample frames
    uint8_t format[18];
};

// Adds frames stereo pairs of 32-bit samples into acc (left, right, ...).
typedef void (*snd_mix_fn)(int32_t* acc, int frames);

extern snd_buffer* snd_slots[SND_SLOTS];
extern int32_t snd_master_volume;
extern snd_mix_fn snd_extra_mix;

// Closes the device and empties the slots and mixers; the buffers themselves
// belong to their COM objects. The next open tries the device again.
void snd_mix_reset();
// 1 when the device is open (opening it on the first call), 0 without sound.
int snd_audio_open();
// Closes the audio device, waiting for a running mix: the buffers' samples lie
// in guest memory, which the program releases at its end.
void snd_audio_close();
// The SDL device id, 0 when none is open.
uint32_t snd_audio_device();
void snd_audio_lock();
void snd_audio_unlock();
// 0 when fn is in one of the mixer slots afterwards, -1 when all are taken.
int snd_mix_add(snd_mix_fn fn);
void snd_mix_remove(snd_mix_fn fn);

// The SDL audio callback; len bytes of the stream are filled.
void snd_mix(void* userdata, uint8_t* stream, int len);
