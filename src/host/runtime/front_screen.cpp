/*
 * Holds the current screen in one atomic and turns screens into names and back through a table
 * indexed by the enum's value.
 */
#include "host/runtime/front_screen.h"

#include "host/os/os.h"
#include "host/runtime/settings.h"

#include <atomic>
#include <cstdio>

namespace {

// The key script reads it from the presenter's pass as well as the game's thread.
std::atomic<int32_t> current{int32_t(front_screen::none)};

constexpr const char* NAMES[] = {"none",     "title",      "connection", "join",   "host",  "lobby",
                                 "car_select", "car_wait", "round",      "results", "other"};
// The count relies on other being the enum's last value; a screen added without a name stops the
// build.
static_assert(sizeof NAMES / sizeof NAMES[0] == int(front_screen::other) + 1);

} // namespace

void front_screen_set(front_screen screen)
{
    // The exchange returns the previous screen in the same step, so setting the same screen again
    // logs nothing.
    if (current.exchange(int32_t(screen)) != int32_t(screen) && settings_bool("debug.keys_log", 0))
        fprintf(stderr, "kx5 host: screen %s\n", front_screen_name(screen));
}

front_screen front_screen_current() { return front_screen(current.load()); }

const char* front_screen_name(front_screen screen)
{
    const int i = int(screen);
    // A value outside the enum must not index the table.
    return i >= 0 && i <= int(front_screen::other) ? NAMES[i] : "other";
}

bool front_screen_named(const char* name, front_screen* screen)
{
    // Case is ignored, and *screen is left untouched when no name matches.
    for (int i = 0; i <= int(front_screen::other); i++)
        if (os_strcasecmp(name, NAMES[i]) == 0) {
            *screen = front_screen(i);
            return true;
        }
    return false;
}

void front_screen_reset()
{
    current = int32_t(front_screen::none);
}
