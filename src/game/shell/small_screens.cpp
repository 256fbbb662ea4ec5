#include "game/shell/small_screens.h"

#include "game/shell/audio_volumes.h"
#include "game/shell/game_flow.h"
#include "game/shell/match_screens.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr auto F_BUILD_PATH = gf::en7_file_build_path;
constexpr auto F_DSOUND_OPEN = gf::pf4_dsound_init;
constexpr auto F_BANK_LOAD = gf::pf2_sound_bank_load_thunk;
constexpr auto F_APPLY_VOLUME = gf::audio_apply_volume;
constexpr auto F_BG_LOAD = gf::en7_render_set_background;
constexpr auto F_BG_BLIT = gf::en7_background_blit;
constexpr auto F_PRESENT = gf::en2_display_495b14;
constexpr auto F_BG_RELEASE = gf::en2_display_rect_24;
constexpr auto F_INPUT_CONFIG = gf::inputcfg_main;
constexpr auto F_AUDIO_CONFIG = gf::en3_audio_config_screen;
constexpr auto F_SOUND_STOP = gf::sound_stop;
constexpr auto F_SOUND_FLUSH = gf::sound_flush;
constexpr auto F_SOUND_METHOD1 = gf::sound_method1;
constexpr auto F_SOUND_PLAY = gf::sound_play;
constexpr auto F_SPRINTF = gf::crt_sprintf;
constexpr auto F_TIM_LOAD = gf::bg_tim_load;
constexpr auto F_TIM_DRAW = gf::bg_tim_draw;
constexpr auto F_CLEAR_SCREEN = gf::screenClearScreen;
constexpr auto F_TIMER_WAIT = gf::timer_wait;
constexpr uint32_t DSOUND = 0xc850ec, BANK_NAME = 0x4e2559, SMALL_BACKGROUND = 0x9f6c20;
constexpr uint32_t SAVE_PICTURE = 0x4e2887, LOAD_PICTURE = 0x4e289c, NETWORK_PICTURE = 0x4e28b1, JOIN_PICTURE = 0x4e28c6,
                   HOST_PICTURE = 0x4e28dc, HISTORY_MOVIE = 0x4e2a8f, CREDIT_FORMAT = 0x4e2ab0,
                   CREDIT_TEXT = 0x4e2aa0;
constexpr auto SAVE_SCREEN = gf::save_screen_run;
constexpr auto LOAD_SCREEN = gf::load_screen_run;
constexpr auto NETWORK_MENU = gf::netui_run;
constexpr auto JOIN_DIALOG = gf::netdlg_join_run;
constexpr auto HOST_DIALOG = gf::netdlg_host_run;
constexpr uint32_t SCR_HISTORY = 0x48429c;
constexpr uint32_t ACTION_SKIP = 19, ACTION_SKIP_TOO = 17, KIND_MOVIES = 6, KIND_SOUNDS = 5, KIND_PICTURES = 1;
constexpr uint32_t WAIT_ENDERS[4] = {18, 17, 22, 20};
constexpr uint32_t SOUND_MENU = 27, CREDIT_PICTURES = 7, CREDIT_SHOWN_US = 10000000;

uint32_t frame_of(const ShellContext* c)
{
    return uint32_t(c->frame);
}

bool active(const ShellContext* c, uint32_t action)
{
    return (sh_call(c, F_INPUT_CHECK, action, 0) & 0xff) != 0;
}

bool skip_pressed(const ShellContext* c)
{
    return active(c, ACTION_SKIP) || active(c, ACTION_SKIP_TOO);
}

// Shows the picture on the small screens' background, then runs the screen
// function with what the present gave.
template <class Screen> uint32_t modal(const ShellContext* c, uint32_t picture, Screen screen)
{
    const uint32_t f = frame_of(c);
    sh_call(c, F_BUILD_PATH, f, picture, KIND_PICTURES);
    sh_call(c, F_BG_LOAD, SMALL_BACKGROUND, f, 0);
    sh_call(c, F_BG_BLIT, SMALL_BACKGROUND, 0, 0, 0);
    return sh_call(c, screen, sh_call(c, F_PRESENT));
}

template <class Screen> uint32_t wrapped(const ShellContext* c, uint32_t picture, Screen screen)
{
    const uint32_t r = modal(c, picture, screen);
    sh_call(c, F_BG_RELEASE, SMALL_BACKGROUND);
    return r;
}

template <class Dialog> uint32_t network_dialog(const ShellContext* c, uint32_t picture, Dialog dialog)
{
    const uint32_t r = wrapped(c, picture, dialog);
    return r == 0 ? SCR_NETWORK : r == 4 ? SCR_LOBBY : SCR_TITLE;
}

void sync2(const ShellContext* c)
{
    sh_call(c, F_SOUND_FLUSH);
    sh_call(c, F_SOUND_METHOD1);
}

} // namespace

uint32_t sh_play_movie(const ShellContext* c, uint32_t movie)
{
    const uint32_t f = frame_of(c);
    sh_call(c, F_BUILD_PATH, f, movie, KIND_MOVIES);
    // The movie player takes the sound output while it plays.
    sh_call(c, F_DSOUND_CLOSE, DSOUND);
    const uint32_t r = sh_call(c, F_MOVIE_PLAY, f, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 15);
    sh_call(c, F_DSOUND_OPEN, DSOUND, BANK_NAME, KIND_SOUNDS, r);
    sh_call(c, F_BUILD_PATH, f, BANK_NAME, KIND_SOUNDS);
    sh_call(c, F_BANK_LOAD, sh_rd32(c, SH_SOUND_BANK_PTR), f);
    sh_call(c, F_APPLY_VOLUME, SH_AUDIO, AU_APPLY_SAVED);
    return r;
}

uint32_t sh_movie_skip_check(const ShellContext* c, uint32_t frame_number)
{
    sh_call(c, F_INPUT_POLL);
    if (int32_t(frame_number) <= 34)
        return 0;
    return skip_pressed(c) ? 1 : 0;
}

uint32_t sh_skip_check(const ShellContext* c)
{
    sh_call(c, F_INPUT_POLL);
    return skip_pressed(c) ? 1 : 0;
}

uint32_t sh_timer_wait(const ShellContext* c, uint32_t minimum, uint32_t maximum)
{
    const uint32_t start = sh_call(c, F_CLOCK_US);
    for (;;) {
        sh_call(c, F_INPUT_POLL);
        const uint32_t elapsed = sh_call(c, F_CLOCK_US) - start;
        if (elapsed < minimum)
            continue;
        for (uint32_t action : WAIT_ENDERS)
            if (active(c, action))
                return 1;
        if (int32_t(maximum) >= 0 && elapsed >= maximum)
            return 0;
    }
}

uint32_t sh_screen_save(const ShellContext* c)
{
    return wrapped(c, SAVE_PICTURE, SAVE_SCREEN) == 0xffffffff ? SCR_TITLE : SCR_WORLD_GLOBE;
}

uint32_t sh_screen_password(const ShellContext* c)
{
    const uint32_t r = modal(c, LOAD_PICTURE, LOAD_SCREEN);
    // A loaded game has its opponents drawn before the picture goes.
    if (int32_t(r) > 0)
        sh_pick_opponents(c);
    sh_call(c, F_BG_RELEASE, SMALL_BACKGROUND);
    return int32_t(r) > 0 ? SCR_WORLD_GLOBE : r == 0xffffffff ? SCR_TITLE : SCR_SINGLE_MENU;
}

uint32_t sh_screen_network(const ShellContext* c)
{
    const uint32_t r = wrapped(c, NETWORK_PICTURE, NETWORK_MENU);
    return r == 2 ? SCR_NETWORK_JOIN : r == 3 ? SCR_NETWORK_HOST : SCR_TITLE;
}

uint32_t sh_screen_network_a(const ShellContext* c)
{
    return network_dialog(c, JOIN_PICTURE, JOIN_DIALOG);
}

uint32_t sh_screen_network_b(const ShellContext* c)
{
    return network_dialog(c, HOST_PICTURE, HOST_DIALOG);
}

uint32_t sh_screen_input_cfg(const ShellContext* c, uint32_t previous, uint32_t title)
{
    const uint32_t r = sh_call(c, F_INPUT_CONFIG);
    return r == 0 ? previous : r == 1 ? title : SCR_OPTIONS;
}

uint32_t sh_screen_audio_cfg(const ShellContext* c)
{
    sh_call(c, F_AUDIO_CONFIG, SH_AUDIO);
    return SCR_OPTIONS;
}

uint32_t sh_screen_history_movie(const ShellContext* c)
{
    sh_call(c, F_SOUND_STOP, SOUND_MENU);
    sync2(c);
    sh_call(c, F_CLEAR_SCREEN, 0, HISTORY_MOVIE);
    sh_call(c, F_FLIP, 0);
    sh_call(c, F_SOUND_PLAY, SOUND_MENU, 0, 0, 99);
    sync2(c);
    return SCR_HISTORY;
}

uint32_t sh_screen_credits(const ShellContext* c, uint32_t previous)
{
    const uint32_t f = frame_of(c);
    sh_call(c, F_SOUND_PLAY, SOUND_MENU, 0, 0, 99);
    sync2(c);
    for (uint32_t i = 1; i <= CREDIT_PICTURES; i++) {
        sh_call(c, F_SPRINTF, f, CREDIT_FORMAT, CREDIT_TEXT, i);
        sh_call(c, F_BUILD_PATH, f + 1024, f, KIND_PICTURES);
        sh_call(c, F_TIM_LOAD, f + 1024);
        sh_call(c, F_TIM_DRAW);
        sh_call(c, F_PRESENT);
        if (sh_call(c, F_TIMER_WAIT, 0, CREDIT_SHOWN_US) != 0)
            break;
    }
    return previous == SCR_HISTORY ? SCR_HISTORY : SCR_TITLE;
}
