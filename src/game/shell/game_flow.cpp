/*
 * Takes the game from start-up through the intro and the front end to shut-down. run_game_flow
 * builds the sound bank and music objects inside the caller's frame and stores their addresses in
 * two guest words that other screens read, so the frame must last for the whole flow. shell_loop
 * runs one screen function after another, each naming its successor. The shut-down steps are
 * guarded by shut_down_done, which both run_game_flow and sh_display_init_once test, so whichever
 * comes first does the work.
 */
#include "game/shell/game_flow.h"

#include "game/engine/player_results.h"
#include "game/platform/cd_music.h"
#include "game/shell/game_setup.h"

#include "game/shell/screen_frame.h"
#include "host/runtime/front_screen.h"

namespace {

// Shows one intro picture for just over two seconds; 1 when a click or
// control 22 or 20 skipped it. A skip seen in the pass that times out wins.
uint32_t intro_picture(const ShellContext* c, uint32_t frame, uint32_t name)
{
    const uint32_t path = flow_frame{frame}.picture_path().address();
    sh_call(c, gf::file_build_path, path, name, 1);
    sh_call(c, gf::bg_tim_load, path);
    sh_call(c, gf::bg_tim_draw);
    sh_call(c, gf::present_frame);
    // Taken after the picture is presented, so loading time does not shorten its stay.
    const uint32_t t0 = sh_call(c, gf::clock_us);
    for (;;) {
        sh_call(c, gf::input_poll);
        const uint32_t now = sh_call(c, gf::clock_us);
        // Only the low byte of each answer counts; whatever the upper bits hold must not read as a
        // key press.
        if (uint8_t(sh_call(c, gf::any_input_present)))
            return 1;
        if (uint8_t(sh_call(c, gf::input_check, 22, 0)))
            return 1;
        if (uint8_t(sh_call(c, gf::input_check, 20, 0)))
            return 1;
        // The unsigned difference survives a wrap of the 32-bit clock: from 0xffffff00 to 0x100 it
        // is 0x200, or 512 microseconds.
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
    sh_call(c, gf::dsound_close, SH_DSOUND);
    sh_call(c, gf::cd_set_use_aux_volume, SH_CD_AUDIO, 0);
    sh_call(c, gf::input_config_save);
    sh_call(c, gf::dinput_release);
    sh_call(c, gf::display_setup);
    sh_call(c, gf::ddraw_release, SH_DISPLAY, 1);
    // Set after the last step, so a non-zero value means that all of them have been run.
    shut_down_done = 1;
}

void default_setup()
{
    const game_setup gs = the_game_setup;
    gs.level() = 1;
    gs.player_count() = 0;
    gs.opponent_count() = 0;
    gs.first_player_slot() = 0;
    gs.picking_opponent() = 0;
    gs.car13_round() = 0;
    gs.boss_game() = 0;
    gs.boss_second() = 0;
    gs.difficulty() = 1;
    // Read after the sh_game_modules list has run sound_settings_defaults. The settings are 32-bit
    // percentages, and 0 to 100 fits the byte kept in the set-up block.
    gs.music_volume() = uint8_t(music_volume_setting.get());
    gs.globe_shown() = 1;
    gs.sound_volume() = uint8_t(sound_volume_setting.get());
}

} // namespace

uint32_t run_game_flow(const ShellContext* c, uint32_t frame)
{
    const flow_frame f{frame};
    const uint32_t bank = f.sound_bank().address(), music = f.cd_music().address(), key = f.reg_key().address();
    sh_call(c, gf::audio_init_user_volume, SH_AUDIO_RECORD);
    sh_call(c, gf::sound_bank_construct, bank);
    // Written after the constructor, so this table replaces whichever one the constructor left.
    // Screens call the bank's methods through it.
    sound_bank_object{bank}.methods() = SB_METHOD_TABLE;
    shell_sound_bank = bank;
    sh_call(c, gf::music_cd_ctor, music);
    shell_cd_music = music;

    // Only a result of 1 counts as failure here, whereas the mode change below fails on anything
    // but 0 and passes its code to the caller. Both exits destroy the bank, which is already
    // constructed.
    if (sh_call(c, gf::ddraw_init, SH_DISPLAY, 0) == 1) {
        sh_call(c, gf::sound_bank_destruct, bank, 1);
        return 1;
    }
    sh_call(c, gf::ddraw_set_flip, SH_DISPLAY, 0);
    if (const uint32_t r = sh_call(c, gf::ddraw_set_mode, SH_DISPLAY, 640, 480, 16, 0); r != 0) {
        sh_call(c, gf::sound_bank_destruct, bank, 1);
        return r;
    }
    sh_call(c, gf::input_mode_set, 0);
    sh_call(c, gf::reg_set_path, key, 0);
    sh_call(c, gf::reg_create, key, SH_HKLM, 0);
    sh_call(c, gf::reg_flush, key);
    sh_call_each<sh_engine_tables>(c);
    const uint32_t u = sh_call(c, gf::ordering_table_entries);
    const uint32_t w = sh_call(c, gf::packet_buffer);
    sh_call(c, gf::resource_init, w, u);
    sh_call_each<sh_game_modules>(c);
    sh_call(c, gf::sound_init);

    const uint32_t cd = shell_cd_music.get();
    // Calls the first entry of the music object's own method table, with the object as the first
    // word.
    const uint32_t methods = music_cd{cd}.methods();
    sh_call_at(c, method_table{methods}[0], {cd, methods, 5});

    sh_call(c, gf::font_init);
    sh_call(c, gf::file_build_path, f.bank_path().address(), T_SOUND_BANK, 5);
    sh_call(c, gf::sound_bank_load_thunk, shell_sound_bank.get(), f.bank_path().address());
    sh_call_each<sh_scene_modules>(c);
    default_setup();
    for (int32_t slot = 0; slot < int32_t(SH_PLAYER_RESULTS_BYTES / player_result::size); slot++) {
        const player_result row = gn::result_of(slot);
        row.rounds_won() = 0;
        row.times_destroyed() = 0;
        row.kills() = 0;
    }
    sh_call(c, gf::movie_set_double_size, 1);

    bool skipped = false;
    // One skip ends the remaining pictures and also suppresses the movie.
    for (uint32_t picture : {T_INTRO_1, T_INTRO_2, T_INTRO_3})
        if (intro_picture(c, frame, picture)) {
            skipped = true;
            break;
        }
    // DirectSound is closed for the movie's own sound and opened again after
    // it, so the sound bank is loaded again.
    if (!skipped) {
        const uint32_t path = f.movie_path().address();
        sh_call(c, gf::file_build_path, path, T_INTRO_MOVIE, 6);
        sh_call(c, gf::dsound_close, SH_DSOUND);
        sh_call(c, gf::movie_play, path, ~0u, ~0u, ~0u, ~0u, 15);
        sh_call(c, gf::dsound_init, SH_DSOUND);
        sh_call(c, gf::file_build_path, path, T_SOUND_BANK_AFTER_MOVIE, 5);
        sh_call(c, gf::sound_bank_load_thunk, shell_sound_bank.get(), path);
        sh_call(c, gf::audio_apply_volume, SH_AUDIO_RECORD, 1);
    }
    // Reached on both paths, so a skipped intro gets its volume applied too.
    sh_call(c, gf::audio_apply_volume, SH_AUDIO_RECORD, 1);

    sh_call(c, gf::game_flow_loop);
    // The steps may already have run through sh_display_init_once during the loop; the test keeps
    // the devices from being released twice.
    if (shut_down_done == 0)
        shut_down(c);
    sh_call(c, gf::audio_commit_volume, SH_AUDIO_RECORD);
    sh_call(c, gf::sound_bank_destruct, bank, 1);
    return 0;
}

void shell_loop(ShellContext52* c)
{
    const ShellContext* ctx = &c->base;
    for (;;) {
        // Each screen gets the one before it and the title, and returns its successor or 0. If the
        // title returns SCR_NETWORK, the next call is SCR_NETWORK with previous set to the title.
        // Both start over here, so a refused quit forgets the earlier path.
        uint32_t previous = SH_SCREEN_TITLE, current = SH_SCREEN_TITLE;
        front_screen_set(screen_of(current));
        while (const uint32_t next = sh_call_at(ctx, current, {previous, SH_SCREEN_TITLE})) {
            previous = current;
            current = next;
            front_screen_set(screen_of(current));
        }
        // The display goes to its GDI state so that the question can be seen.
        sh_call(ctx, gf::flip_to_gdi);
        const uint32_t hwnd = sh_call(ctx, gf::main_window_get);
        const uint32_t message_box = message_box_slot;
        // The style makes the second button, No, the default, so a plain Enter keeps the game
        // running. Any answer but Yes goes back to the title.
        if (sh_call_at(ctx, message_box, {hwnd, T_QUIT_TEXT, T_QUIT_CAPTION, SH_QUIT_STYLE}) == SH_IDYES)
            return;
    }
}

// Brings the display down rather than up, whatever the name suggests, and returns 0 whether or not
// the steps were still due.
uint32_t sh_display_init_once(const ShellContext* c)
{
    if (shut_down_done == 0)
        shut_down(c);
    return 0;
}

void sh_render_reset(const ShellContext* c)
{
    sh_call(c, gf::background_blit, SH_PICTURE_RECORD, 0, 0, 0);
}
