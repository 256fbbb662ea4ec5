/*
 * Builds the title screen as a set of items and commands inside one guest frame, runs it as a
 * scene and returns the screen that follows. The layout writes the buttons and commands at fixed
 * frame offsets, and the reaction table ties events to those same offsets, so the two have to
 * agree. Control stays in the scene run until a leave command ends it; the kind of leave then
 * decides how the music and sounds are closed down. The frame must stay valid for the whole run
 * because the scene works on it directly.
 */
#include "game/shell/title.h"

#include "game/guest/scene_command.h"
#include "game/guest/scene_command.h"
#include "game/platform/cd_music.h"
#include "game/shell/game_flow.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace {

// Game texts: the background picture and the scene files.
constexpr uint32_t T_BACKGROUND = 0x4e2839, T_SCENE_FILES = 0x4e284c;
// Indexes into the CD-music object's method table.
constexpr uint32_t CD_PLAY = 1, CD_END = 2;
constexpr int32_t MOVE_FRAMES = 7, MOVE_STEP = 160;

// Selection order, which matches the buttons from left to right; their order in the frame is
// different, with the network button first.
constexpr uint16_t items[] = {TF_BUTTON_SINGLE, TF_BUTTON_NETWORK, TF_BUTTON_OPTIONS};
constexpr uint16_t decor[] = {TF_DECOR};

// The reactions without an item come first for an event: the selection moves
// before the rows of the button that was selected hand the highlight on.
constexpr screen_action actions[] = {
    {EV_PREVIOUS, 0, SA_RUN, TF_SOUND_MOVE},
    {EV_PREVIOUS, 0, SA_RUN, TF_SELECT_PREVIOUS},
    {EV_PREVIOUS, 0, SA_RUN, TF_REDRAW_ALL},
    {EV_NEXT, 0, SA_RUN, TF_SOUND_MOVE},
    {EV_NEXT, 0, SA_RUN, TF_SELECT_NEXT},
    {EV_NEXT, 0, SA_RUN, TF_REDRAW_ALL},
    {EV_ACCEPT, 0, SA_RUN, TF_SOUND_ACCEPT},
    {EV_ACCEPT, 0, SA_RUN, TF_REDRAW_ALL},
    {EV_ACCEPT, 0, SA_REMOVE, TF_WAIT_INPUT},
    {EV_ACCEPT, 0, SA_ADD, TF_LEAVE_TARGET},
    {EV_CLICK, 0, SA_RUN, TF_SOUND_ACCEPT},
    {EV_CLICK, 0, SA_RUN, TF_REDRAW_ALL},
    {EV_CLICK, 0, SA_REMOVE, TF_WAIT_INPUT},
    {EV_CLICK, 0, SA_ADD, TF_LEAVE_TARGET},
    {EV_BACK, 0, SA_REMOVE, TF_WAIT_INPUT},
    {EV_BACK, 0, SA_ADD, TF_LEAVE_BACK},
    {EV_START, 0, SA_ADD, TF_REDRAW_RECT},
    {EV_START, 0, SA_ADD, TF_REDRAW_ALL},
    {EV_START, 0, SA_ADD, TF_SINGLE_MOVE},
    {EV_START, 0, SA_ADD, TF_NETWORK_MOVE},
    {EV_START, 0, SA_ADD, TF_OPTIONS_MOVE},
    {EV_DONE, TF_OPTIONS_MOVE, SA_RUN, TF_SOUND_MOVE},
    {EV_DONE, TF_OPTIONS_MOVE, SA_RUN, TF_SINGLE_ON},
    {EV_DONE, TF_OPTIONS_MOVE, SA_ADD, TF_WAIT_INPUT},
    {EV_DONE, TF_OPTIONS_MOVE, SA_REMOVE, TF_REDRAW_ALL},
    {EV_PREVIOUS, TF_BUTTON_SINGLE, SA_RUN, TF_SINGLE_OFF},
    {EV_PREVIOUS, TF_BUTTON_SINGLE, SA_RUN, TF_OPTIONS_ON},
    {EV_NEXT, TF_BUTTON_SINGLE, SA_RUN, TF_SINGLE_OFF},
    {EV_NEXT, TF_BUTTON_SINGLE, SA_RUN, TF_NETWORK_ON},
    {EV_PREVIOUS, TF_BUTTON_NETWORK, SA_RUN, TF_NETWORK_OFF},
    {EV_PREVIOUS, TF_BUTTON_NETWORK, SA_RUN, TF_SINGLE_ON},
    {EV_NEXT, TF_BUTTON_NETWORK, SA_RUN, TF_NETWORK_OFF},
    {EV_NEXT, TF_BUTTON_NETWORK, SA_RUN, TF_OPTIONS_ON},
    {EV_PREVIOUS, TF_BUTTON_OPTIONS, SA_RUN, TF_OPTIONS_OFF},
    {EV_PREVIOUS, TF_BUTTON_OPTIONS, SA_RUN, TF_NETWORK_ON},
    {EV_NEXT, TF_BUTTON_OPTIONS, SA_RUN, TF_OPTIONS_OFF},
    {EV_NEXT, TF_BUTTON_OPTIONS, SA_RUN, TF_SINGLE_ON},
    {EV_DONE, TF_WAIT_INPUT, SA_RUN, TF_LEAVE_IDLE},
};
// The table starts with the three buttons moving in under constant redraw. When the options move
// ends, the single-player button is highlighted, the input wait is added and the constant redraw
// is removed, so later selection changes run a redraw themselves. Previous and next wrap around:
// previous on the single-player button lights options. Accept, click and back remove the input
// wait before adding a leave, so the idle exit can't also fire.
static_assert(std::size(actions) == 38);

// A step of 1 serves the highlight-on commands and -1 the highlight-off ones, applied to the
// button at offset item.
void choice_step(const ShellContext* c, uint32_t frame, uint32_t at, uint32_t item, int32_t step)
{
    screen_put_command(c, frame + at, -1, CLS_CHOICE_STEP, frame + item);
    choice_command{frame + at}.step() = step; // mode 0 (step), no validator
}

// All three moves last the same 7 frames, which lets the table wait for the end of the options
// move alone.
void move(const ShellContext* c, uint32_t frame, uint32_t at, uint32_t item, int32_t step_x)
{
    screen_put_command(c, frame + at, MOVE_FRAMES, CLS_MOVE, frame + item);
    motion_command{frame + at}.operands()[0] = step_x;
}

void layout(const ShellContext* c, uint32_t frame)
{
    const screen_item buttons[] = {
        {TF_BUTTON_SINGLE, CLS_BUTTON, 9001, 1, 0, 0, {-2800, 0, -1360}, {}, {-320, -185, -100, -155}, true,
         SCR_SINGLE_MENU},
        {TF_BUTTON_NETWORK, CLS_BUTTON, 9002, 1, 0, 0, {0, 0, -1360}, {}, {-110, -185, 110, -155}, true,
         SCR_NETWORK},
        {TF_BUTTON_OPTIONS, CLS_BUTTON, 9003, 1, 0, 0, {2800, 0, -1360}, {}, {100, -185, 320, -155}, true,
         SCR_OPTIONS},
        {TF_DECOR, CLS_AREA, 9004, 1, 0, 0, {112, 0, -376}, {}, {}, false, 0},
    };
    screen_put_items(c, frame, buttons);

    // When this wait runs out, its done event runs the idle leave.
    screen_put_command(c, frame + TF_WAIT_INPUT, 30, CLS_WAIT_INPUT, SCENE_SHELL);
    const uint32_t bank = shell_sound_bank.get();
    const struct {
        uint32_t at, sound;
    } sounds[] = {{TF_SOUND_MOVE, TITLE_SOUND_MOVE}, {TF_SOUND_ACCEPT, TITLE_SOUND_ACCEPT}};
    for (const auto& s : sounds) {
        screen_put_command(c, frame + s.at, -1, CLS_SOUND, SCENE_SHELL);
        screen_put_sound(c, frame + s.at, s.sound, bank);
    }
    choice_step(c, frame, TF_SINGLE_ON, TF_BUTTON_SINGLE, 1);
    choice_step(c, frame, TF_NETWORK_OFF, TF_BUTTON_NETWORK, -1);
    // The middle button already stands at x 0, so its step is 0; the outer ones start at -2800 and
    // 2800 and get steps of opposite sign towards it.
    move(c, frame, TF_NETWORK_MOVE, TF_BUTTON_NETWORK, 0);
    choice_step(c, frame, TF_OPTIONS_OFF, TF_BUTTON_OPTIONS, -1);
    choice_step(c, frame, TF_NETWORK_ON, TF_BUTTON_NETWORK, 1);
    move(c, frame, TF_SINGLE_MOVE, TF_BUTTON_SINGLE, MOVE_STEP);
    choice_step(c, frame, TF_OPTIONS_ON, TF_BUTTON_OPTIONS, 1);
    choice_step(c, frame, TF_SINGLE_OFF, TF_BUTTON_SINGLE, -1);
    move(c, frame, TF_OPTIONS_MOVE, TF_BUTTON_OPTIONS, -MOVE_STEP);

    screen_put_command(c, frame + TF_REDRAW_ALL, -1, CLS_REDRAW, SCENE_SHELL);
    screen_put_command(c, frame + TF_REDRAW_RECT, -1, CLS_REDRAW, SCENE_SHELL);
    // The command holds the rectangle's address, not its numbers, so the rectangle lives in the
    // frame and not in a local array.
    scene_command{frame + TF_REDRAW_RECT}.operands()[0] = frame + TF_RECT;
    const struct {
        uint32_t at;
        uint8_t kind;
    } leaves[] = {{TF_LEAVE_TARGET, LEAVE_TARGET}, {TF_LEAVE_BACK, LEAVE_BACK}, {TF_LEAVE_IDLE, LEAVE_IDLE}};
    for (const auto& l : leaves) {
        screen_put_command(c, frame + l.at, -1, CLS_LEAVE, SCENE_SHELL);
        scene_ops::select_command{frame + l.at}.mode() = l.kind;
    }
    screen_put_command(c, frame + TF_SELECT_PREVIOUS, -1, CLS_SELECT_PREVIOUS, SCENE_SHELL);
    screen_put_command(c, frame + TF_SELECT_NEXT, -1, CLS_SELECT_NEXT, SCENE_SHELL);
    const int32_t rect[4] = {200, 190, 440, 320};
    const guest::array<int32_t, 4> redrawn{frame + TF_RECT};
    for (uint32_t k = 0; k < 4; k++)
        redrawn[k] = rect[k];
    the_shell_scene.image() = frame;
}

// Calls method n of the CD-music object with (object, track).
void cd_music(const ShellContext* c, uint32_t method, uint32_t track)
{
    // The object's address is also passed as the first argument, as the method's own object.
    const uint32_t object = shell_cd_music;
    const method_table table{music_cd{object}.methods()};
    sh_call_at(c, table[method], {object, track});
}

// The CD volume at v percent, the same on both sides; the current volume
// word never goes below its floor.
void cd_volume(const ShellContext* c, uint32_t frame, uint32_t at, int32_t v)
{
    // The floor applies to the remembered setting only; the level sent to the CD below comes from
    // v itself, so 0 is sent as 0 even with a higher floor.
    music_volume_setting = std::max(v, music_volume_floor.get());
    const int64_t scaled = int64_t(v) * 65535;
    // The limit catches percentages above 100. 50 gives 3276750 / 100 = 32767; 100 gives exactly
    // 65535.
    const uint32_t level = scaled > 0x63ffff ? 65535 : uint32_t(int32_t(scaled / 100));
    // Multiplying by 65537 copies the level into both 16-bit halves: 32767 becomes 0x7fff7fff.
    const uint32_t both = level * 65537;
    guest::ref<uint32_t>(frame + at) = both;
    sh_call(c, gf::cd_set_volume, TITLE_CD_AUDIO, both);
}

} // namespace

uint32_t title(const ShellContext* c, uint32_t frame)
{
    sh_call(c, gf::net_reset);
    // Stops the sound that this function plays itself on a leave that isn't idle, before the new
    // screen is built.
    sh_call(c, gf::sound_stop, TITLE_SOUND_LEAVE);
    sh_call(c, gf::sound_flush);
    sh_call(c, gf::sound_method1);
    screen_begin(c, 0, SCR_ATTRACT_DEMO, {0, -1200, 0}, {0, 0, 0});
    screen_background(c, frame, T_BACKGROUND);
    layout(c, frame);
    screen_register(c, frame, items, decor, actions);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, T_SCENE_FILES);
    sh_call(c, gf::scene_image_load, frame + SF_IMAGE);

    cd_music(c, CD_PLAY, TITLE_TRACK);
    cd_volume(c, frame, TF_VOLUME_BEFORE, int32_t(sh_call(c, gf::get_music_volume)));
    const uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
    if (the_shell_scene.leave_kind().get() == LEAVE_IDLE) {
        // The fade needs the current setting, so it has to come before the volume call below
        // overwrites it.
        sh_call(c, gf::audio_fade_out_music, uint32_t(music_volume_setting.get()));
    } else {
        sh_call(c, gf::sound_play, TITLE_SOUND_LEAVE, 0, 0, 99);
        sh_call(c, gf::sound_flush);
        sh_call(c, gf::sound_method1);
    }
    cd_music(c, CD_END, TITLE_TRACK);
    cd_volume(c, frame, TF_VOLUME_AFTER, 0);
    return result;
}
