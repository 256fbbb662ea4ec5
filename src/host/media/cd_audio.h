// The CD player of the emulated cdaudio device: plays sector ranges of the
// disc image into the audio mix, with pause, seek, volume and optional loop.
#pragma once
#include <cstdint>

struct cd_image;

enum cd_state { CD_STOPPED = 0, CD_PLAYING = 1, CD_PAUSED = 2 };

// Opens the device once; the image or null, the reason in *status.
cd_image* cd_audio_init(const char** status);
void cd_audio_play(uint32_t from, uint32_t to);
void cd_audio_stop();
void cd_audio_pause();
void cd_audio_resume();
void cd_audio_seek(uint32_t lba);
int cd_audio_state();
uint32_t cd_audio_pos();
uint32_t cd_audio_end();
int cd_audio_finished();
// Left volume in the low 16 bits, right in the high 16 bits.
void cd_audio_set_volume(uint32_t volume);
uint32_t cd_audio_get_volume();
int cd_audio_log();

// Closes the image and puts the player back as before the device's first
// open; the next open reads the settings again.
void cd_audio_reset();
// The mixer the device hangs on the mix; exposed for tests and benchmarks.
void cd_audio_mix(int32_t* acc, int frames);
