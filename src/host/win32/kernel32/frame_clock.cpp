#include "host/win32/kernel32/frame_clock.h"

#include "host/net/net_lockstep.h"
#include "host/runtime/settings.h"

#include <atomic>

namespace {

// A clock that moved only at presents would hold still in the game's waits
// that poll it without presenting (the intro pictures, the results pages),
// and they would spin for ever. So every reading between two presents moves
// it on by one microsecond more than the one before: n readings cover
// n(n+1)/2 microseconds, so a two-second wait ends after 2,000 readings while
// a frame's dozen readings add well under 0.1 ms. Only the game's main thread
// moves it; the readings of other threads (their number is the scheduler's
// choice) see it as it stands, so that nothing but the game's own steps
// decides the time it reads.
int on = -1;
frame_clock clock_now;
std::atomic<uint64_t> shown_us;
thread_local bool own_thread;

} // namespace

uint64_t frame_clock_read(frame_clock* c)
{
    const uint64_t t = c->now_us;
    c->reads++;
    c->now_us += c->reads;
    return t;
}

void frame_clock_present(frame_clock* c)
{
    c->now_us = (c->now_us / FRAME_CLOCK_FRAME_US + 1) * FRAME_CLOCK_FRAME_US;
    c->reads = 0;
}

bool w32_frame_clock_on()
{
    if (on < 0)
        on = settings_bool("debug.frame_clock", 0) ? 1 : 0;
    return on == 1;
}

void w32_frame_clock_own_thread()
{
    own_thread = true;
}

uint64_t w32_frame_clock_us()
{
    if (!own_thread)
        return shown_us.load();
    const uint64_t t = frame_clock_read(&clock_now);
    shown_us.store(clock_now.now_us);
    return t;
}

uint32_t w32_frame_clock_peek_ms()
{
    return uint32_t(shown_us.load() / 1000);
}

uint64_t w32_frame_clock_peek_us()
{
    return shown_us.load();
}

void w32_frame_clock_present()
{
    if (!own_thread)
        return;
    frame_clock_present(&clock_now);
    shown_us.store(clock_now.now_us);
}

void w32_frame_clock_pace_network()
{
    // The frame a reading of the clock falls in: the presents' count while
    // the game presents, and on with its readings in the front end's
    // windows, which present nothing. Without the frame clock the pacing
    // steps at presents only.
    if (!own_thread || !net_lockstep_on())
        return;
    if (w32_frame_clock_on())
        net_lockstep_reach(uint32_t(clock_now.now_us / FRAME_CLOCK_FRAME_US));
}

void w32_frame_clock_reset()
{
    on = -1;
    clock_now = {};
    shown_us.store(0);
}
