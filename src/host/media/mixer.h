// The emulated volume mixer.
#pragma once

// The effects and music gains, 0..256.
int mixer_effects_gain();
int mixer_music_gain();
