/*
 * Lays a three-button menu out in guest memory, runs it as a scene and turns the button chosen
 * into a game set-up. The tables name items and commands by their byte offset in the frame, so the
 * same numbers link a button, the commands that move it and the actions that fire them.
 * single_menu puts those records into the frame, registers them, loads the resources and then runs
 * the scene until something makes it leave. Only after that does it write the shared game set-up,
 * and only when the player left through the selected button.
 */
#include "game/shell/single_player_menu.h"

#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/level_select.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"

namespace {

constexpr uint32_t BACKGROUND = 0x4e2863, SCENE_FILES = 0x4e2877;
// Frame offsets of command records, used by the action rows to start, queue or remove them.
constexpr uint16_t WAIT_INPUT = 1100, SOUND_MOVE = 1136, SOUND_ACCEPT = 1168, REDRAW = 1512;

// Each row starts with the item's frame offset and ends with the screen it leads to. The buttons
// start off their resting places: seven steps of 160 take x from -3488 to -2368, and seven of -160
// take the arena button from -1248 to the same -2368, so all three line up.
const screen_item buttons[] = {
    {SM_TOURNAMENT, CLS_BUTTON, 9001, 1, 0, 0, {-3488, 0, 720}, {0, 0, 0}, {-296, 75, -76, 105}, true, SCR_CAR_SELECT},
    {SM_ARENA, CLS_BUTTON, 9002, 1, 0, 0, {-1248, 0, 352}, {0, 0, 0}, {-296, 29, -76, 59}, true, SCR_LEVEL_SELECT},
    {SM_PASSWORD, CLS_BUTTON, 9004, 1, 0, 0, {-3488, 0, -16}, {0, 0, 0}, {-296, -17, -76, 13}, true,
     SCR_PASSWORD_ENTRY},
    {1020, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-300, -210, -170, -190}, true, 0},
    {860, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-100, -210, 100, -190}, true, 0},
    {940, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {170, -210, 300, -190}, true, 0},
};

// Command arguments are unsigned words, so negative steps are written as their 32-bit wrapped
// values.
constexpr uint32_t M1 = uint32_t(-1), M160 = uint32_t(-160);
// The last field is 1 in the rows whose first argument is an item's frame offset and 0 where it is
// the scene. The offsets pack the records without gaps, the last one at 1588, so a new command
// needs room in the frame as well as a row here.
const screen_command commands[] = {
    {WAIT_INPUT, CLS_WAIT_INPUT, 30, {SCENE_SHELL, 0, 0, 0}, 0},
    {1200, CLS_CHOICE_STEP, -1, {SM_TOURNAMENT, 0, M1, 0}, 1},
    {1228, CLS_MOVE, 7, {SM_ARENA, M160, 0, 0}, 1},
    {1256, CLS_MOVE, 7, {SM_TOURNAMENT, 160, 0, 0}, 1},
    {1284, CLS_MOVE, 7, {SM_PASSWORD, 160, 0, 0}, 1},
    {1312, CLS_CHOICE_STEP, -1, {SM_ARENA, 0, 1, 0}, 1},
    {1340, CLS_CHOICE_STEP, -1, {SM_TOURNAMENT, 0, 1, 0}, 1},
    {1368, CLS_CHOICE_STEP, -1, {SM_PASSWORD, 0, 1, 0}, 1},
    {1396, CLS_CHOICE_STEP, -1, {SM_PASSWORD, 0, M1, 0}, 1},
    {1424, CLS_CHOICE_STEP, -1, {SM_ARENA, 0, M1, 0}, 1},
    {1452, CLS_SET_SELECTION, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {1472, CLS_LEAVE, -1, {SCENE_SHELL, LEAVE_BACK, 0, 0}, 0},
    {1492, CLS_SET_SELECTION, -1, {SCENE_SHELL, 2, 0, 0}, 0},
    {REDRAW, CLS_REDRAW, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {1532, CLS_LEAVE, -1, {SCENE_SHELL, LEAVE_HOME, 0, 0}, 0},
    {1552, CLS_LEAVE, -1, {SCENE_SHELL, LEAVE_TARGET, 0, 0}, 0},
    {1572, CLS_SELECT_NEXT, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {1588, CLS_SELECT_PREVIOUS, -1, {SCENE_SHELL, 0, 0, 0}, 0},
};

// The order sets the selection indexes: 0 tournament, 1 arena, 2 password. Commands 1452 and 1492
// select 0 and 2 by number to wrap round, so they must change with this list.
constexpr uint16_t items[] = {SM_TOURNAMENT, SM_ARENA, SM_PASSWORD};
constexpr uint16_t decor[] = {1020, 860, 940};

// The buttons slide in before input is read; the selection wraps through
// 9001, 9002, 9004; accepting leaves for the selected button's screen, the
// middle and right areas, home, back and 30 idle seconds for the title.
const screen_action actions[] = {
    {EV_UP, 0, SA_RUN, SOUND_MOVE},
    {EV_UP, 0, SA_RUN, REDRAW},
    {EV_DOWN, 0, SA_RUN, SOUND_MOVE},
    {EV_DOWN, 0, SA_RUN, REDRAW},
    {EV_ACCEPT, 0, SA_RUN, SOUND_ACCEPT},
    {EV_ACCEPT, 0, SA_RUN, REDRAW},
    {EV_ACCEPT, 0, SA_REMOVE, WAIT_INPUT},
    {EV_ACCEPT, 0, SA_ADD, 1552},
    {EV_CLICK, 0, SA_RUN, SOUND_ACCEPT},
    {EV_CLICK, 0, SA_RUN, REDRAW},
    {EV_CLICK, 0, SA_REMOVE, WAIT_INPUT},
    {EV_CLICK, 0, SA_ADD, 1552},
    {EV_DECOR_CLICK, 1020, SA_RUN, SOUND_ACCEPT},
    {EV_DECOR_CLICK, 1020, SA_REMOVE, WAIT_INPUT},
    {EV_DECOR_CLICK, 1020, SA_ADD, 1552},
    {EV_HOME, 0, SA_RUN, SOUND_ACCEPT},
    {EV_HOME, 0, SA_REMOVE, WAIT_INPUT},
    {EV_HOME, 0, SA_ADD, 1532},
    {EV_DECOR_CLICK, 860, SA_RUN, SOUND_ACCEPT},
    {EV_DECOR_CLICK, 860, SA_REMOVE, WAIT_INPUT},
    {EV_DECOR_CLICK, 860, SA_ADD, 1532},
    {EV_BACK, 0, SA_RUN, SOUND_ACCEPT},
    {EV_BACK, 0, SA_REMOVE, WAIT_INPUT},
    {EV_BACK, 0, SA_ADD, 1472},
    {EV_DECOR_CLICK, 940, SA_RUN, SOUND_ACCEPT},
    {EV_DECOR_CLICK, 940, SA_REMOVE, WAIT_INPUT},
    {EV_DECOR_CLICK, 940, SA_ADD, 1472},
    {EV_START, 0, SA_ADD, REDRAW},
    {EV_START, 0, SA_ADD, 1256},
    {EV_START, 0, SA_ADD, 1228},
    {EV_START, 0, SA_ADD, 1284},
    {EV_DONE, 1256, SA_RUN, SOUND_MOVE},
    {EV_DONE, 1256, SA_RUN, 1340},
    {EV_DONE, 1256, SA_ADD, WAIT_INPUT},
    {EV_DONE, 1256, SA_REMOVE, REDRAW},
    {EV_UP, SM_TOURNAMENT, SA_RUN, 1492},
    {EV_UP, SM_TOURNAMENT, SA_RUN, 1200},
    {EV_UP, SM_TOURNAMENT, SA_RUN, 1368},
    {EV_DOWN, SM_TOURNAMENT, SA_RUN, 1572},
    {EV_DOWN, SM_TOURNAMENT, SA_RUN, 1200},
    {EV_DOWN, SM_TOURNAMENT, SA_RUN, 1312},
    {EV_UP, SM_ARENA, SA_RUN, 1588},
    {EV_UP, SM_ARENA, SA_RUN, 1424},
    {EV_UP, SM_ARENA, SA_RUN, 1340},
    {EV_DOWN, SM_ARENA, SA_RUN, 1572},
    {EV_DOWN, SM_ARENA, SA_RUN, 1424},
    {EV_DOWN, SM_ARENA, SA_RUN, 1368},
    {EV_UP, SM_PASSWORD, SA_RUN, 1588},
    {EV_UP, SM_PASSWORD, SA_RUN, 1396},
    {EV_UP, SM_PASSWORD, SA_RUN, 1312},
    {EV_DOWN, SM_PASSWORD, SA_RUN, 1452},
    {EV_DOWN, SM_PASSWORD, SA_RUN, 1396},
    {EV_DOWN, SM_PASSWORD, SA_RUN, 1340},
    {EV_DONE, WAIT_INPUT, SA_RUN, 1532},
};
// A row added or removed must change this count too. The selection rows come in threes: up from
// the tournament runs 1492 to select index 2, 1200 to step the old button by -1 and 1368 to step
// the password button by 1.
static_assert(std::size(actions) == 54);

void layout(const ShellContext* c, uint32_t frame)
{
    screen_put_items(c, frame, buttons);
    screen_put_commands(c, frame, commands);
    const uint32_t bank = shell_sound_bank.get();
    // The two sound commands are not in the table because they also need a bank and a program,
    // filled in below once the records exist.
    for (const uint32_t at : {SOUND_MOVE, SOUND_ACCEPT})
        screen_put_command(c, frame + at, -1, CLS_SOUND, SCENE_SHELL);
    screen_put_sound(c, frame + SOUND_MOVE, 28, bank);
    screen_put_sound(c, frame + SOUND_ACCEPT, 29, bank);
    the_shell_scene.image() = frame;
}

// One player and no cars chosen yet; the two fills overlap, so the second
// also clears the tries.
void one_player()
{
    const game_setup gs = the_game_setup;
    gs.player_count() = 1;
    for (uint32_t k = 0; k < 13; k++)
        gs.player_cars()[k] = GS_CAR_NONE;
    gs.picking_opponent() = 0;
    gs.first_player_slot() = 0;
    for (uint32_t k = 0; k < 13; k++)
        gs.opponent_cars()[k] = GS_CAR_NONE;
}

} // namespace

// Home, back and the idle timeout return the scene's result with the game set-up untouched.
uint32_t single_menu(const ShellContext* c, uint32_t frame)
{
    screen_begin(c, SCR_TITLE, SCR_ATTRACT_DEMO, {0, -1200, 0}, {0, 0, 0});
    screen_background(c, frame, BACKGROUND);
    layout(c, frame);
    screen_register(c, frame, items, decor, actions);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, SCENE_FILES);
    sh_call(c, gf::scene_image_load, frame + SF_IMAGE);

    const uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
    if (the_shell_scene.leave_kind().get() != LEAVE_TARGET)
        return result;
    // Has to come before the writes below: its second fill would overwrite the tries, and the
    // opponent count subtracts the player count it sets.
    one_player();
    const int32_t index = the_shell_scene.selection().get();
    // The selection is an index into the scene's item list, which holds guest addresses. An index
    // outside the list gives 0, which matches neither button below.
    const uint32_t selected =
        index >= 0 && index < SC_ITEM_MAX ? the_shell_scene.items()[uint32_t(index)].get() : 0;
    if (selected == frame + SM_TOURNAMENT) {
        the_game_setup.game_type() = 1;
        the_game_setup.level() = 1;
        // The count includes the player, so a result of 6 leaves 5 opponents.
        const uint8_t n = uint8_t(sh_call(c, gf::tournament_opponent_count, the_game_setup.address(), 1));
        the_game_setup.opponent_count() = uint8_t(n - the_game_setup.player_count());
        the_game_setup.tries()[0] = 3;
    } else if (selected == frame + SM_ARENA) {
        the_game_setup.tries()[0] = 1;
        the_game_setup.game_type() = 3;
    }
    // The password button gets the one-player defaults but no game type, level or tries of its own
    // here.
    return result;
}
