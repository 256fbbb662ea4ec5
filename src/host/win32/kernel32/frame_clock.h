// The debugging aid debug.frame_clock (KX5_FRAME_CLOCK=1): the kernel's clocks
// (timeGetTime, QueryPerformanceCounter, message times, the key script's
// clock) follow the presented frames instead of real time, so two runs with
// the same keys run the same frames with the same random numbers.
#pragma once
#include <cstdint>

// One frame's step: a little under 1/60 s, so that the rate the game measures
// from it stays 60 in spite of the microseconds its own readings add.
constexpr uint64_t FRAME_CLOCK_FRAME_US = 16600;

struct frame_clock {
    uint64_t now_us;
    uint64_t reads; // since the last present
};

// A reading: the time, after which the clock moves on by one microsecond more
// than at the reading before (since the last present).
uint64_t frame_clock_read(frame_clock* c);
// A present: the clock moves to the next frame boundary.
void frame_clock_present(frame_clock* c);

// The process's clock while the aid is on (read once from the settings).
bool w32_frame_clock_on();
// Marks the calling thread as the one whose readings move the clock.
void w32_frame_clock_own_thread();
// The time in microseconds; moves the clock when read on its own thread.
uint64_t w32_frame_clock_us();
// The time in milliseconds, never moving the clock.
uint32_t w32_frame_clock_peek_ms();
// The same in microseconds.
uint64_t w32_frame_clock_peek_us();
// Called by the presenter for every presented frame.
void w32_frame_clock_present();
// At a present and at each look into the message queue of the game's thread:
// the network pacing (debug.net_lockstep) steps up to the clock's frame.
void w32_frame_clock_pace_network();
// Forgets the setting and starts the clock at 0; for tests.
void w32_frame_clock_reset();
