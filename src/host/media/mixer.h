// The emulated volume mixer.
#pragma once

// The effects and music gains, 0..256. Weak until the mixer is built: callers
// treat a null address as full gain (256).
int mixer_effects_gain() __attribute__((weak));
int mixer_music_gain() __attribute__((weak));
