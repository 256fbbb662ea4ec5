// The key script (setting debug.keys, KX5_KEYS): scripted key presses, mouse
// moves and clicks at chosen script frames, pushed into SDL's own event queue so
// they travel the road of real input; and periodic screenshots on the same
// clock. Script frames follow the presented frames but never run slower than
// 60 a second of wall time. A wait step holds every step after it until the
// program shows a named screen or a text in a window; their frames then count
// from that moment, so a script follows a program that runs slower than
// another (one it plays with on the network) instead of the clock. A key can
// likewise stay down until a screen or a text shows.
#pragma once
#include <cstdint>

constexpr int KEYS_MAX_PRESSES = 1024;
constexpr int KEYS_SCANCODES = 512;

// Called by the presenter for every presented frame with its number.
void win32_keys_frame(int frame);
// Called by PeekMessageA on the main thread and by the presenter's overlay
// pass, so the script keeps time between presented frames.
void win32_keys_tick();
// 512 bytes by SDL scancode, 1 while the script holds the key.
const uint8_t* win32_keys_scripted();
// Presses or releases scancode 1..511 as the script would, unless the script
// already shows it so.
void win32_keys_virtual(int scancode, int down);

// The millisecond clock of the script; the monotonic clock unless a test sets
// it (or the frame clock, which the script then follows).
extern uint32_t (*win32_keys_clock)();
// The millisecond clock of a wait's time-out: wall time, frame clock or not.
extern uint32_t (*win32_keys_wall_clock)();

// Writes what is on screen into a BMP file, 0 on success; the presenter sets
// it before main. Without it every periodic screenshot fails.
void win32_keys_set_screenshot(int (*fn)(const char* path));

// Forgets the script, read again at the next frame, and puts the monotonic
// clocks back.
void win32_keys_reset();
