// The session run: the display and input switched to the game, the level
// loaded, then one match-loop call per round until the session is over, and
// the front end's display put back.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// sessionRun's frame: the set-up, the session-over flag, the network end
// step's counter, the text buffer of the results, the two win counts of a
// single arena and the last round's code.
struct session_frame : guest::record<session_frame, 80> {
    using record::record;
    auto setup() const { return field<uint32_t, 4>(); }
    // Set to end the session at the top of the next turn of the loop.
    auto over() const { return field<uint32_t, 8>(); }
    // The network end step's car counter.
    auto net_end_car() const { return field<uint32_t, 24>(); }
    auto digits() const { return fields<char, 60, 3>(); }
    // The round wins of a single arena.
    auto player_wins() const { return field<uint16_t, 64>(); }
    auto opponent_wins() const { return field<uint16_t, 68>(); }
    // The last round's event code, the session's result.
    auto code() const { return field<uint8_t, 72>(); }
};
constexpr uint32_t SH_SESSION_FRAME = session_frame::size;

// One round-flag byte per human car, set through worldSet502f80 (value, index).
// Game functions the session calls beyond those of the game flow and the loader.
// The CD volume in percent and its floor.
constexpr uint32_t SH_CD_VOLUME = 0xc85098, SH_CD_VOLUME_FLOOR = 0xc8507c;
// The page shown when a tournament's tries have run out.
constexpr uint32_t T_TRIES_OUT = 0x4e2566;

// Runs the session's rounds; the last round's event code.
uint32_t session_run(const ShellContext* c, uint32_t frame, uint32_t setup);

// The CD music stopped and the CD volume dropped to its floor.
void sh_session_music_stop(const ShellContext* c);
// Waits at least minimum and at most maximum microseconds, returning early
// once past the minimum when control 18, 17, 22 or 20 is pressed.
void sh_session_wait_button(const ShellContext* c, uint32_t minimum, uint32_t maximum);
// A page of three centred lines through hud_show_message.
void sh_session_message3(const ShellContext* c, uint32_t setup, uint32_t font, uint32_t text1, uint32_t text2,
                         uint32_t text3);

// The round ends of the results module: a single arena's counts and page,
// the tournament's next step and the network's results table. Each may set
// the session-over flag.
void challenge_result(const ShellContext* c, uint32_t frame, uint32_t setup, uint32_t won);
void tournament_next(const ShellContext* c, uint32_t frame, uint32_t setup);
void network_round_end(const ShellContext* c, uint32_t frame, uint32_t setup);
