// The game set-up block: the game type, players, cars and the arena, which
// the front-end screens fill and the round, the HUD and the network read.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The game to be played: the screens fill it, the session and the level
// loader read it.
struct game_setup : guest::record<game_setup, 52> {
    using record::record;
    // 0 the attract demo, 1 and 2 tournaments, 3 a single arena, 4 .. 7 the
    // other games (5 .. 7 over the network).
    auto game_type() const { return field<uint8_t, 0>(); }
    auto player_count() const { return field<uint8_t, 1>(); }
    auto opponent_count() const { return field<uint8_t, 2>(); }
    // The car select chooses the cars of players from this slot on.
    auto first_player_slot() const { return field<uint8_t, 3>(); }
    // The computer opponent the opponent select is choosing.
    auto picking_opponent() const { return field<uint8_t, 4>(); }
    // Car 0 .. 14 of each player and computer opponent; 255 none.
    auto player_cars() const { return fields<uint8_t, 5, 8>(); }
    auto opponent_cars() const { return fields<uint8_t, 13, 9>(); }
    auto tries() const { return fields<uint8_t, 23, 8>(); }
    // 1 .. 12; also the event type.
    auto level() const { return field<uint8_t, 31>(); }
    // The tournament's extra rounds staged: car 13's, the boss's first and second.
    auto car13_round() const { return field<uint8_t, 32>(); }
    auto boss_game() const { return field<uint8_t, 33>(); }
    auto boss_second() const { return field<uint8_t, 34>(); }
    auto word_36() const { return field<uint32_t, 36>(); }
    // The options screen's two values: the computer drivers' difficulty, and
    // whether the world globe is shown.
    auto difficulty() const { return field<uint8_t, 40>(); }
    auto globe_shown() const { return field<uint8_t, 41>(); }
    auto player_bytes() const { return fields<uint8_t, 42, 8>(); }
    // Low bytes of the two sound settings, taken at start-up.
    auto music_volume() const { return field<uint8_t, 50>(); }
    auto sound_volume() const { return field<uint8_t, 51>(); }
};

constexpr game_setup the_game_setup{0x624ea8};
