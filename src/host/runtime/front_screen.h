// The screen the game shows, as its shell loop and its session say it: what
// the key script (debug.keys) waits for before it goes on, so that a script
// step follows the program's own progress rather than the clock.
#pragma once
#include <cstdint>

enum class front_screen : int32_t {
    none, // nothing shown yet
    title,
    connection, // the choice of a connection, to host or join on
    join,       // the sessions found, to join one
    host,       // the new session's name and game type
    lobby,
    car_select,
    car_wait, // the network's wait for every player's car
    round,
    results, // the results table between two network rounds
    other,   // any other front-end screen
};

// A new screen is logged with the keys (debug.keys_log).
void front_screen_set(front_screen screen);
front_screen front_screen_current();
// The screen's name as a script writes it (car_select), and back: false for
// a name that is none of them.
const char* front_screen_name(front_screen screen);
bool front_screen_named(const char* name, front_screen* screen);
// Back to none; for tests.
void front_screen_reset();
