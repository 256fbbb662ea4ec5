/*
 * Builds the arena carousel as records at fixed offsets in the caller's frame, runs it as a scene,
 * and turns the way it was left into a level number and a next screen. The tables drive it: an
 * action row names an event, the record it concerns and the offset of a command to run, add or
 * remove. layout1 and layout3 place records those offsets name, so they come before
 * screen_register and the run. The choice reaches other screens through the_game_setup, written
 * only after the scene ends.
 */
#include "game/shell/level_select.h"

#include "game/shell/game_flow.h"
#include "game/shell/level_loader.h"
#include "game/shell/menu_commands.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/session.h"

#include <algorithm>

namespace {

constexpr uint32_t BACKGROUND = 0x4e2907, SCENE_FILES = 0x4e291e, FIRST_NAME = 0x4e291d, EXTRA_TEXT = 0x4e2930,
                   LEVEL_NAME_TEXT = 0x477b74;

// The first number of a row is the record's byte offset in the frame and has to agree with
// level_select_frame: 608 is the label, 704 the button, 948 the carousel. Areas lie 80 bytes
// apart, so the hot areas follow at 1028 and end at 1268, where the button events begin.
const screen_item layout1_items[] = {
    {608, CLS_LABEL, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
    {704, CLS_BUTTON, 9000, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {-200, -120, 200, 120}, true, 0},
    {788, CLS_AREA, 9004, 1, 1, -1, {-280, -2240, 0}, {0, 0, 0}, {-257, -40, -219, 40}, true, 0},
    {868, CLS_AREA, 9004, 1, 1, -1, {280, -2240, 0}, {0, 0, 2048}, {222, -40, 260, 40}, true, 0},
    {948, CLS_AREA, 9001, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
};
// These act through clicks alone: 1108, at negative x, accepts like the button, 1028 in the middle
// leaves for home, and 1188 goes back.
const screen_item hot_areas[] = {
    {1028, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-100, -210, 100, -190}, true, 0},
    {1108, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-300, -210, -170, -190}, true, 0},
    {1188, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {170, -210, 300, -190}, true, 0},
};

// Negative amounts kept in unsigned argument words: -512 is stored as 0xfffffe00.
constexpr uint32_t M512 = uint32_t(-512), M1 = uint32_t(-1);
// A change of arena is two turns of the carousel with the choice moved in between. For the
// previous one, 1568 turns 948 by 512; its end runs 1456 to step the choice by -1 and 1708 to
// renew the name, then adds 1680 for the second turn. The next one uses 1512, 1484 and 1652 with
// the signs reversed. The button at 704 turns alongside in both halves.
const screen_command layout3_commands[] = {
    {1372, CLS_TURN, 8, {788, 0, 512, 0}, 1},
    {1400, CLS_TURN, 4, {704, 512, 0, 0}, 1},
    {1428, CLS_TURN, 4, {704, 512, 0, 0}, 1},
    {1456, CLS_CHOICE_STEP, -1, {948, 0, M1, 0}, 1},
    {1484, CLS_CHOICE_STEP, -1, {948, 0, 1, 0}, 1},
    {1512, CLS_TURN, 4, {948, M512, 0, 0}, 1},
    {1540, CLS_TURN, 8, {868, 0, 512, 0}, 1},
    {1568, CLS_TURN, 4, {948, 512, 0, 0}, 1},
    {1596, CLS_TURN, 4, {704, M512, 0, 0}, 1},
    {1624, CLS_TURN, 4, {704, M512, 0, 0}, 1},
    {1652, CLS_TURN, 4, {948, M512, 0, 0}, 1},
    {1680, CLS_TURN, 4, {948, 512, 0, 0}, 1},
    {1708, CLS_LABEL_TEXT, 0, {608, 948, 608, LEVEL_NAME_TEXT}, 0x7},
    {1736, CLS_SET_SELECTION, 0, {SCENE_SHELL, 0, 0, 0}, 0},
    {1756, CLS_LEAVE, 0, {SCENE_SHELL, LEAVE_TARGET, 0, 0}, 0},
    {1776, CLS_LEAVE, 0, {SCENE_SHELL, LEAVE_HOME, 0, 0}, 0},
    {1796, CLS_REDRAW, 0, {SCENE_SHELL, 0, 0, 0}, 0},
    {1816, CLS_LEAVE, 0, {SCENE_SHELL, LEAVE_BACK, 0, 0}, 0},
    {1836, CLS_LEAVE, 0, {SCENE_SHELL, LEAVE_NONE, 0, 0}, 0},
};

// The button is the one selectable item, so selection 0, which 1736 restores after an arrow click,
// means record 704.
constexpr uint16_t items[] = {704};
constexpr uint16_t decor[] = {948, 788, 868, 608, 1108, 1028, 1188};

// Two arrows flip the carousel a step either way; accepting, the counters,
// the title and back lead out; 30 seconds without input go back.
const screen_action actions[] = {
    {EV_DECOR_CLICK, 868, SA_ADD, 1796},
    {EV_DECOR_CLICK, 868, SA_REMOVE, 1268},
    {EV_DECOR_CLICK, 868, SA_RUN, 1308},
    {EV_DECOR_CLICK, 868, SA_ADD, 1624},
    {EV_DECOR_CLICK, 868, SA_ADD, 1512},
    {EV_DECOR_CLICK, 868, SA_ADD, 1540},
    {EV_DECOR_CLICK, 868, SA_RUN, 1736},
    {EV_DECOR_CLICK, 788, SA_ADD, 1796},
    {EV_DECOR_CLICK, 788, SA_REMOVE, 1268},
    {EV_DECOR_CLICK, 788, SA_RUN, 1308},
    {EV_DECOR_CLICK, 788, SA_ADD, 1400},
    {EV_DECOR_CLICK, 788, SA_ADD, 1568},
    {EV_DECOR_CLICK, 788, SA_ADD, 1372},
    {EV_DECOR_CLICK, 788, SA_RUN, 1736},
    {EV_ACCEPT, 704, SA_REMOVE, 1268},
    {EV_ACCEPT, 704, SA_RUN, 1340},
    {EV_ACCEPT, 704, SA_ADD, 1756},
    {EV_DECOR_CLICK, 1108, SA_RUN, 1340},
    {EV_DECOR_CLICK, 1108, SA_REMOVE, 1268},
    {EV_DECOR_CLICK, 1108, SA_ADD, 1756},
    {EV_CLICK, 704, SA_REMOVE, 1268},
    {EV_CLICK, 704, SA_RUN, 1340},
    {EV_CLICK, 704, SA_ADD, 1756},
    {EV_COUNTER_0, 0, SA_REMOVE, 1268},
    {EV_COUNTER_0, 0, SA_RUN, 1340},
    {EV_COUNTER_0, 0, SA_RUN, 1836},
    {EV_COUNTER_1, 0, SA_REMOVE, 1268},
    {EV_COUNTER_1, 0, SA_RUN, 1340},
    {EV_COUNTER_1, 0, SA_RUN, 1836},
    {EV_COUNTER_2, 0, SA_REMOVE, 1268},
    {EV_COUNTER_2, 0, SA_RUN, 1340},
    {EV_COUNTER_2, 0, SA_RUN, 1836},
    {EV_HOME, 0, SA_RUN, 1340},
    {EV_HOME, 0, SA_REMOVE, 1268},
    {EV_HOME, 0, SA_ADD, 1776},
    {EV_DECOR_CLICK, 1028, SA_RUN, 1340},
    {EV_DECOR_CLICK, 1028, SA_REMOVE, 1268},
    {EV_DECOR_CLICK, 1028, SA_ADD, 1776},
    {EV_BACK, 0, SA_RUN, 1340},
    {EV_BACK, 0, SA_REMOVE, 1268},
    {EV_BACK, 0, SA_ADD, 1816},
    {EV_DECOR_CLICK, 1188, SA_RUN, 1340},
    {EV_DECOR_CLICK, 1188, SA_REMOVE, 1268},
    {EV_DECOR_CLICK, 1188, SA_ADD, 1816},
    {EV_START, 0, SA_RUN, 1708},
    {EV_START, 0, SA_ADD, 1268},
    {EV_START, 0, SA_RUN, 1796},
    {EV_PREVIOUS, 0, SA_REMOVE, 1268},
    {EV_PREVIOUS, 0, SA_RUN, 1308},
    {EV_PREVIOUS, 0, SA_ADD, 1796},
    {EV_PREVIOUS, 0, SA_ADD, 1400},
    {EV_PREVIOUS, 0, SA_ADD, 1568},
    {EV_PREVIOUS, 0, SA_ADD, 1372},
    {EV_DONE, 1568, SA_RUN, 1456},
    {EV_DONE, 1568, SA_ADD, 1428},
    {EV_DONE, 1568, SA_ADD, 1680},
    {EV_DONE, 1568, SA_RUN, 1708},
    {EV_DONE, 1680, SA_REMOVE, 1796},
    {EV_DONE, 1680, SA_ADD, 1268},
    {EV_NEXT, 0, SA_REMOVE, 1268},
    {EV_NEXT, 0, SA_RUN, 1308},
    {EV_NEXT, 0, SA_ADD, 1796},
    {EV_NEXT, 0, SA_ADD, 1624},
    {EV_NEXT, 0, SA_ADD, 1512},
    {EV_NEXT, 0, SA_ADD, 1540},
    {EV_DONE, 1512, SA_RUN, 1484},
    {EV_DONE, 1512, SA_ADD, 1596},
    {EV_DONE, 1512, SA_ADD, 1652},
    {EV_DONE, 1512, SA_RUN, 1708},
    {EV_DONE, 1652, SA_REMOVE, 1796},
    {EV_DONE, 1652, SA_ADD, 1268},
    {EV_DONE, 1268, SA_ADD, 1816},
};
// Each input that starts a turn or leaves also removes 1268, the button events; EV_START and the
// end of the second turn (1680 or 1652) add it. A new way to turn must keep both halves of that
// pair, or the counters stay off once the turn is over.
static_assert(std::size(actions) == 72);

// The next screen is stored as the button's target before the run, so accepting needs no choice of
// screen afterwards.
void layout1(const ShellContext* c, uint32_t frame, uint32_t next)
{
    screen_put_items(c, frame, layout1_items);
    screen_put_label(c, level_select_frame{frame}.label().address(), 6, FIRST_NAME, 320, 410);
    level_select_frame{frame}.button().target() = next;
}

void layout3(const ShellContext* c, uint32_t frame)
{
    // The bank is read once, while the commands are built, so it must be set before this screen
    // opens. 1308 sounds on a turn, 1340 on leaving.
    const uint32_t bank = shell_sound_bank.get();
    screen_put_sound(c, frame + 1308, 28, bank);
    screen_put_sound(c, frame + 1340, 29, bank);
    screen_put_commands(c, frame, layout3_commands);
    the_shell_scene.image() = frame;
}

// What can be chosen: no fewer than none and no more than the computer car records.
uint8_t opponents_for(uint8_t level_opponents, uint8_t players)
{
    // Subtracting as int keeps a negative difference visible to the clamp: 2 - 4 gives 0, where
    // eight bits would wrap to 254. At the other end 12 - 1 is cut to 9.
    return uint8_t(std::clamp(int(level_opponents) - int(players), 0, int(SH_MAX_OPPONENTS)));
}

} // namespace

uint32_t level_select(const ShellContext* c, uint32_t frame, uint32_t previous)
{
    screen_copy_counters(c, level_select_frame{frame}.counters().address(), SH_LEVEL_COUNTERS);
    screen_copy_counters(c, level_select_frame{frame}.net_counters().address(), SH_NET_LEVEL_COUNTERS);
    const bool host = previous == SCR_NETWORK_HOST;
    screen_begin(c, host ? SCR_NETWORK_HOST : SCR_SINGLE_MENU, SCR_ATTRACT_DEMO, {0, -2800, 0}, {0, 0, 0});
    screen_background(c, frame, BACKGROUND);

    // From the network host, the screen after the choice is the host again; any other visit goes
    // on to the car select.
    const uint32_t next = host ? SCR_NETWORK_HOST : SCR_CAR_SELECT;
    layout1(c, frame, next);
    sh_call(c, gf::game_set_palette_mode);
    const uint8_t type = the_game_setup.game_type();
    screen_put_items(c, frame, hot_areas);
    const level_select_frame f{frame};
    screen_put_command(c, f.events().address(), 30, CLS_BUTTON_EVENTS, SCENE_SHELL);
    // Types 5 to 7 take the network counter numbers; type 4 or 8 takes the others.
    screen_copy_counters(c, f.events().counters().address(),
                         (type >= 5 && type <= 7 ? f.net_counters() : f.counters()).address());
    layout3(c, frame);

    // By now each record and command named in the three lists has been placed in the frame.
    screen_register(c, frame, items, decor, actions);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, SCENE_FILES);
    sh_call(c, gf::scene_image_load, frame + SF_IMAGE);

    uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
    // Read after the run, since it tells how the scene ended. Home and back match neither branch
    // below: the set-up stays as it was and scene_run's result is returned.
    const uint8_t kind = the_shell_scene.leave_kind().get();
    if (kind == LEAVE_TARGET) {
        // The carousel counts from 0 and levels from 1, so choice 0 becomes level 1.
        const uint8_t level = uint8_t(sh_call(c, gf::scene_choice_get, f.carousel().address()) + 1);
        the_game_setup.level() = level;
        if (the_game_setup.game_type() == 3) {
            const uint8_t n =
                uint8_t(sh_call(c, gf::tournament_opponent_count, the_game_setup.address(), uint32_t(int8_t(level))));
            // The level's number includes the players' cars: 6 with 2 players leaves 4 opponents.
            the_game_setup.opponent_count() = opponents_for(n, the_game_setup.player_count());
        }
    } else if (kind == LEAVE_NONE) {
        // fired holds 0, 1 or 2, set by sh_cmd_button_events before it posts the counter event, so
        // the extra levels are 10 to 12.
        the_game_setup.level() = uint8_t(f.events().fired() + SH_EXTRA_LEVELS);
        sh_call(c, gf::gpu_frame_begin);
        sh_call(c, gf::font_print_centered_xy, 2, 319, 239, EXTRA_TEXT);
        sh_call(c, gf::present_frame);
        // A leave without a target names no screen, so the one worked out above is used.
        result = next;
    }
    screen_label_teardown(c, level_select_frame{frame}.label().address());
    return result;
}
