// The match sound environment over guest memory, shared by the match's sound
// services and the car sounds.
#pragma once
#include "game/match/sound_services.h"

const match_sound_env* bind_match_sound_env();
