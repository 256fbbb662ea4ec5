// The game flow: start-up of sound, display, input, the engine's tables and
// the intro, the front-end loop of screen functions, and the shut-down.
#pragma once
#include "game/platform/cd_music.h"
#include "game/platform/sound_bank.h"
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Guest data of the game flow.
constexpr uint32_t SH_SOUND_BANK_PTR = 0x626010, SH_CD_MUSIC_PTR = 0x626014, SH_SHUT_DOWN = 0x624db4,
                   SH_AUDIO_RECORD = 0x624edc, SH_GAME_SETUP = 0x624ea8, SH_PLAYER_RESULTS = 0x624db8,
                   SH_PLAYER_RESULTS_BYTES = 96, SH_DISPLAY = 0xc84840, SH_CD_AUDIO = 0xc850bc,
                   SH_DSOUND = 0xc850ec, SH_SOUND_SETTING_A = 0xc85098, SH_SOUND_SETTING_B = 0xc8508c,
                   SH_MESSAGE_BOX_SLOT = 0xc90524, SH_PICTURE_RECORD = 0x9f6c20;

// The shell's sound bank object and CD-music object.
constexpr guest::ref<uint32_t> shell_sound_bank{SH_SOUND_BANK_PTR}, shell_cd_music{SH_CD_MUSIC_PTR};
// Non-zero once the shut-down steps have run; the message box function.
constexpr guest::ref<uint32_t> shut_down_done{SH_SHUT_DOWN}, message_box_slot{SH_MESSAGE_BOX_SLOT};
// The music's and the sound's volume settings, in percent.
constexpr guest::ref<int32_t> music_volume_setting{SH_SOUND_SETTING_A}, sound_volume_setting{SH_SOUND_SETTING_B};
// The music's lowest volume, in percent.
constexpr guest::ref<int32_t> music_volume_floor{0xc8507c};

// game_flow_init's frame.
constexpr uint32_t SH_FLOW_FRAME = 948;
struct flow_frame : guest::record<flow_frame, SH_FLOW_FRAME> {
    using record::record;
    // Room for the paths of an intro picture, the sound bank and the movie.
    auto picture_path() const { return fields<char, 0, 300>(); }
    auto bank_path() const { return fields<char, 300, 300>(); }
    auto movie_path() const { return fields<char, 600, 300>(); }
    auto sound_bank() const { return block<sound_bank_object, 900>(); }
    auto cd_music() const { return block<music_cd, 932>(); }
    // The game's registry key object.
    auto reg_key() const { return field<uint32_t, 944>(); }
};
// The shell sound bank's method table.
constexpr uint32_t SB_METHOD_TABLE = 0x4e5700;
// An object's method table: the guest addresses of its methods in order.
using method_table = guest::array<uint32_t, 4>;

// Game texts passed by address: the sound banks (data kind 5), the intro
// pictures (kind 1), the movie (kind 6) and the quit question with its caption.
constexpr uint32_t T_SOUND_BANK = 0x4e21f8, T_SOUND_BANK_AFTER_MOVIE = 0x4e2559, T_INTRO_1 = 0x4e27bf,
                   T_INTRO_2 = 0x4e27d3, T_INTRO_3 = 0x4e27e7, T_INTRO_MOVIE = 0x4e27fa, T_QUIT_TEXT = 0x4e2b02,
                   T_QUIT_CAPTION = 0x4e2af2;

// Screen functions: the title is the first and the one after a refused quit.
constexpr uint32_t SH_SCREEN_TITLE = 0x4780fc;
// MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, and IDYES.
constexpr uint32_t SH_QUIT_STYLE = 0x134, SH_IDYES = 6;
// An intro picture stays until more than this many microseconds have passed.
constexpr uint32_t SH_INTRO_US = 1999999;

// Game functions the flow calls.
constexpr uint32_t SH_HKLM = 0x80000002;

// Start-up lists, each called in order without arguments.
using sh_engine_tables =
    game_fn_table<gf::tables_load, gf::resource_mgr_init, gf::timer_init, gf::input_setup>;
using sh_game_modules = game_fn_table<gf::subsys_game_data_init, gf::rt_buffers_init, gf::sound_settings_defaults,
                                      gf::sound_listener_defaults, gf::music_cd_open>;
using sh_scene_modules =
    game_fn_table<gf::lights_init, gf::cs_root_init, gf::view_init, gf::subsys_entities_init, gf::ua_init>;
inline constexpr const auto& SH_ENGINE_TABLES = sh_engine_tables::addresses;
inline constexpr const auto& SH_GAME_MODULES = sh_game_modules::addresses;
inline constexpr const auto& SH_SCENE_MODULES = sh_scene_modules::addresses;

// Brings the game up, runs the front-end loop until the player confirms the
// quit, and shuts down: 0; 1 or the mode change's result when the display
// cannot be set up. frame: the 948 bytes held for the whole flow.
uint32_t run_game_flow(const ShellContext* c, uint32_t frame);
// Chains screen functions from the title until the quit is confirmed.
void shell_loop(ShellContext52* c);
// The shut-down steps, unless they have run.
uint32_t sh_display_init_once(const ShellContext* c);
// Redraws the background picture of the picture record.
void sh_render_reset(const ShellContext* c);
