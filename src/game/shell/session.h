// The session run: the display and input switched to the game, the level
// loaded, then one match-loop call per round until the session is over, and
// the front end's display put back.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// sessionRun's frame: the set-up, the session-over flag, the network end
// step's counter, the text buffer of the results, the two win counts of a
// single arena and the last round's code.
constexpr uint32_t SH_SESSION_FRAME = 80;
constexpr uint32_t SF_SETUP = 4, SF_OVER = 8, SF_NET_END_CAR = 24, SF_DIGITS = 60, SF_PLAYER_WINS = 64,
                   SF_OPPONENT_WINS = 68, SF_CODE = 72;

// One round-flag byte per human car, set through worldSet502f80 (value, index).
// Game functions the session calls beyond those of the game flow and the loader.
// The CD volume in percent and its floor.
constexpr uint32_t SH_CD_VOLUME = 0xc85098, SH_CD_VOLUME_FLOOR = 0xc8507c;
// The page shown when a tournament's tries have run out.
constexpr uint32_t T_TRIES_OUT = 0x4e2566;
// A human car record's health.
constexpr uint32_t HC_HEALTH = 472;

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
