// The audio record's volumes: the registry values they are kept in, their
// defaults, and the sets of five volumes that go to the mixer.
#pragma once
#include "game/engine/audio_record.h"
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"
#include "host/win32/winmm/winmm_records.h"

#include <cstdint>

// The sources of audio_apply_volume.
constexpr uint32_t AU_APPLY_STARTUP = 0, AU_APPLY_SAVED = 1, AU_APPLY_DIALOG = 2;

void sh_audio_init_user_volume(const ShellContext* c, uint32_t record);
void audio_read_settings(ShellContext52* c, uint32_t record);
void sh_audio_defaults(const ShellContext* c, uint32_t record);
void apply_audio_volume(ShellContext52* c, uint32_t record, uint32_t mode);
void sh_audio_commit(const ShellContext* c, uint32_t record);
uint32_t audio_cfg_destroy(ShellContext52* c, uint32_t record, uint8_t flags);
