// The match sound environment over guest memory, shared by the match's sound
// services and the car sounds.
#pragma once
#include "game/match/mt_audio.h"

const match_sound_env* bind_match_sound_env();
