/*
 * Lays out the car select in a frame of guest memory, runs it as a scene and returns the next
 * screen. run_car_select builds the frame in three layout passes, registers its items and action
 * table, then waits until the network point is reached. After that it loops: each scene_run ends
 * with a leave kind and a selected item, which either return a screen, claim the car or show its
 * picture. A refused car or a viewed picture leads through prepare_run, which puts the frame back
 * to its starting state before the scene runs again. Every return goes through leave, so the label
 * is torn down.
 */
#include "game/shell/car_select.h"

#include "game/shell/game_flow.h"
#include "game/shell/level_loader.h"
#include "game/shell/menu_commands.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/session.h"
#include "host/runtime/front_screen.h"

#include <iterator>

namespace {

// These are guest addresses, passed on as plain numbers and not dereferenced here.
constexpr uint32_t BACKGROUND = 0x4e2946, SCENE_FILES = 0x4e295b, FIRST_NAME = 0x4e295a, HELD_TEXT = 0x4e296b,
                   CAR_NAME_TEXT = 0x477b2c, RANDOM_CAR_TEXT = 0x477b64, CAR_VALIDATOR = 0x47770c;
constexpr uint32_t CARS = 14;
constexpr uint16_t RECTANGLE = 2636;

// The first number of a row is the record's byte offset in the frame, the same offset
// car_select_frame uses (788 is accept, 872 is info). Moving a record means changing the row, the
// accessor and each command or action that names it. Rows 956 and 1036 share one position and only
// 1036 starts out shown.
const screen_item layout1_items[] = {
    {608, CLS_LABEL, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
    {704, CLS_PLAYERS, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
    {788, CLS_BUTTON, 9001, 1, 0, 4094, {-1120, 0, 1440}, {0, 0, 0}, {-110, 165, 110, 195}, true, 0},
    {872, CLS_BUTTON, 9002, 1, 0, 4094, {1120, 0, 1072}, {0, 0, 0}, {-110, 119, 110, 149}, true, 0},
    {956, CLS_AREA, 9007, 0, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, {}, false, 0},
    {1036, CLS_AREA, 9006, 1, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, {}, false, 0},
    {1196, CLS_AREA, 9005, 1, 1, -1, {0, -880, -80}, {0, 0, 0}, {}, false, 0},
    {1356, CLS_AREA, 9004, 1, 1, -1, {256, -640, -240}, {0, 170, 2048}, {182, -165, 215, -90}, true, 0},
    {1436, CLS_AREA, 9004, 1, 1, -1, {-256, -640, -240}, {0, 170, 0}, {-215, -165, -182, -90}, true, 0},
};
// Three click boxes in one strip, wired up in the action table: 1116 on the left leaves like
// accept, 1276 in the middle leaves for home and 1516 on the right goes back.
const screen_item hot_areas[] = {
    {1116, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-300, -210, -170, -190}, true, 0},
    {1276, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-100, -210, 100, -190}, true, 0},
    {1516, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {170, -210, 300, -190}, true, 0},
};

// Command arguments are unsigned words, so a negative step is stored in two's complement: M is a
// step of minus one and neg(64) is 0xffffffc0.
constexpr uint32_t M = uint32_t(-1);
constexpr uint32_t neg(uint32_t v) { return 0u - v; }
const screen_command layout2_commands[] = {
    {1596, CLS_BUTTON_EVENTS, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {2604, CLS_SELECT_NEXT, 0, {SCENE_SHELL, 0, 0, 0}, 0},
    {2620, CLS_SELECT_PREVIOUS, 0, {SCENE_SHELL, 0, 0, 0}, 0},
};
// The action table chains these by their frame offsets. On EV_NEXT, 1596 (button events) and 2288
// (the idle turn) are removed and 2092 moves the car by -64, five times, from x 0 to -320. When
// 2092 is done, 2260 steps the choice, 2372 and 2444 copy it to the two picture areas, 2232 places
// the car at x 320 and 1728 brings it to 0. When 1728 is done, 2288 and 1596 are added again; a
// chain that missed this last step would leave the screen without its button events.
const screen_command layout3_commands[] = {
    {1700, CLS_TURN, 8, {1436, 0, 512, 0}, 1},
    {1728, CLS_MOVE, 5, {1196, neg(64), 0, 0}, 1},
    {1756, CLS_PLACE, -1, {1196, 0, neg(640), neg(120)}, 1},
    {1784, CLS_ORIENT, -1, {1196, 2048, 0, 0}, 1},
    {1812, CLS_MOVE, 7, {788, 160, 0, 0}, 1},
    {1840, CLS_TURN, 8, {1356, 0, 512, 0}, 1},
    {1868, CLS_CHOICE_STEP, -1, {872, 0, M, 0}, 1},
    {1896, CLS_MOVE, 10, {1196, 0, 0, neg(320)}, 1},
    {1924, CLS_LABEL_TEXT, 0, {608, 1196, 608, RANDOM_CAR_TEXT}, 7},
    {1952, CLS_CHOICE_STEP, -1, {788, 0, 1, 0}, 1},
    {1980, CLS_MOVE, 5, {1196, 64, 0, 0}, 1},
    {2008, CLS_CHOICE_STEP, -1, {1196, 0, M, CAR_VALIDATOR}, 1},
    {2036, CLS_PLACE, -1, {1196, neg(320), neg(880), neg(80)}, 1},
    {2064, CLS_CHOICE_STEP, -1, {1196, 2, 0, CAR_VALIDATOR}, 1},
    {2092, CLS_MOVE, 5, {1196, neg(64), 0, 0}, 1},
    {2120, CLS_MOVE, 7, {872, neg(160), 0, 0}, 1},
    {2148, CLS_MOVE, 5, {1196, 64, 0, 0}, 1},
    {2176, CLS_LABEL_TEXT, 0, {608, 1196, 608, CAR_NAME_TEXT}, 7},
    {2204, CLS_MOVE, 10, {1196, 0, neg(32), 8}, 1},
    {2232, CLS_PLACE, -1, {1196, 320, neg(880), neg(80)}, 1},
    {2260, CLS_CHOICE_STEP, -1, {1196, 0, 1, CAR_VALIDATOR}, 1},
    {2288, CLS_TURN, -1, {1196, 20, 0, 0}, 1},
    {2316, CLS_CHOICE_STEP, -1, {872, 0, 1, 0}, 1},
    {2344, CLS_CHOICE_STEP, -1, {788, 0, M, 0}, 1},
    {2372, CLS_COPY_CHOICE, 0, {1036, 1196, 1036, 0}, 7},
    {2396, CLS_SET_BYTE, 0, {SCENE_SHELL, car13_unlocked.address(), 1, 0}, 0},
    {2420, CLS_SET_BYTE, 0, {SCENE_SHELL, car12_unlocked.address(), 1, 0}, 0},
    {2444, CLS_COPY_CHOICE, 0, {956, 1196, 956, 0}, 7},
    {2468, CLS_REDRAW, 0, {SCENE_SHELL, RECTANGLE, 0, 0}, 2},
    {2508, CLS_LEAVE, 0, {SCENE_SHELL, LEAVE_BACK, 0, 0}, 0},
    {2528, CLS_LEAVE, 0, {SCENE_SHELL, LEAVE_TARGET, 0, 0}, 0},
    {2548, CLS_LEAVE, 0, {SCENE_SHELL, LEAVE_HOME, 0, 0}, 0},
    {2568, CLS_REDRAW, 0, {SCENE_SHELL, 0, 0, 0}, 0},
    {2588, CLS_SHOW, -1, {956, 0, 0, 0}, 1},
    {2652, CLS_HIDE, -1, {1036, 0, 0, 0}, 1},
};

// Only the two buttons are selectable items; everything that is merely shown or clicked belongs in
// decor, and its clicks arrive as EV_DECOR_CLICK with the record's offset.
constexpr uint16_t items[] = {788, 872};
constexpr uint16_t decor[] = {1436, 1356, 1196, 1036, 956, 608, 704, 1116, 1276, 1516};

// Up and down move between the two buttons; the arrows and left and right
// turn the car; random, accept, the unlock counters, title and back.
const screen_action actions[] = {
    {EV_UP, 0, SA_RUN, 1636},
    {EV_UP, 0, SA_RUN, 2620},
    {EV_UP, 0, SA_RUN, 2568},
    {EV_DOWN, 0, SA_RUN, 1636},
    {EV_DOWN, 0, SA_RUN, 2604},
    {EV_DOWN, 0, SA_RUN, 2568},
    {EV_DECOR_CLICK, 1436, SA_RUN, 1668},
    {EV_DECOR_CLICK, 1436, SA_RUN, 1636},
    {EV_DECOR_CLICK, 1436, SA_REMOVE, 1596},
    {EV_DECOR_CLICK, 1436, SA_ADD, 2568},
    {EV_DECOR_CLICK, 1436, SA_REMOVE, 2288},
    {EV_DECOR_CLICK, 1436, SA_ADD, 1700},
    {EV_DECOR_CLICK, 1436, SA_ADD, 1980},
    {EV_DECOR_CLICK, 1356, SA_RUN, 1668},
    {EV_DECOR_CLICK, 1356, SA_RUN, 1636},
    {EV_DECOR_CLICK, 1356, SA_REMOVE, 1596},
    {EV_DECOR_CLICK, 1356, SA_ADD, 2568},
    {EV_DECOR_CLICK, 1356, SA_REMOVE, 2288},
    {EV_DECOR_CLICK, 1356, SA_ADD, 1840},
    {EV_DECOR_CLICK, 1356, SA_ADD, 2092},
    {EV_ACCEPT, 0, SA_RUN, 1668},
    {EV_ACCEPT, 0, SA_RUN, 2568},
    {EV_ACCEPT, 0, SA_REMOVE, 1596},
    {EV_ACCEPT, 0, SA_ADD, 2528},
    {EV_CLICK, 0, SA_RUN, 1668},
    {EV_CLICK, 0, SA_RUN, 2568},
    {EV_CLICK, 0, SA_REMOVE, 1596},
    {EV_CLICK, 0, SA_ADD, 2528},
    {EV_DECOR_CLICK, 1116, SA_RUN, 1668},
    {EV_DECOR_CLICK, 1116, SA_REMOVE, 1596},
    {EV_DECOR_CLICK, 1116, SA_ADD, 2528},
    {EV_COUNTER_0, 0, SA_RUN, 1668},
    {EV_COUNTER_0, 0, SA_RUN, 2420},
    {EV_COUNTER_1, 0, SA_RUN, 1668},
    {EV_COUNTER_1, 0, SA_RUN, 2396},
    {EV_HOME, 0, SA_RUN, 1668},
    {EV_HOME, 0, SA_REMOVE, 1596},
    {EV_HOME, 0, SA_ADD, 2548},
    {EV_DECOR_CLICK, 1276, SA_RUN, 1668},
    {EV_DECOR_CLICK, 1276, SA_REMOVE, 1596},
    {EV_DECOR_CLICK, 1276, SA_ADD, 2548},
    {EV_BACK, 0, SA_RUN, 1668},
    {EV_BACK, 0, SA_REMOVE, 1596},
    {EV_BACK, 0, SA_ADD, 2508},
    {EV_DECOR_CLICK, 1516, SA_RUN, 1668},
    {EV_DECOR_CLICK, 1516, SA_REMOVE, 1596},
    {EV_DECOR_CLICK, 1516, SA_ADD, 2508},
    {EV_START, 0, SA_ADD, 2468},
    {EV_START, 0, SA_ADD, 2568},
    {EV_START, 0, SA_ADD, 1812},
    {EV_START, 0, SA_ADD, 2120},
    {EV_START, 0, SA_RUN, 2260},
    {EV_START, 0, SA_RUN, 2372},
    {EV_START, 0, SA_RUN, 2444},
    {EV_DONE, 1812, SA_RUN, 1636},
    {EV_DONE, 1812, SA_RUN, 1952},
    {EV_DONE, 1812, SA_ADD, 2176},
    {EV_DONE, 1812, SA_ADD, 2288},
    {EV_DONE, 1812, SA_REMOVE, 2568},
    {EV_DONE, 1812, SA_ADD, 1596},
    {EV_UP, 788, SA_RUN, 2344},
    {EV_UP, 788, SA_RUN, 2316},
    {EV_DOWN, 788, SA_RUN, 2344},
    {EV_DOWN, 788, SA_RUN, 2316},
    {EV_ACCEPT, 788, SA_RUN, 2652},
    {EV_ACCEPT, 788, SA_RUN, 2588},
    {EV_CLICK, 788, SA_RUN, 2652},
    {EV_CLICK, 788, SA_RUN, 2588},
    {EV_UP, 872, SA_RUN, 1868},
    {EV_UP, 872, SA_RUN, 1952},
    {EV_DOWN, 872, SA_RUN, 1868},
    {EV_DOWN, 872, SA_RUN, 1952},
    {EV_PREVIOUS, 0, SA_RUN, 1636},
    {EV_PREVIOUS, 0, SA_REMOVE, 1596},
    {EV_PREVIOUS, 0, SA_ADD, 2568},
    {EV_PREVIOUS, 0, SA_REMOVE, 2288},
    {EV_PREVIOUS, 0, SA_ADD, 1700},
    {EV_PREVIOUS, 0, SA_ADD, 1980},
    {EV_DONE, 1980, SA_RUN, 2008},
    {EV_DONE, 1980, SA_RUN, 2372},
    {EV_DONE, 1980, SA_RUN, 2444},
    {EV_DONE, 1980, SA_RUN, 2036},
    {EV_DONE, 1980, SA_ADD, 2148},
    {EV_DONE, 2148, SA_ADD, 2288},
    {EV_DONE, 2148, SA_REMOVE, 2568},
    {EV_DONE, 2148, SA_ADD, 1596},
    {EV_NEXT, 0, SA_RUN, 1636},
    {EV_NEXT, 0, SA_REMOVE, 1596},
    {EV_NEXT, 0, SA_ADD, 2568},
    {EV_NEXT, 0, SA_REMOVE, 2288},
    {EV_NEXT, 0, SA_ADD, 1840},
    {EV_NEXT, 0, SA_ADD, 2092},
    {EV_DONE, 2092, SA_RUN, 2260},
    {EV_DONE, 2092, SA_RUN, 2372},
    {EV_DONE, 2092, SA_RUN, 2444},
    {EV_DONE, 2092, SA_RUN, 2232},
    {EV_DONE, 2092, SA_ADD, 1728},
    {EV_DONE, 1728, SA_ADD, 2288},
    {EV_DONE, 1728, SA_REMOVE, 2568},
    {EV_DONE, 1728, SA_ADD, 1596},
    {EV_RANDOM, 0, SA_RUN, 1924},
    {EV_RANDOM, 0, SA_RUN, 1636},
    {EV_RANDOM, 0, SA_REMOVE, 1596},
    {EV_RANDOM, 0, SA_ADD, 2568},
    {EV_RANDOM, 0, SA_REMOVE, 2288},
    {EV_RANDOM, 0, SA_ADD, 1700},
    {EV_RANDOM, 0, SA_ADD, 1840},
    {EV_RANDOM, 0, SA_ADD, 1896},
    {EV_DONE, 1896, SA_RUN, 2064},
    {EV_DONE, 1896, SA_RUN, 2372},
    {EV_DONE, 1896, SA_RUN, 2444},
    {EV_DONE, 1896, SA_RUN, 1756},
    {EV_DONE, 1896, SA_RUN, 1784},
    {EV_DONE, 1896, SA_ADD, 2204},
    {EV_DONE, 2204, SA_ADD, 2288},
    {EV_DONE, 2204, SA_REMOVE, 2568},
    {EV_DONE, 2204, SA_ADD, 1596},
    {EV_DONE, 1596, SA_ADD, 2548},
};
// Rows for one event depend on their order, for example the choice step before the copies of it.
// The count catches a row dropped or doubled by an edit and has to be changed together with the
// table.
static_assert(std::size(actions) == 118);

// The result is stored as the accept button's target, so on the accept path it comes back as the
// result of scene_run. A game type outside 1 to 7 leads to the title.
uint32_t next_screen(uint8_t type)
{
    switch (type) {
    case 1:
    case 2:
        return SCR_TOURNAMENT_START;
    case 3:
        return SCR_AI_SELECT;
    case 4:
        return SCR_WORLD_GLOBE;
    case 5:
    case 6:
    case 7:
        return SCR_NET_WAIT;
    default:
        return SCR_TITLE;
    }
}

// Types 2 and 5 to 7 return to the network menu, while 1, 3 and 4 go to single-player screens. An
// unknown type gives 0 instead of a screen chosen here.
uint32_t back_screen(uint8_t type)
{
    switch (type) {
    case 1:
        return SCR_SINGLE_MENU;
    case 3:
    case 4:
        return SCR_LEVEL_SELECT;
    case 2:
    case 5:
    case 6:
    case 7:
        return SCR_NETWORK;
    default:
        return 0;
    }
}

void layout1(const ShellContext* c, uint32_t frame, uint32_t next)
{
    screen_put_items(c, frame, layout1_items);
    screen_put_label(c, car_select_frame{frame}.label().address(), 6, FIRST_NAME, 320, 410);
    // Written after screen_put_items has built record 788, because the item table has no column
    // set for the target.
    car_select_frame{frame}.accept().target() = next;
}

void layout2(const ShellContext* c, uint32_t frame)
{
    screen_put_items(c, frame, hot_areas);
    screen_put_commands(c, frame, layout2_commands);
}

void layout3(const ShellContext* c, uint32_t frame)
{
    const uint32_t bank = shell_sound_bank.get();
    // These two sounds sit in the frame as commands 1636 and 1668, which the action table runs by
    // offset like any other command.
    screen_put_sound(c, frame + 1636, 28, bank);
    screen_put_sound(c, frame + 1668, 29, bank);
    screen_put_commands(c, frame, layout3_commands);
    const int32_t rectangle[4] = {90, 5, 640, 475};
    // Command 2468 names this rectangle by its frame offset. Its four words fill bytes 2636 to
    // 2651, right up to the hide command at 2652, so it has no room to grow.
    const guest::array<int32_t, 4> redrawn{frame + RECTANGLE};
    for (uint32_t i = 0; i < 4; i++)
        redrawn[i] = rectangle[i];
    the_shell_scene.image() = frame;
}

uint32_t leave(const ShellContext* c, uint32_t frame, uint32_t next)
{
    screen_label_teardown(c, car_select_frame{frame}.label().address());
    return next;
}

uint32_t car_choice(const ShellContext* c, uint32_t frame)
{
    return sh_call(c, gf::scene_choice_get, car_select_frame{frame}.car().address());
}

// Takes the chosen car; false when the network session refused it.
bool take_car(const ShellContext* c, uint32_t frame, uint8_t type)
{
    // Game types 1 and 3 take the car without asking. The other types must first claim it from the
    // session, since another player may already hold it.
    if (type != 1 && type != 3) {
        const uint32_t j = sh_call(c, gf::net_join, car_choice(c, frame));
        if (j == SH_CAR_HELD) {
            sh_call(c, gf::gpu_frame_begin);
            sh_call(c, gf::font_print_centered_xy, 2, 319, 299, HELD_TEXT);
            sh_call(c, gf::present_frame);
            // The times are in microseconds, as in show_picture, where 30000000 stands for 30
            // seconds.
            sh_call(c, gf::timer_wait, 1000000, 2000000);
        }
        // Any answer other than granted refuses the car, but only a held car gets the message on
        // screen. The caller then runs the scene again.
        if (j != SH_CAR_GRANTED)
            return false;
    }
    // The set-up is written only once the claim has succeeded, so a refused car leaves slot 0 as
    // it was.
    the_game_setup.player_cars()[0] = uint8_t(car_choice(c, frame));
    sh_call(c, gf::timer_wait, 500000, 500000);
    return true;
}

// The car's information picture, shown until a key or 30 seconds; the next
// run starts on the same car.
void show_picture(const ShellContext* c, uint32_t frame)
{
    // EV_START steps the car choice forward by one, so the car before the current one is stored:
    // car 5 stores 4 and car 0 stores 13. Adding CARS - 1 avoids an unsigned wrap; 0 - 1 taken
    // modulo 14 would give 3.
    car_before_first = uint8_t((car_choice(c, frame) + CARS - 1) % CARS);
    sh_call(c, gf::info_nop);
    sh_call(c, gf::bg_tim_load, car_pictures[car_choice(c, frame)].get());
    sh_call(c, gf::bg_tim_draw);
    sh_call(c, gf::present_frame);
    sh_call(c, gf::timer_wait, 0, 30000000);
    // The picture was drawn over the screen, so the scene's image has to be loaded again before
    // the next run.
    sh_call(c, gf::scene_image_load, frame);
}

// The frame as the next run of the same Scene needs it.
void prepare_run(const ShellContext* c, uint32_t frame)
{
    // These must equal the starting positions in layout1_items. EV_START slides the buttons in
    // again with commands 1812 and 2120, seven steps of 160, so starting at -1120 and 1120 both
    // end at x 0; from anywhere else they would miss their place.
    const int32_t accept[3] = {-1120, 0, 1440}, info[3] = {1120, 0, 1072};
    for (uint32_t i = 0; i < 3; i++) {
        car_select_frame{frame}.accept().position()[i] = accept[i];
        car_select_frame{frame}.info().position()[i] = info[i];
    }
    // Both button choices go back to 0 because the end of the slide-in steps the accept button's
    // choice up by one to mark it as selected.
    sh_call(c, gf::carsys_scene_choice_set, car_select_frame{frame}.accept().address(), 0);
    sh_call(c, gf::carsys_scene_choice_set, car_select_frame{frame}.info().address(), 0);
    // The shell scene is shared state that outlives a run, so the end flag, selection and both
    // counts of the last run are cleared before the next one.
    the_shell_scene.done() = 0;
    the_shell_scene.selection() = 0;
    the_shell_scene.active_count() = 0;
    the_shell_scene.event_count() = 0;
    // Accepting on the first button hides record 1036 and shows 956; this undoes that swap after a
    // refused car.
    car_select_frame{frame}.shown_car().shown() = 1;
    car_select_frame{frame}.hidden_car().shown() = 0;
}

} // namespace

uint32_t run_car_select(const ShellContext* c, uint32_t frame)
{
    screen_copy_counters(c, car_select_frame{frame}.counters().address(), SH_CAR_COUNTERS);
    sh_call(c, gf::session_slots_reset);
    // 255 lies outside the car range 0 to 13, so a slot holding it has no car chosen yet.
    for (uint32_t i = the_game_setup.first_player_slot(); i < the_game_setup.player_count(); i++)
        the_game_setup.player_cars()[i] = 255;
    // Read once, so that the next and the back screen are worked out from the same game type.
    const uint8_t type = the_game_setup.game_type();
    const uint32_t back = back_screen(type);
    screen_begin(c, back, 0, {0, -1200, 80}, {170, 0, 0});
    screen_background(c, frame, BACKGROUND);

    layout1(c, frame, next_screen(type));
    sh_call(c, gf::game_set_palette_mode);
    layout2(c, frame);
    const car_select_frame f{frame};
    // The button event record at 1596 is built by layout2, so its copy of the counter numbers can
    // only be filled in after that call.
    screen_copy_counters(c, f.events().counters().address(), f.counters().address());
    layout3(c, frame);

    // Registering comes after all three layouts, when the records named by these offsets exist in
    // the frame.
    screen_register(c, frame, items, decor, actions);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, SCENE_FILES);
    sh_call(c, gf::scene_image_load, frame + SF_IMAGE);
    sh_call(c, gf::pickup_counters_reset);
    sh_call(c, gf::results_clear);
    sh_call(c, gf::session_set_current, SH_SYNC_CAR_SELECT);

    // Every player of a network game reaches this screen before anyone chooses.
    while (sh_call(c, gf::net_wait_ready, SH_SYNC_CAR_SELECT, 20) == 0) {
        // The scene is not running yet, so the wait polls input itself. Either of the two checks
        // gives up and goes to the back screen.
        sh_call(c, gf::input_poll);
        if (uint8_t(sh_call(c, gf::input_check, 20, 0)) || uint8_t(sh_call(c, gf::input_check, 21, 0)))
            return leave(c, frame, back);
    }
    // Only now does the screen show: a key script waits for this, not for the wait above.
    front_screen_set(front_screen::car_select);

    for (;;) {
        // Set before each run because EV_START steps on from this car; the byte holds the
        // predecessor, not the car to be shown.
        sh_call(c, gf::carsys_scene_choice_set, car_select_frame{frame}.car().address(), car_before_first.get());
        const uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
        // Back and home end the screen here without claiming a car; only LEAVE_TARGET goes on to
        // look at the selected button.
        if (the_shell_scene.leave_kind().get() != LEAVE_TARGET)
            return leave(c, frame, result);
        // The selection is a signed index into the scene's items. Out of range it becomes address
        // 0, which matches neither button, and the scene simply runs again.
        const int32_t index = the_shell_scene.selection().get();
        const uint32_t selected =
            index >= 0 && index < SC_ITEM_MAX ? the_shell_scene.items()[uint32_t(index)].get() : 0;
        // The order of the test matters: take_car may join the network session, so it runs only
        // when accept is the selected button. If it returns false, control falls through to
        // prepare_run.
        if (selected == car_select_frame{frame}.accept().address() && take_car(c, frame, type))
            return leave(c, frame, result);
        if (selected == car_select_frame{frame}.info().address())
            show_picture(c, frame);
        prepare_run(c, frame);
    }
}
