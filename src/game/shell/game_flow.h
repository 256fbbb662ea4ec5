// The game flow: start-up of sound, display, input, the engine's tables and
// the intro, the front-end loop of screen functions, and the shut-down.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

// Guest data of the game flow.
constexpr uint32_t SH_SOUND_BANK_PTR = 0x626010, SH_CD_MUSIC_PTR = 0x626014, SH_SHUT_DOWN = 0x624db4,
                   SH_AUDIO_RECORD = 0x624edc, SH_GAME_SETUP = 0x624ea8, SH_PLAYER_RESULTS = 0x624db8,
                   SH_PLAYER_RESULTS_BYTES = 96, SH_DISPLAY = 0xc84840, SH_CD_AUDIO = 0xc850bc,
                   SH_DSOUND = 0xc850ec, SH_SOUND_SETTING_A = 0xc85098, SH_SOUND_SETTING_B = 0xc8508c,
                   SH_MESSAGE_BOX_SLOT = 0xc90524, SH_PICTURE_RECORD = 0x9f6c20;

// game_flow_init's frame.
constexpr uint32_t SH_FLOW_FRAME = 948;
constexpr uint32_t GF_PICTURE_PATH = 0, GF_BANK_PATH = 300, GF_MOVIE_PATH = 600, GF_SOUND_BANK = 900,
                   GF_CD_MUSIC = 932, GF_REG_KEY = 944;
// The shell sound bank object: seven cleared words, then its method table.
constexpr uint32_t SB_METHODS = 28, SB_METHOD_TABLE = 0x4e5700;
// The CD-music object's method table.
constexpr uint32_t CD_METHODS = 8;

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
constexpr game_fn<0x486870, 1> F_AUDIO_INIT_USER_VOLUME{};
constexpr game_fn<0x4bb1b0, 1> F_SOUND_BANK_CONSTRUCT{};
constexpr game_fn<0x4b92b0, 1> F_MUSIC_CD_CTOR{};
constexpr game_fn<0x4b3d80, 2, 3> F_DDRAW_INIT{};
constexpr game_fn<0x4b50f8, 2> F_DDRAW_SET_FLIP{};
constexpr game_fn<0x4b45a0, 5> F_DDRAW_SET_MODE{};
constexpr game_fn<0x4bb1e4, 2> F_SOUND_BANK_DESTRUCT{};
constexpr game_fn<0x49e0c0, 1> F_INPUT_MODE_SET{};
constexpr game_fn<0x4ac4b0, 2> F_REG_SET_PATH{};
constexpr game_fn<0x4ac550, 3> F_REG_CREATE{};
constexpr game_fn<0x4ac590, 1> F_REG_FLUSH{};
constexpr game_fn<0x46cbf4, 0> F_OT_ENTRIES{};
constexpr game_fn<0x46cbec, 0> F_PACKET_BUFFER{};
constexpr game_fn<0x498b2c, 2> F_RESOURCE_INIT{};
constexpr game_fn<0x472ec0, 0> F_SOUND_INIT{};
constexpr game_fn<0x45289c, 0> F_FONT_INIT{};
constexpr game_fn<0x499408, 3> F_FILE_BUILD_PATH{};
constexpr game_fn<0x4b9140, 2> F_SOUND_BANK_LOAD{};
constexpr game_fn<0x4b9c7c, 1> F_MOVIE_SET_DOUBLE_SIZE{};
constexpr game_fn<0x4b9674, 1> F_DSOUND_CLOSE{};
constexpr game_fn<0x4ba15c, 6> F_MOVIE_PLAY{};
constexpr game_fn<0x4b94f4, 1> F_DSOUND_INIT{};
constexpr game_fn<0x486bb4, 2> F_AUDIO_APPLY_VOLUME{};
constexpr game_fn<0x485338, 0> F_GAME_FLOW_LOOP{};
constexpr game_fn<0x4868c0, 1> F_AUDIO_COMMIT_VOLUME{};
constexpr game_fn<0x46f784, 1, 4> F_BG_TIM_LOAD{};
constexpr game_fn<0x46f7c4, 0, 2> F_BG_TIM_DRAW{};
constexpr game_fn<0x495b14, 0> F_DISPLAY_PRESENT{};
constexpr game_fn<0x493038, 0> F_CLOCK_US{};
constexpr game_fn<0x493748, 0> F_INPUT_POLL{};
constexpr game_fn<0x493694, 0> F_TIMER_CHECK_TIMEOUT{};
constexpr game_fn<0x4936ac, 2> F_INPUT_CHECK{};
constexpr game_fn<0x496184, 0> F_INPUT_RELEASE{};
constexpr game_fn<0x4a8f34, 0> F_WIDGET_MGR_BEGIN{};
constexpr game_fn<0x4b8fc8, 2> F_CD_SET_USE_AUX_VOLUME{};
constexpr game_fn<0x4a9c38, 0> F_INPUT_CONFIG_SAVE{};
constexpr game_fn<0x49e44c, 0> F_DINPUT_RELEASE{};
constexpr game_fn<0x495ad8, 0> F_DISPLAY_SETUP{};
constexpr game_fn<0x4b41a0, 2> F_DDRAW_RELEASE{};
constexpr game_fn<0x4a2ffc, 4> F_BACKGROUND_BLIT{};
constexpr uint32_t SH_HKLM = 0x80000002;

// Start-up lists, each called in order without arguments.
constexpr uint32_t SH_ENGINE_TABLES[] = {0x495924, 0x496fb4, 0x492f30, 0x493444};
constexpr uint32_t SH_GAME_MODULES[] = {0x44e060, 0x46cbfc, 0x4b84a0, 0x4b7fa4, 0x4b92c0};
constexpr uint32_t SH_SCENE_MODULES[] = {0x495328, 0x492df4, 0x493aa4, 0x4a1224, 0x457464};

// Brings the game up, runs the front-end loop until the player confirms the
// quit, and shuts down: 0; 1 or the mode change's result when the display
// cannot be set up. frame: the 948 bytes held for the whole flow.
uint32_t sh5_game_main(const ShellContext* c, uint32_t frame);
// Chains screen functions from the title until the quit is confirmed.
void sh2_shell_loop(ShellContext52* c);
// The shut-down steps, unless they have run.
uint32_t sh_display_init_once(const ShellContext* c);
// Redraws the background picture of the picture record.
void sh_render_reset(const ShellContext* c);
