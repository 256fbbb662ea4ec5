#include "game/shell/game_flow.h"

#include "game/shell/screen_frame.h"
#include "host/runtime/front_screen.h"

namespace {

// Shows one intro picture for just over two seconds; 1 when a click or
// control 22 or 20 skipped it. A skip seen in the pass that times out wins.
uint32_t intro_picture(const ShellContext* c, uint32_t frame, uint32_t name)
{
    sh_call(c, F_FILE_BUILD_PATH, frame + GF_PICTURE_PATH, name, 1);
    sh_call(c, F_BG_TIM_LOAD, frame + GF_PICTURE_PATH);
    sh_call(c, F_BG_TIM_DRAW);
    sh_call(c, F_DISPLAY_PRESENT);
    const uint32_t t0 = sh_call(c, F_CLOCK_US);
    for (;;) {
        sh_call(c, F_INPUT_POLL);
        const uint32_t now = sh_call(c, F_CLOCK_US);
        if (uint8_t(sh_call(c, F_TIMER_CHECK_TIMEOUT)))
            return 1;
        if (uint8_t(sh_call(c, F_INPUT_CHECK, 22, 0)))
            return 1;
        if (uint8_t(sh_call(c, F_INPUT_CHECK, 20, 0)))
            return 1;
        if (now - t0 > SH_INTRO_US)
            return 0;
    }
}

// What a screen function shows, for the key script's waits (the car select
// says so itself, once every player of a network game is there).
front_screen screen_of(uint32_t screen)
{
    const struct {
        uint32_t function;
        front_screen shown;
    } screens[] = {{SCR_TITLE, front_screen::title},       {SCR_NETWORK, front_screen::connection},
                   {SCR_NETWORK_JOIN, front_screen::join}, {SCR_NETWORK_HOST, front_screen::host},
                   {SCR_LOBBY, front_screen::lobby},       {SCR_NET_WAIT, front_screen::car_wait}};
    for (const auto& s : screens)
        if (s.function == screen)
            return s.shown;
    return front_screen::other;
}

void shut_down(const ShellContext* c)
{
    sh_call(c, F_DSOUND_CLOSE, SH_DSOUND);
    sh_call(c, F_CD_SET_USE_AUX_VOLUME, SH_CD_AUDIO, 0);
    sh_call(c, F_INPUT_CONFIG_SAVE);
    sh_call(c, F_DINPUT_RELEASE);
    sh_call(c, F_DISPLAY_SETUP);
    sh_call(c, F_DDRAW_RELEASE, SH_DISPLAY, 1);
    sh_wr32(c, SH_SHUT_DOWN, 1);
}

void default_setup(const ShellContext* c)
{
    const struct {
        uint32_t at;
        uint8_t value;
    } fixed[] = {{31, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {32, 0}, {33, 0}, {34, 0}, {40, 1}};
    for (const auto& f : fixed)
        sh_wr8(c, SH_GAME_SETUP + f.at, f.value);
    sh_wr8(c, SH_GAME_SETUP + 50, uint8_t(sh_rd32(c, SH_SOUND_SETTING_A)));
    sh_wr8(c, SH_GAME_SETUP + 41, 1);
    sh_wr8(c, SH_GAME_SETUP + 51, uint8_t(sh_rd32(c, SH_SOUND_SETTING_B)));
}

} // namespace

uint32_t sh5_game_main(const ShellContext* c, uint32_t frame)
{
    const uint32_t bank = frame + GF_SOUND_BANK, music = frame + GF_CD_MUSIC, key = frame + GF_REG_KEY;
    sh_call(c, F_AUDIO_INIT_USER_VOLUME, SH_AUDIO_RECORD);
    sh_call(c, F_SOUND_BANK_CONSTRUCT, bank);
    sh_wr32(c, bank + SB_METHODS, SB_METHOD_TABLE);
    sh_wr32(c, SH_SOUND_BANK_PTR, bank);
    sh_call(c, F_MUSIC_CD_CTOR, music);
    sh_wr32(c, SH_CD_MUSIC_PTR, music);

    if (sh_call(c, F_DDRAW_INIT, SH_DISPLAY, 0) == 1) {
        sh_call(c, F_SOUND_BANK_DESTRUCT, bank, 1);
        return 1;
    }
    sh_call(c, F_DDRAW_SET_FLIP, SH_DISPLAY, 0);
    if (const uint32_t r = sh_call(c, F_DDRAW_SET_MODE, SH_DISPLAY, 640, 480, 16, 0); r != 0) {
        sh_call(c, F_SOUND_BANK_DESTRUCT, bank, 1);
        return r;
    }
    sh_call(c, F_INPUT_MODE_SET, 0);
    sh_call(c, F_REG_SET_PATH, key, 0);
    sh_call(c, F_REG_CREATE, key, SH_HKLM, 0);
    sh_call(c, F_REG_FLUSH, key);
    sh_call_each<sh_engine_tables>(c);
    const uint32_t u = sh_call(c, F_OT_ENTRIES);
    const uint32_t w = sh_call(c, F_PACKET_BUFFER);
    sh_call(c, F_RESOURCE_INIT, w, u);
    sh_call_each<sh_game_modules>(c);
    sh_call(c, F_SOUND_INIT);

    const uint32_t cd = sh_rd32(c, SH_CD_MUSIC_PTR);
    const uint32_t methods = sh_rd32(c, cd + CD_METHODS);
    sh_call_at(c, sh_rd32(c, methods), {cd, methods, 5});

    sh_call(c, F_FONT_INIT);
    sh_call(c, F_FILE_BUILD_PATH, frame + GF_BANK_PATH, T_SOUND_BANK, 5);
    sh_call(c, F_SOUND_BANK_LOAD, sh_rd32(c, SH_SOUND_BANK_PTR), frame + GF_BANK_PATH);
    sh_call_each<sh_scene_modules>(c);
    default_setup(c);
    sh_fill(c, SH_PLAYER_RESULTS, 0, SH_PLAYER_RESULTS_BYTES);
    sh_call(c, F_MOVIE_SET_DOUBLE_SIZE, 1);

    bool skipped = false;
    for (uint32_t picture : {T_INTRO_1, T_INTRO_2, T_INTRO_3})
        if (intro_picture(c, frame, picture)) {
            skipped = true;
            break;
        }
    // DirectSound is closed for the movie's own sound and opened again after
    // it, so the sound bank is loaded again.
    if (!skipped) {
        const uint32_t path = frame + GF_MOVIE_PATH;
        sh_call(c, F_FILE_BUILD_PATH, path, T_INTRO_MOVIE, 6);
        sh_call(c, F_DSOUND_CLOSE, SH_DSOUND);
        sh_call(c, F_MOVIE_PLAY, path, ~0u, ~0u, ~0u, ~0u, 15);
        sh_call(c, F_DSOUND_INIT, SH_DSOUND);
        sh_call(c, F_FILE_BUILD_PATH, path, T_SOUND_BANK_AFTER_MOVIE, 5);
        sh_call(c, F_SOUND_BANK_LOAD, sh_rd32(c, SH_SOUND_BANK_PTR), path);
        sh_call(c, F_AUDIO_APPLY_VOLUME, SH_AUDIO_RECORD, 1);
    }
    sh_call(c, F_AUDIO_APPLY_VOLUME, SH_AUDIO_RECORD, 1);

    sh_call(c, F_GAME_FLOW_LOOP);
    if (sh_rd32(c, SH_SHUT_DOWN) == 0)
        shut_down(c);
    sh_call(c, F_AUDIO_COMMIT_VOLUME, SH_AUDIO_RECORD);
    sh_call(c, F_SOUND_BANK_DESTRUCT, bank, 1);
    return 0;
}

void sh2_shell_loop(ShellContext52* c)
{
    const ShellContext* ctx = &c->base;
    for (;;) {
        uint32_t previous = SH_SCREEN_TITLE, current = SH_SCREEN_TITLE;
        front_screen_set(screen_of(current));
        while (const uint32_t next = sh_call_at(ctx, current, {previous, SH_SCREEN_TITLE})) {
            previous = current;
            current = next;
            front_screen_set(screen_of(current));
        }
        // The display goes to its GDI state so that the question can be seen.
        sh_call(ctx, F_INPUT_RELEASE);
        const uint32_t hwnd = sh_call(ctx, F_WIDGET_MGR_BEGIN);
        const uint32_t message_box = sh_rd32(ctx, SH_MESSAGE_BOX_SLOT);
        if (sh_call_at(ctx, message_box, {hwnd, T_QUIT_TEXT, T_QUIT_CAPTION, SH_QUIT_STYLE}) == SH_IDYES)
            return;
    }
}

uint32_t sh_display_init_once(const ShellContext* c)
{
    if (sh_rd32(c, SH_SHUT_DOWN) == 0)
        shut_down(c);
    return 0;
}

void sh_render_reset(const ShellContext* c)
{
    sh_call(c, F_BACKGROUND_BLIT, SH_PICTURE_RECORD, 0, 0, 0);
}
