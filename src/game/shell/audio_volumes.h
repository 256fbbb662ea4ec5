// The audio record's volumes: the registry values they are kept in, their
// defaults, and the sets of five volumes that go to the mixer.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

constexpr uint32_t SH_AUDIO = 0x624edc;
// Audio record fields.
constexpr uint32_t AU_PARENT = 0, AU_METHODS = 52, AU_STARTUP_SET = 56, AU_SAVED_SETS = 76, AU_DIALOG_SET = 136,
                   AU_TONE_FLAG = 4384, AU_DONE = 4388, AU_DEVICE = 4392, AU_KEY = 4396;
// A volume set: five words; the saved sets, one per mixer device.
constexpr uint32_t AU_SET_SIZE = 20, AU_SAVED_COUNT = 3;
constexpr uint32_t VS_SPEAKERS = 0, VS_WAVE = 4, VS_CD = 8, VS_BASS = 12, VS_TREBLE = 16;
// The sources of audio_apply_volume.
constexpr uint32_t AU_APPLY_STARTUP = 0, AU_APPLY_SAVED = 1, AU_APPLY_DIALOG = 2;

void sh_audio_init_user_volume(const ShellContext* c, uint32_t record);
void audio_read_settings(ShellContext52* c, uint32_t record);
void sh_audio_defaults(const ShellContext* c, uint32_t record);
void apply_audio_volume(ShellContext52* c, uint32_t record, uint32_t mode);
void sh_audio_commit(const ShellContext* c, uint32_t record);
uint32_t audio_cfg_destroy(ShellContext52* c, uint32_t record, uint8_t flags);
