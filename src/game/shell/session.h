// The session run: the display and input switched to the game, the level
// loaded, then one match-loop call per round until the session is over, and
// the front end's display put back.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

// sessionRun's frame: the set-up, the session-over flag, the network end
// step's counter, the text buffer of the results, the two win counts of a
// single arena and the last round's code.
constexpr uint32_t SH_SESSION_FRAME = 80;
constexpr uint32_t SF_SETUP = 4, SF_OVER = 8, SF_NET_END_CAR = 24, SF_DIGITS = 60, SF_PLAYER_WINS = 64,
                   SF_OPPONENT_WINS = 68, SF_CODE = 72;

// One round-flag byte per human car, set through worldSet502f80 (value, index).
constexpr game_fn<0x4575b8, 2> F_ROUND_FLAG_SET{};
// Game functions the session calls beyond those of the game flow and the loader.
constexpr game_fn<0x4753a4, 1> F_LEVEL_LOAD_ASSETS{};
constexpr game_fn<0x475af8, 1> F_CAR_MODELS_LOAD{};
constexpr game_fn<0x45c328, 1> F_GAME_SET_MODE{};
constexpr game_fn<0x464d68, 0> F_SESSION_RENUMBER{};
constexpr game_fn<0x463268, 0> F_SESSION_BIND_IDS{};
constexpr game_fn<0x4632c8, 0> F_SESSION_PLAYER_COUNT{};
constexpr game_fn<0x458034, 1> F_HUMAN_SET_COUNT{};
constexpr game_fn<0x45b370, 1> F_AI_SET_DIFFICULTY{};
constexpr game_fn<0x49ea68, 1> F_RENDER_MODE{};
constexpr game_fn<0x495af8, 1> F_DISPLAY_MODE{};
constexpr game_fn<0x46c17c, 0> F_SETTINGS_LOAD{};
constexpr game_fn<0x46b354, 0> F_PAUSE_MENU_INIT{};
constexpr game_fn<0x473f60, 1> F_ROUND_START_MUSIC{};
constexpr game_fn<0x47312c, 1> F_SOUND_STOP_IF_ON{};
constexpr game_fn<0x452d48, 1, 2> F_FONT_COLOUR_SET{};
constexpr game_fn<0x46c6fc, 0> F_MAIN_LOOP{};
constexpr game_fn<0x4b8f48, 2> F_CD_SET_VOLUME{};
constexpr game_fn<0x46cb44, 0> F_EVENTS_RESET{};
constexpr game_fn<0x452d28, 0> F_PALETTE_MODE{};
constexpr game_fn<0x47506c, 13> F_HUD_SHOW_MESSAGE{};
constexpr game_fn<0x4958d8, 0> F_SCREEN_WIDTH{};
constexpr game_fn<0x4958e4, 0> F_SCREEN_HEIGHT{};
constexpr game_fn<0x45ba64, 1> F_PLAYER_CAR_RESET{};
constexpr game_fn<0x46c384, 0> F_SETTINGS_SAVE{};
constexpr game_fn<0x46c5fc, 0> F_DETAIL_SET_HIGH{};
constexpr game_fn<0x496304, 3> F_DISPLAY_WIDTH{};
constexpr game_fn<0x46fc14, 0> F_BOSS_MUSIC_CLEAR{};
constexpr game_fn<0x458004, 0> F_WORLD_TEARDOWN{};
// The CD volume in percent and its floor.
constexpr uint32_t SH_CD_VOLUME = 0xc85098, SH_CD_VOLUME_FLOOR = 0xc8507c;
// The page shown when a tournament's tries have run out.
constexpr uint32_t T_TRIES_OUT = 0x4e2566;
// A human car record's health.
constexpr uint32_t HC_HEALTH = 472;

// Runs the session's rounds; the last round's event code.
uint32_t sh4_session_run(const ShellContext* c, uint32_t frame, uint32_t setup);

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
