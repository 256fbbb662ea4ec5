/*
 * Lets the player pick the opponents' cars one by one on a turntable screen. ai_select lays out
 * and registers the screen once, then runs the Scene again for each decision. When a run ends with
 * LEAVE_TARGET, the selected button decides whether the car is taken, its picture is shown or the
 * picking ends, and prepare_run must restore the Scene before the next run. The game setup holds
 * the progress: picking_opponent counts the cars taken, and the loop ends when it reaches
 * opponent_count. Both ways out go through leave, which sets that count back to 0.
 */
#include "game/shell/opponent_select.h"

#include "game/shell/car_select.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/session.h"

#include <iterator>

namespace {

constexpr uint32_t BACKGROUND = 0x4e29a8, SCENE_FILES = 0x4e29bd, FIRST_NAME = 0x4e29bc, NONE_TAKEN_TEXT = 0x4e29cf,
                   CAR_NAME_TEXT = 0x477b2c, RANDOM_CAR_TEXT = 0x477b64, VALIDATOR = 0x47766c;
constexpr uint32_t PICTURE_CARS = 12, OPPONENT_SLOTS = 9;
// These are places in the frame, as are the bare numbers in the tables below; an action row must
// repeat the number of its command row exactly. The rectangle takes 16 bytes, from 2336 up to the
// command at 2352.
constexpr uint16_t WAIT_INPUT = 1296, SOUND_ACCEPT = 1332, SOUND_MOVE = 1364, SPIN = 2124, REDRAW = 2200,
                   RECTANGLE = 2336;

// The buttons start 1120 to the left or right, out of their final place, and the moves added at
// EV_START bring them in. The rows at 1056 and 1136 are the two arrows: the same numbers with x
// mirrored and the second turned by 2048.
const screen_item layout1_items[] = {
    {AS_LABEL, CLS_LABEL, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
    {AS_TAKE, CLS_BUTTON, 9001, 1, 0, 4094, {-1120, 0, 1440}, {0, 0, 0}, {-110, 165, 110, 195}, true,
     SCR_WORLD_GLOBE},
    {AS_INFO, CLS_BUTTON, 9002, 1, 0, 4094, {1120, 0, 1072}, {0, 0, 0}, {-110, 119, 110, 149}, true, 0},
    {AS_DONE, CLS_BUTTON, 9003, 1, 0, 4094, {-1120, 0, 704}, {0, 0, 0}, {-110, 73, 110, 103}, true, SCR_WORLD_GLOBE},
    {1056, CLS_AREA, 9004, 1, 1, -1, {-256, -640, -240}, {0, 170, 0}, {-215, -165, -182, -90}, true, 0},
    {1136, CLS_AREA, 9004, 1, 1, -1, {256, -640, -240}, {0, 170, 2048}, {182, -165, 215, -90}, true, 0},
    {AS_CAR, CLS_AREA, 9005, 1, 1, -1, {0, -880, -80}, {0, 0, 0}, {}, false, 0},
    {AS_SHOWN_CAR, CLS_AREA, 9006, 1, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, {}, false, 0},
    {AS_HIDDEN_CAR, CLS_AREA, 9007, 0, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, {}, false, 0},
    {896, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-300, -210, -170, -190}, true, 0},
    {736, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-100, -210, 100, -190}, true, 0},
    {976, CLS_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {170, -210, 300, -190}, true, 0},
};

// The command words are unsigned, so a step of -1 is written as the word with all bits set.
constexpr uint32_t M1 = uint32_t(-1);
// Wraps as unsigned arithmetic does: neg(160) is 0xFFFFFF60, which reads as -160 when taken as
// signed.
constexpr uint32_t neg(uint32_t v) { return 0u - v; }
// The distances belong together. Seven moves of 160 bring a button from -1120 to 0. For the
// previous car, 1480 moves the old one five times 64 to x 320, 2068 places the new one at -320,
// and 1508 moves it five times 64 back to 0; 1760, 2040 and 1620 mirror this for the next car.
// Change a step, a count or a place alone and the car no longer stops in the middle.
const screen_command layout2_commands[] = {
    {WAIT_INPUT, CLS_WAIT_INPUT, 30, {SCENE_SHELL, 0, 0, 0}, 0},
    {SOUND_ACCEPT, CLS_SOUND, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {SOUND_MOVE, CLS_SOUND, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {1396, CLS_CHOICE_STEP, -1, {AS_DONE, 0, M1, 0}, 1},
    {1424, CLS_CHOICE_STEP, -1, {AS_DONE, 0, 1, 0}, 1},
    {1452, CLS_TURN, 8, {1056, 0, 512, 0}, 1},
    {1480, CLS_MOVE, 5, {AS_CAR, 64, 0, 0}, 1},
    {1508, CLS_MOVE, 5, {AS_CAR, 64, 0, 0}, 1},
    {1536, CLS_MOVE, 7, {AS_INFO, neg(160), 0, 0}, 1},
    {1564, CLS_MOVE, 10, {AS_CAR, 0, neg(32), 8}, 1},
    {1592, CLS_MOVE, 7, {AS_TAKE, 160, 0, 0}, 1},
    {1620, CLS_MOVE, 5, {AS_CAR, neg(64), 0, 0}, 1},
    {1648, CLS_LABEL_TEXT, -1, {AS_LABEL, AS_CAR, AS_LABEL, CAR_NAME_TEXT}, 7},
    {1676, CLS_CHOICE_STEP, -1, {AS_TAKE, 0, 1, 0}, 1},
    {1704, CLS_MOVE, 7, {AS_DONE, 160, 0, 0}, 1},
    {1732, CLS_TURN, 8, {1136, 0, 512, 0}, 1},
    {1760, CLS_MOVE, 5, {AS_CAR, neg(64), 0, 0}, 1},
    {1788, CLS_CHOICE_STEP, -1, {AS_INFO, 0, 1, 0}, 1},
    {1816, CLS_PLACE, -1, {AS_CAR, 0, neg(640), neg(120)}, 1},
    {1844, CLS_CHOICE_STEP, -1, {AS_CAR, 2, 0, VALIDATOR}, 1},
    {1872, CLS_LABEL_TEXT, -1, {AS_LABEL, AS_CAR, AS_LABEL, RANDOM_CAR_TEXT}, 7},
    {1900, CLS_CHOICE_STEP, -1, {AS_CAR, 0, 1, VALIDATOR}, 1},
    {1928, CLS_ORIENT, -1, {AS_CAR, 2048, 0, 0}, 1},
    {1956, CLS_CHOICE_STEP, -1, {AS_INFO, 0, M1, 0}, 1},
    {1984, CLS_MOVE, 10, {AS_CAR, 0, 0, neg(320)}, 1},
    {2012, CLS_CHOICE_STEP, -1, {AS_CAR, 0, M1, VALIDATOR}, 1},
    {2040, CLS_PLACE, -1, {AS_CAR, 320, neg(880), neg(80)}, 1},
    {2068, CLS_PLACE, -1, {AS_CAR, neg(320), neg(880), neg(80)}, 1},
    {2096, CLS_CHOICE_STEP, -1, {AS_TAKE, 0, M1, 0}, 1},
    {SPIN, CLS_TURN, -1, {AS_CAR, 20, 0, 0}, 1},
    {2152, CLS_COPY_CHOICE, -1, {AS_HIDDEN_CAR, AS_CAR, AS_HIDDEN_CAR, 0}, 7},
    {2176, CLS_COPY_CHOICE, -1, {AS_SHOWN_CAR, AS_CAR, AS_SHOWN_CAR, 0}, 7},
    {REDRAW, CLS_REDRAW, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {2220, CLS_LEAVE, -1, {SCENE_SHELL, LEAVE_BACK, 0, 0}, 0},
    {2240, CLS_LEAVE, -1, {SCENE_SHELL, LEAVE_TARGET, 0, 0}, 0},
    {2260, CLS_SET_SELECTION, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {2280, CLS_LEAVE, -1, {SCENE_SHELL, LEAVE_HOME, 0, 0}, 0},
    {2300, CLS_REDRAW, -1, {SCENE_SHELL, RECTANGLE, 0, 0}, 2},
    {2320, CLS_SHOW, -1, {AS_HIDDEN_CAR, 0, 0, 0}, 1},
    {2352, CLS_SELECT_PREVIOUS, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    {2368, CLS_HIDE, -1, {AS_SHOWN_CAR, 0, 0, 0}, 1},
    {2384, CLS_SELECT_NEXT, -1, {SCENE_SHELL, 0, 0, 0}, 0},
};

// The up and down rows of the action table light the buttons in this same order and wrap at both
// ends, so a change of order has to be made in both.
constexpr uint16_t items[] = {AS_TAKE, AS_INFO, AS_DONE};
// The last three are plain click areas without a model: 896 leaves as accepting does, 736 goes
// home and 976 goes back.
constexpr uint16_t decor[] = {1056, 1136, AS_CAR, AS_SHOWN_CAR, AS_HIDDEN_CAR, AS_LABEL, 896, 736, 976};

// The buttons slide in and the turntable steps to its first car; the arrows,
// the random control and the buttons drive the car and the selection;
// accepting, the title, back and 30 idle seconds lead out.
const screen_action actions[] = {
    {EV_UP, 0, SA_RUN, SOUND_MOVE},
    {EV_UP, 0, SA_RUN, 2352},
    {EV_UP, 0, SA_RUN, REDRAW},
    {EV_DOWN, 0, SA_RUN, SOUND_MOVE},
    {EV_DOWN, 0, SA_RUN, 2384},
    {EV_DOWN, 0, SA_RUN, REDRAW},
    {EV_DECOR_CLICK, 1056, SA_RUN, SOUND_ACCEPT},
    {EV_DECOR_CLICK, 1056, SA_RUN, SOUND_MOVE},
    {EV_DECOR_CLICK, 1056, SA_REMOVE, WAIT_INPUT},
    {EV_DECOR_CLICK, 1056, SA_ADD, REDRAW},
    {EV_DECOR_CLICK, 1056, SA_REMOVE, SPIN},
    {EV_DECOR_CLICK, 1056, SA_ADD, 1452},
    {EV_DECOR_CLICK, 1056, SA_ADD, 1480},
    {EV_DECOR_CLICK, 1136, SA_RUN, SOUND_ACCEPT},
    {EV_DECOR_CLICK, 1136, SA_RUN, SOUND_MOVE},
    {EV_DECOR_CLICK, 1136, SA_REMOVE, WAIT_INPUT},
    {EV_DECOR_CLICK, 1136, SA_ADD, REDRAW},
    {EV_DECOR_CLICK, 1136, SA_REMOVE, SPIN},
    {EV_DECOR_CLICK, 1136, SA_ADD, 1732},
    {EV_DECOR_CLICK, 1136, SA_ADD, 1760},
    {EV_DECOR_CLICK, 896, SA_RUN, SOUND_ACCEPT},
    {EV_DECOR_CLICK, 896, SA_REMOVE, WAIT_INPUT},
    {EV_DECOR_CLICK, 896, SA_ADD, 2240},
    {EV_ACCEPT, 0, SA_RUN, SOUND_ACCEPT},
    {EV_ACCEPT, 0, SA_ADD, REDRAW},
    {EV_ACCEPT, 0, SA_REMOVE, WAIT_INPUT},
    {EV_ACCEPT, 0, SA_ADD, 2240},
    {EV_CLICK, 0, SA_RUN, SOUND_ACCEPT},
    {EV_CLICK, 0, SA_ADD, REDRAW},
    {EV_CLICK, 0, SA_REMOVE, WAIT_INPUT},
    {EV_CLICK, 0, SA_ADD, 2240},
    {EV_HOME, 0, SA_RUN, SOUND_ACCEPT},
    {EV_HOME, 0, SA_REMOVE, WAIT_INPUT},
    {EV_HOME, 0, SA_ADD, 2280},
    {EV_DECOR_CLICK, 736, SA_RUN, SOUND_ACCEPT},
    {EV_DECOR_CLICK, 736, SA_REMOVE, WAIT_INPUT},
    {EV_DECOR_CLICK, 736, SA_ADD, 2280},
    {EV_BACK, 0, SA_RUN, SOUND_ACCEPT},
    {EV_BACK, 0, SA_REMOVE, WAIT_INPUT},
    {EV_BACK, 0, SA_ADD, 2220},
    {EV_DECOR_CLICK, 976, SA_RUN, SOUND_ACCEPT},
    {EV_DECOR_CLICK, 976, SA_REMOVE, WAIT_INPUT},
    {EV_DECOR_CLICK, 976, SA_ADD, 2220},
    {EV_START, 0, SA_ADD, 2300},
    {EV_START, 0, SA_ADD, REDRAW},
    {EV_START, 0, SA_ADD, 1592},
    {EV_START, 0, SA_ADD, 1536},
    {EV_START, 0, SA_ADD, 1704},
    {EV_START, 0, SA_RUN, 1900},
    {EV_START, 0, SA_RUN, 2176},
    {EV_START, 0, SA_RUN, 2152},
    {EV_START, 0, SA_RUN, 1648},
    {EV_DONE, 1592, SA_RUN, SOUND_MOVE},
    {EV_DONE, 1592, SA_RUN, 1676},
    {EV_DONE, 1592, SA_ADD, SPIN},
    {EV_DONE, 1592, SA_REMOVE, REDRAW},
    {EV_DONE, 1592, SA_ADD, WAIT_INPUT},
    {EV_UP, AS_TAKE, SA_RUN, 2096},
    {EV_UP, AS_TAKE, SA_RUN, 1424},
    {EV_DOWN, AS_TAKE, SA_RUN, 2096},
    {EV_DOWN, AS_TAKE, SA_RUN, 1788},
    {EV_ACCEPT, AS_TAKE, SA_RUN, 2368},
    {EV_ACCEPT, AS_TAKE, SA_RUN, 2320},
    {EV_CLICK, AS_TAKE, SA_RUN, 2368},
    {EV_CLICK, AS_TAKE, SA_RUN, 2320},
    {EV_UP, AS_INFO, SA_RUN, 1956},
    {EV_UP, AS_INFO, SA_RUN, 1676},
    {EV_DOWN, AS_INFO, SA_RUN, 1956},
    {EV_DOWN, AS_INFO, SA_RUN, 1424},
    {EV_UP, AS_DONE, SA_RUN, 1396},
    {EV_UP, AS_DONE, SA_RUN, 1788},
    {EV_DOWN, AS_DONE, SA_RUN, 1396},
    {EV_DOWN, AS_DONE, SA_RUN, 1676},
    {EV_PREVIOUS, 0, SA_RUN, SOUND_MOVE},
    {EV_PREVIOUS, 0, SA_REMOVE, WAIT_INPUT},
    {EV_PREVIOUS, 0, SA_ADD, REDRAW},
    {EV_PREVIOUS, 0, SA_REMOVE, SPIN},
    {EV_PREVIOUS, 0, SA_ADD, 1452},
    {EV_PREVIOUS, 0, SA_ADD, 1480},
    {EV_DONE, 1480, SA_RUN, 2012},
    {EV_DONE, 1480, SA_RUN, 2176},
    {EV_DONE, 1480, SA_RUN, 2152},
    {EV_DONE, 1480, SA_RUN, 1648},
    {EV_DONE, 1480, SA_RUN, 2068},
    {EV_DONE, 1480, SA_ADD, 1508},
    {EV_DONE, 1508, SA_ADD, SPIN},
    {EV_DONE, 1508, SA_REMOVE, REDRAW},
    {EV_DONE, 1508, SA_ADD, WAIT_INPUT},
    {EV_NEXT, 0, SA_RUN, SOUND_MOVE},
    {EV_NEXT, 0, SA_REMOVE, WAIT_INPUT},
    {EV_NEXT, 0, SA_ADD, REDRAW},
    {EV_NEXT, 0, SA_REMOVE, SPIN},
    {EV_NEXT, 0, SA_ADD, 1732},
    {EV_NEXT, 0, SA_ADD, 1760},
    {EV_DONE, 1760, SA_RUN, 1900},
    {EV_DONE, 1760, SA_RUN, 2176},
    {EV_DONE, 1760, SA_RUN, 2152},
    {EV_DONE, 1760, SA_RUN, 1648},
    {EV_DONE, 1760, SA_RUN, 2040},
    {EV_DONE, 1760, SA_ADD, 1620},
    {EV_DONE, 1620, SA_ADD, SPIN},
    {EV_DONE, 1620, SA_REMOVE, REDRAW},
    {EV_DONE, 1620, SA_ADD, WAIT_INPUT},
    {EV_RANDOM, 0, SA_RUN, 1872},
    {EV_RANDOM, 0, SA_RUN, SOUND_MOVE},
    {EV_RANDOM, 0, SA_REMOVE, WAIT_INPUT},
    {EV_RANDOM, 0, SA_ADD, REDRAW},
    {EV_RANDOM, 0, SA_REMOVE, SPIN},
    {EV_RANDOM, 0, SA_ADD, 1452},
    {EV_RANDOM, 0, SA_ADD, 1732},
    {EV_RANDOM, 0, SA_ADD, 1984},
    {EV_DONE, 1984, SA_RUN, 1844},
    {EV_DONE, 1984, SA_RUN, 2176},
    {EV_DONE, 1984, SA_RUN, 2152},
    {EV_DONE, 1984, SA_RUN, 1816},
    {EV_DONE, 1984, SA_RUN, 1928},
    {EV_DONE, 1984, SA_ADD, 1564},
    {EV_DONE, 1564, SA_ADD, SPIN},
    {EV_DONE, 1564, SA_REMOVE, REDRAW},
    {EV_DONE, 1564, SA_ADD, WAIT_INPUT},
    {EV_DONE, 1984, SA_RUN, 1648},
    {EV_DONE, WAIT_INPUT, SA_ADD, 2280},
};
// Each car change follows one pattern in the table. The wait for input and the spin are removed
// first, so no press arrives while the car is moving. When the car is out of the way its choice is
// stepped, and only then copied to the shown and hidden cars and to the label, which read it from
// AS_CAR. The end of the last move brings back the spin and the input. A change in the number of
// rows needs the new count here.
static_assert(std::size(actions) == 122);

// The same places as in the rows of layout1_items, kept a second time because the slide changes
// the positions in the frame; the two must agree.
constexpr int32_t TAKE_AT[3] = {-1120, 0, 1440}, INFO_AT[3] = {1120, 0, 1072}, DONE_AT[3] = {-1120, 0, 704};

void layout1(const ShellContext* c, uint32_t frame)
{
    screen_put_items(c, frame, layout1_items);
    screen_put_label(c, frame + AS_LABEL, 6, FIRST_NAME, 320, 410);
}

void layout2(const ShellContext* c, uint32_t frame)
{
    screen_put_commands(c, frame, layout2_commands);
    const uint32_t bank = shell_sound_bank.get();
    // The sounds are filled in after the command rows have been written, since these two records
    // are among them.
    screen_put_sound(c, frame + SOUND_ACCEPT, 29, bank);
    screen_put_sound(c, frame + SOUND_MOVE, 28, bank);
    const int32_t rectangle[4] = {90, 150, 550, 430};
    // The command at 2300 refers to this rectangle by its place, so it is stored in the frame and
    // not only on the stack.
    const guest::array<int32_t, 4> redrawn{frame + RECTANGLE};
    for (uint32_t i = 0; i < 4; i++)
        redrawn[i] = rectangle[i];
    the_shell_scene.image() = frame;
}

uint32_t car_choice(const ShellContext* c, uint32_t frame)
{
    // AS_CAR holds the choice that counts; the shown and hidden cars only carry copies of it.
    return sh_call(c, gf::scene_choice_get, frame + AS_CAR);
}

uint32_t leave(const ShellContext* c, uint32_t frame, uint32_t result)
{
    // ai_select clears the opponents' slots from this number on, so with 0 the next visit starts
    // again from the first opponent, even when the player left halfway.
    the_game_setup.picking_opponent() = 0;
    label_item{frame + AS_LABEL}.class_word() = CLS_LABEL;
    sh_call(c, gf::font_color_byte_set, label_item{frame + AS_LABEL}.font_slot().get(), result);
    return result;
}

// The car's information picture, up to 30 seconds; the next run's first step
// of +1 comes back to this car.
void show_picture(const ShellContext* c, uint32_t frame)
{
    // One car back, counted round the twelve: car 5 stores 4 and car 0 stores (0 + 11) % 12 = 11.
    // Adding 11 instead of taking 1 away keeps the sum from going below zero.
    opponent_before_first = uint8_t((car_choice(c, frame) + PICTURE_CARS - 1) % PICTURE_CARS);
    sh_call(c, gf::info_nop);
    sh_call(c, gf::info_page_nop, 0, 1);
    sh_call(c, gf::bg_tim_load, car_pictures[car_choice(c, frame)].get(), 0, 0, 0);
    sh_call(c, gf::bg_tim_draw, 0, 0);
    sh_call(c, gf::present_frame);
    // The first number is the shortest wait and the second the longest, in microseconds, so the
    // picture can be ended at once.
    sh_call(c, gf::timer_wait, 0, 30000000);
    // The picture was drawn in place of the screen's background, so that is loaded again for the
    // next run.
    sh_call(c, gf::scene_image_load, frame + SF_IMAGE);
}

// Done with none taken: a message for half a second to two seconds.
void none_taken(const ShellContext* c)
{
    sh_call(c, gf::info_nop);
    sh_call(c, gf::info_page_nop, 0, 1, 339, NONE_TAKEN_TEXT);
    sh_call(c, gf::gpu_frame_begin);
    // The text is drawn into a new frame, which has to be presented before the wait or the message
    // would not be seen.
    sh_call(c, gf::font_print_centered_xy, 6, 319, 339, NONE_TAKEN_TEXT);
    sh_call(c, gf::present_frame);
    sh_call(c, gf::timer_wait, 500000, 2000000);
}

// The Scene as the next run needs it; the turntable stays where it is.
void prepare_run(const ShellContext* c, uint32_t frame)
{
    // The last run left the buttons slid in. EV_START adds the same moves again, so without this
    // they would go 1120 past their place.
    for (uint32_t i = 0; i < 3; i++) {
        scene_item{frame + AS_TAKE}.position()[i] = TAKE_AT[i];
        scene_item{frame + AS_INFO}.position()[i] = INFO_AT[i];
        scene_item{frame + AS_DONE}.position()[i] = DONE_AT[i];
    }
    // The end of TAKE's slide steps its choice by 1 to light it, so all three must start at 0;
    // otherwise the button lit last would stay lit or TAKE would count on from its old value.
    for (uint32_t button : {AS_TAKE, AS_INFO, AS_DONE})
        sh_call(c, gf::carsys_scene_choice_set, frame + button, 0);
    // Accepting on TAKE hides the shown car and shows the hidden one; this and the line for
    // AS_SHOWN_CAR below turn that round.
    scene_item{frame + AS_HIDDEN_CAR}.shown() = 0;
    // Takes back the end of the last run, its selection, its active commands and its waiting
    // events, so that the next run starts from TAKE with nothing left over.
    the_shell_scene.done() = 0;
    the_shell_scene.selection() = 0;
    the_shell_scene.active_count() = 0;
    scene_item{frame + AS_SHOWN_CAR}.shown() = 1;
    the_shell_scene.event_count() = 0;
}

} // namespace

uint32_t ai_select(const ShellContext* c, uint32_t frame, uint32_t first)
{
    const uint8_t taken = the_game_setup.picking_opponent();
    // Cars already taken keep their slots; only those from the current opponent on are emptied.
    // With 2 taken, slots 2 to 8 are set to none.
    if (taken <= 8)
        for (uint32_t k = taken; k < OPPONENT_SLOTS; k++)
            the_game_setup.opponent_cars()[k] = GS_CAR_NONE;
    screen_begin(c, SCR_CAR_SELECT, SCR_ATTRACT_DEMO, {0, -1200, 80}, {170, 0, 0});
    const uint32_t levels[3] = {200, 100, 0};
    for (uint32_t i = 0; i < 3; i++)
        sh_call(c, gf::light_set_pos, 0, i, levels[i], levels[i], levels[i]);
    for (uint32_t i = 0; i < 3; i++)
        sh_call(c, gf::light_set_env_direction, 0, i, 210, 60);
    sh_call(c, gf::model_set_position, 0, 100, 100, 100);
    sh_call(c, gf::scene_image_init, frame + SF_IMAGE, BACKGROUND, SF_IMAGE_VALUE);
    layout1(c, frame);
    sh_call(c, gf::game_set_palette_mode);
    // The items, commands and sounds have to be in the frame before screen_register links them to
    // the events.
    layout2(c, frame);
    screen_register(c, frame, items, decor, actions);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, SCENE_FILES);
    sh_call(c, gf::scene_image_load, frame + SF_IMAGE);

    // Returned as it is when enough opponents are already taken and the Scene never runs.
    uint32_t result = first;
    while (the_game_setup.picking_opponent() < the_game_setup.opponent_count()) {
        // EV_START steps the car by 1 as its first act, so the turntable is set to the car before
        // the one to be shown.
        sh_call(c, gf::carsys_scene_choice_set, frame + AS_CAR, opponent_before_first.get());
        result = sh_call(c, gf::scene_run, SCENE_SHELL);
        // Home, back and the end of the idle time leave here. The cars taken so far stay in the
        // setup, but their count is cleared.
        if (the_shell_scene.leave_kind().get() != LEAVE_TARGET)
            return leave(c, frame, result);
        const int32_t index = the_shell_scene.selection().get();
        // The selection is a number in the Scene's item list, while the buttons are known by
        // address. A number outside the list gives 0, which matches no button, and the Scene
        // simply runs again.
        const uint32_t selected =
            index >= 0 && index < SC_ITEM_MAX ? the_shell_scene.items()[uint32_t(index)].get() : 0;
        const uint8_t chosen = the_game_setup.picking_opponent();
        if (selected == frame + AS_TAKE) {
            // The car goes into the slot of the current opponent before the count moves on; the
            // loop then ends if that was the last one.
            the_game_setup.opponent_cars()[chosen] = uint8_t(car_choice(c, frame));
            the_game_setup.picking_opponent() = uint8_t(chosen + 1);
        } else if (selected == frame + AS_INFO) {
            show_picture(c, frame);
        } else if (selected == frame + AS_DONE) {
            // Finishing early lowers the number of opponents to those taken: with 2 of 5 picked
            // the count becomes 2, and the loop test 2 < 2 ends the picking. With none taken the
            // count stays and the player is told so.
            if (chosen != 0)
                the_game_setup.opponent_count() = chosen;
            else
                none_taken(c);
        }
        // Also done after the last pick, so the frame is left in its starting state whichever
        // button was used.
        prepare_run(c, frame);
        // Holds for exactly half a second, as the shortest and longest wait are equal.
        sh_call(c, gf::timer_wait, 500000, 500000);
    }
    return leave(c, frame, result);
}
