// The volume mixer behind the WINMM mixer API: speakers, wave and CD lines,
// turned into the effects and music gains the mix applies.
#pragma once
#include "host/media/mixer.h"

#include <cstdint>

enum snd_mixer_line { MIXER_SPEAKERS = 0, MIXER_WAVE = 1, MIXER_CD = 2, MIXER_LINES = 3 };

// The left (channel bit 0 clear) or right volume of a line, 0..0xFFFF.
uint32_t mixer_volume(int line, int channel);
int mixer_muted(int line);
void mixer_set_volume(int line, uint32_t left, uint32_t right);
void mixer_set_mute(int line, int on);
// Every line back at full volume, unmuted.
void mixer_reset();
