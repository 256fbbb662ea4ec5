/*
 * Plays movies, polls the controls during waits, and runs small screens that belong to other parts
 * of the game. Each screen function calls its screen, then maps the result code to the guest
 * address of the screen to show next. The context's frame is scratch space for file paths, so a
 * path lasts only until the next one is built there. The picture screens share one background
 * object, which has to be released after each use. Functions that start or stop the menu sound
 * follow that with sync2.
 */
#include "game/shell/small_screens.h"

#include "game/shell/audio_volumes.h"
#include "game/shell/game_flow.h"
#include "game/shell/match_screens.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t DSOUND = 0xc850ec, BANK_NAME = 0x4e2559, SMALL_BACKGROUND = 0x9f6c20;
constexpr uint32_t SAVE_PICTURE = 0x4e2887, LOAD_PICTURE = 0x4e289c, NETWORK_PICTURE = 0x4e28b1, JOIN_PICTURE = 0x4e28c6,
                   HOST_PICTURE = 0x4e28dc, HISTORY_MOVIE = 0x4e2a8f, CREDIT_FORMAT = 0x4e2ab0,
                   CREDIT_TEXT = 0x4e2aa0;
constexpr uint32_t SCR_HISTORY = 0x48429c;
constexpr uint32_t ACTION_SKIP = 19, ACTION_SKIP_TOO = 17, KIND_MOVIES = 6, KIND_SOUNDS = 5, KIND_PICTURES = 1;
// Any one of these actions ends sh_timer_wait early.
constexpr uint32_t WAIT_ENDERS[4] = {18, 17, 22, 20};
constexpr uint32_t SOUND_MENU = 27, CREDIT_PICTURES = 7, CREDIT_SHOWN_US = 10000000;

uint32_t frame_of(const ShellContext* c)
{
    return uint32_t(c->frame);
}

// Only the low byte of the result is the answer, so the upper bits are masked off before the test.
bool active(const ShellContext* c, uint32_t action)
{
    return (sh_call(c, gf::input_check, action, 0) & 0xff) != 0;
}

// Reads the state left by the last poll, so callers run input_poll first.
bool skip_pressed(const ShellContext* c)
{
    return active(c, ACTION_SKIP) || active(c, ACTION_SKIP_TOO);
}

// Shows the picture on the small screens' background, then runs the screen
// function with what the present gave.
template <class Screen> uint32_t modal(const ShellContext* c, uint32_t picture, Screen screen)
{
    const uint32_t f = frame_of(c);
    sh_call(c, gf::file_build_path, f, picture, KIND_PICTURES);
    sh_call(c, gf::render_set_background, SMALL_BACKGROUND, f, 0);
    sh_call(c, gf::background_blit, SMALL_BACKGROUND, 0, 0, 0);
    // The present is an argument of the screen call, so it runs first and the picture is already
    // up when the screen starts. The background stays loaded, and the caller must release it.
    return sh_call(c, screen, sh_call(c, gf::present_frame));
}

// For screens with nothing left to do between their end and the release of the picture.
template <class Screen> uint32_t wrapped(const ShellContext* c, uint32_t picture, Screen screen)
{
    const uint32_t r = modal(c, picture, screen);
    sh_call(c, gf::picture_release, SMALL_BACKGROUND);
    return r;
}

template <class Dialog> uint32_t network_dialog(const ShellContext* c, uint32_t picture, Dialog dialog)
{
    const uint32_t r = wrapped(c, picture, dialog);
    // 0 goes back to the network menu and 4 on to the lobby; any other result ends at the title.
    return r == 0 ? SCR_NETWORK : r == 4 ? SCR_LOBBY : SCR_TITLE;
}

void sync2(const ShellContext* c)
{
    sh_call(c, gf::sound_flush);
    sh_call(c, gf::sound_method1);
}

} // namespace

uint32_t sh_play_movie(const ShellContext* c, uint32_t movie)
{
    const uint32_t f = frame_of(c);
    // The path goes into the same frame that later holds the sound bank's path, so the movie has
    // to be finished before that one is built.
    sh_call(c, gf::file_build_path, f, movie, KIND_MOVIES);
    // The movie player takes the sound output while it plays.
    sh_call(c, gf::dsound_close, DSOUND);
    const uint32_t r = sh_call(c, gf::movie_play, f, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 15);
    // Closing the output means it has to be set up again here, the shell's bank loaded into it and
    // the saved volume applied, in that order. The movie's own result is kept for the caller.
    sh_call(c, gf::dsound_init, DSOUND, BANK_NAME, KIND_SOUNDS, r);
    sh_call(c, gf::file_build_path, f, BANK_NAME, KIND_SOUNDS);
    sh_call(c, gf::sound_bank_load_thunk, shell_sound_bank.get(), f);
    sh_call(c, gf::audio_apply_volume, SH_AUDIO, AU_APPLY_SAVED);
    return r;
}

uint32_t sh_movie_skip_check(const ShellContext* c, uint32_t frame_number)
{
    // Polls even on frames too early to skip, so the controls stay current. The frame number is
    // compared as signed: 34 and below, negatives included, cannot skip, and 35 is the first that
    // can.
    sh_call(c, gf::input_poll);
    if (int32_t(frame_number) <= 34)
        return 0;
    return skip_pressed(c) ? 1 : 0;
}

uint32_t sh_skip_check(const ShellContext* c)
{
    sh_call(c, gf::input_poll);
    return skip_pressed(c) ? 1 : 0;
}

// Returns 1 when the player acted and 0 when the maximum ran out. Presses before the minimum are
// polled but do not end the wait.
uint32_t sh_timer_wait(const ShellContext* c, uint32_t minimum, uint32_t maximum)
{
    const uint32_t start = sh_call(c, gf::clock_us);
    for (;;) {
        sh_call(c, gf::input_poll);
        // The unsigned difference stays right when the clock wraps once: from 0xfffffff0 to 0x10
        // is 0x20.
        const uint32_t elapsed = sh_call(c, gf::clock_us) - start;
        if (elapsed < minimum)
            continue;
        for (uint32_t action : WAIT_ENDERS)
            if (active(c, action))
                return 1;
        // Tested after the actions, so a press seen in the last pass still counts as the player's.
        if (int32_t(maximum) >= 0 && elapsed >= maximum)
            return 0;
    }
}

uint32_t sh_screen_save(const ShellContext* c)
{
    // Only 0xffffffff leads to the title; every other result goes on to the globe.
    return wrapped(c, SAVE_PICTURE, gf::save_screen_run) == 0xffffffff ? SCR_TITLE : SCR_WORLD_GLOBE;
}

uint32_t sh_screen_password(const ShellContext* c)
{
    const uint32_t r = modal(c, LOAD_PICTURE, gf::load_screen_run);
    // A loaded game has its opponents drawn before the picture goes.
    if (int32_t(r) > 0)
        sh_pick_opponents(c);
    sh_call(c, gf::picture_release, SMALL_BACKGROUND);
    // Read as signed: a positive result is a loaded game, -1 goes to the title, and 0 or any other
    // negative returns to the single-player menu.
    return int32_t(r) > 0 ? SCR_WORLD_GLOBE : r == 0xffffffff ? SCR_TITLE : SCR_SINGLE_MENU;
}

uint32_t sh_screen_network(const ShellContext* c)
{
    const uint32_t r = wrapped(c, NETWORK_PICTURE, gf::netui_run);
    return r == 2 ? SCR_NETWORK_JOIN : r == 3 ? SCR_NETWORK_HOST : SCR_TITLE;
}

uint32_t sh_screen_network_a(const ShellContext* c)
{
    return network_dialog(c, JOIN_PICTURE, gf::netdlg_join_run);
}

uint32_t sh_screen_network_b(const ShellContext* c)
{
    return network_dialog(c, HOST_PICTURE, gf::netdlg_host_run);
}

uint32_t sh_screen_input_cfg(const ShellContext* c, uint32_t previous, uint32_t title)
{
    const uint32_t r = sh_call(c, gf::inputcfg_main);
    // 0 returns to the screen the caller came from, 1 to the title address it passed in, and
    // anything else to the options.
    return r == 0 ? previous : r == 1 ? title : SCR_OPTIONS;
}

uint32_t sh_screen_audio_cfg(const ShellContext* c)
{
    sh_call(c, gf::audio_config_screen, SH_AUDIO);
    return SCR_OPTIONS;
}

uint32_t sh_screen_history_movie(const ShellContext* c)
{
    // The menu sound is stopped for the movie and started again afterwards.
    sh_call(c, gf::sound_stop, SOUND_MENU);
    sync2(c);
    sh_call(c, gf::play_movie, 0, HISTORY_MOVIE);
    sh_call(c, gf::display_flip_n, 0);
    sh_call(c, gf::sound_play, SOUND_MENU, 0, 0, 99);
    sync2(c);
    return SCR_HISTORY;
}

uint32_t sh_screen_credits(const ShellContext* c, uint32_t previous)
{
    const uint32_t f = frame_of(c);
    sh_call(c, gf::sound_play, SOUND_MENU, 0, 0, 99);
    sync2(c);
    for (uint32_t i = 1; i <= CREDIT_PICTURES; i++) {
        // The file name is written at the start of the frame and the full path 1024 bytes further
        // on, so building the path does not overwrite the name it reads.
        sh_call(c, gf::crt_sprintf, f, CREDIT_FORMAT, CREDIT_TEXT, i);
        sh_call(c, gf::file_build_path, f + 1024, f, KIND_PICTURES);
        sh_call(c, gf::bg_tim_load, f + 1024);
        sh_call(c, gf::bg_tim_draw);
        sh_call(c, gf::present_frame);
        // Each picture stays up for ten seconds at most. A press ends the whole roll, not just the
        // current picture, while a timeout moves on to the next.
        if (sh_call(c, gf::timer_wait, 0, CREDIT_SHOWN_US) != 0)
            break;
    }
    return previous == SCR_HISTORY ? SCR_HISTORY : SCR_TITLE;
}
