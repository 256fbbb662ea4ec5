// The options screen, with the two option values it keeps in the game set-up
// block, and the history screen with the history movie and the credits.
#include "host/runtime/game_functions.h"
#include "game/guest/scene_command.h"
#include "game/guest/scene_command.h"
#include "game/shell/engine_screens.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/services.h"

#include <iterator>

namespace {

constexpr uint32_t T_OPTIONS_PICTURE = 0x4e2a46, T_OPTIONS_FILES = 0x4e2a58, T_HISTORY_PICTURE = 0x4e2a69,
                   T_HISTORY_FILES = 0x4e2a7e;
// Screens a button can lead to: each goes into a button's target field, which the leave commands
// of kind LEAVE_TARGET are there for.
constexpr uint32_t SCR_HISTORY = 0x48429c, SCR_INPUT_CFG = 0x484230, SCR_AUDIO_CFG = 0x484250,
                   SCR_HISTORY_MOVIE = 0x484fbc, SCR_CREDITS = 0x485040;
constexpr uint32_t SOUND_LEAVE = 27, SOUND_MOVE = 28, SOUND_ACCEPT = 29;

// Options frame: buttons, value items, hot areas, then the commands.
enum : uint16_t {
    // Byte offsets of the records inside the guest frame, packed end to end, so each gap is the
    // size of the record before it: 84 for a button, 80 for a value item or hot area, 36 for a
    // wait, 32 for a sound, 28 for a move or choice step, 20 for a leave or redraw and 16 for a
    // select. O_FIRST, for example, is 608 + 84 = 692. A record added in the middle shifts all the
    // later offsets.
    O_HISTORY = 608, O_FIRST = 692, O_SECOND = 776, O_INPUT = 860, O_AUDIO = 944, O_BACK = 1028,
    O_FIRST_VALUE = 1108, O_SECOND_VALUE = 1188, O_ACCEPT = 1268, O_TITLE = 1348,
    O_WAIT_A = 1428, O_WAIT_B = 1464, O_SOUND_MOVE = 1500, O_SOUND_ACCEPT = 1532,
    O_INPUT_ON = 1564, O_HISTORY_MOVE = 1592, O_HISTORY_OFF = 1620, O_SECOND_UP = 1648, O_AUDIO_OFF = 1676,
    O_INPUT_MOVE = 1704, O_HISTORY_ON = 1732, O_SECOND_MOVE = 1760, O_SECOND_DOWN = 1788, O_FIRST_UP = 1816,
    O_INPUT_OFF = 1844, O_SECOND_OFF = 1872, O_FIRST_MOVE = 1900, O_AUDIO_MOVE = 1928, O_FIRST_DOWN = 1956,
    O_FIRST_ON = 1984, O_FIRST_OFF = 2012, O_SECOND_ON = 2040, O_AUDIO_ON = 2068, O_LEAVE_BACK = 2096,
    O_LEAVE_TARGET = 2116, O_REDRAW = 2136, O_LEAVE_HOME = 2156, O_SELECT_NEXT = 2176, O_SELECT_PREVIOUS = 2192,
};
// The last record is a 16-byte select, so the frame must be exactly 2192 + 16 = 2208 bytes.
static_assert(O_SELECT_PREVIOUS + 16 == OPTIONS_FRAME, "the adapter's frame holds every record");

// Left and right on a value button step its value; a click or accept steps it up.
#define VALUE_ROWS(button, up, down)                                                                         \
    {EV_PREVIOUS, button, SA_RUN, O_SOUND_MOVE}, {EV_PREVIOUS, button, SA_RUN, down},                        \
        {EV_PREVIOUS, button, SA_RUN, O_REDRAW}, {EV_NEXT, button, SA_RUN, O_SOUND_MOVE},                    \
        {EV_NEXT, button, SA_RUN, up}, {EV_NEXT, button, SA_RUN, O_REDRAW},                                  \
        {EV_CLICK, button, SA_RUN, O_SOUND_MOVE}, {EV_CLICK, button, SA_RUN, up},                            \
        {EV_CLICK, button, SA_RUN, O_REDRAW}, {EV_DECOR_CLICK, button, SA_RUN, O_SOUND_MOVE},                \
        {EV_DECOR_CLICK, button, SA_RUN, up}, {EV_DECOR_CLICK, button, SA_RUN, O_REDRAW}
// Accept or a click on a button that leads somewhere.
#define LEAVE_ROWS(button, event)                                                                            \
    {event, button, SA_RUN, O_SOUND_ACCEPT}, {event, button, SA_RUN, O_REDRAW},                              \
        {event, button, SA_REMOVE, O_WAIT_A}, {event, button, SA_ADD, O_LEAVE_TARGET}

// Each row gives an event, the offset of the record it concerns or 0 for none in particular, what
// to do, and the command to do it to. One key press needs several rows: EV_DOWN on O_FIRST plays
// the sound, moves the selection and redraws through the rows with 0, while the O_FIRST rows turn
// that button's picture off and O_SECOND's on. The pictures form a ring, O_HISTORY leading down to
// O_FIRST. O_REDRAW stays added from EV_START until O_FIRST_MOVE is done, which also lights the
// first button and starts O_WAIT_A.
constexpr screen_action OPTIONS_ACTIONS[] = {
    {EV_UP, 0, SA_RUN, O_SOUND_MOVE},
    {EV_UP, 0, SA_RUN, O_SELECT_PREVIOUS},
    {EV_UP, 0, SA_RUN, O_REDRAW},
    {EV_DOWN, 0, SA_RUN, O_SOUND_MOVE},
    {EV_DOWN, 0, SA_RUN, O_SELECT_NEXT},
    {EV_DOWN, 0, SA_RUN, O_REDRAW},
    {EV_DECOR_CLICK, O_ACCEPT, SA_RUN, O_SOUND_ACCEPT},
    {EV_DECOR_CLICK, O_ACCEPT, SA_REMOVE, O_WAIT_A},
    {EV_DECOR_CLICK, O_ACCEPT, SA_ADD, O_LEAVE_TARGET},
    {EV_HOME, 0, SA_RUN, O_SOUND_ACCEPT},
    {EV_HOME, 0, SA_REMOVE, O_WAIT_A},
    {EV_HOME, 0, SA_REMOVE, O_WAIT_B},
    {EV_HOME, 0, SA_ADD, O_LEAVE_HOME},
    {EV_DECOR_CLICK, O_TITLE, SA_RUN, O_SOUND_ACCEPT},
    {EV_DECOR_CLICK, O_TITLE, SA_REMOVE, O_WAIT_A},
    {EV_DECOR_CLICK, O_TITLE, SA_ADD, O_LEAVE_HOME},
    {EV_BACK, 0, SA_RUN, O_SOUND_ACCEPT},
    {EV_BACK, 0, SA_REMOVE, O_WAIT_A},
    {EV_BACK, 0, SA_REMOVE, O_WAIT_B},
    {EV_BACK, 0, SA_ADD, O_LEAVE_BACK},
    {EV_DECOR_CLICK, O_BACK, SA_RUN, O_SOUND_ACCEPT},
    {EV_DECOR_CLICK, O_BACK, SA_REMOVE, O_WAIT_A},
    {EV_DECOR_CLICK, O_BACK, SA_ADD, O_LEAVE_BACK},
    {EV_START, 0, SA_ADD, O_REDRAW},
    {EV_START, 0, SA_ADD, O_FIRST_MOVE},
    {EV_START, 0, SA_ADD, O_SECOND_MOVE},
    {EV_START, 0, SA_ADD, O_INPUT_MOVE},
    {EV_START, 0, SA_ADD, O_AUDIO_MOVE},
    {EV_START, 0, SA_ADD, O_HISTORY_MOVE},
    {EV_DONE, O_FIRST_MOVE, SA_RUN, O_SOUND_MOVE},
    {EV_DONE, O_FIRST_MOVE, SA_RUN, O_FIRST_ON},
    {EV_DONE, O_FIRST_MOVE, SA_REMOVE, O_REDRAW},
    {EV_DONE, O_FIRST_MOVE, SA_ADD, O_WAIT_A},
    {EV_UP, O_FIRST, SA_RUN, O_FIRST_OFF},
    {EV_UP, O_FIRST, SA_RUN, O_HISTORY_ON},
    {EV_DOWN, O_FIRST, SA_RUN, O_FIRST_OFF},
    {EV_DOWN, O_FIRST, SA_RUN, O_SECOND_ON},
    VALUE_ROWS(O_FIRST, O_FIRST_UP, O_FIRST_DOWN),
    {EV_UP, O_SECOND, SA_RUN, O_SECOND_OFF},
    {EV_UP, O_SECOND, SA_RUN, O_FIRST_ON},
    {EV_DOWN, O_SECOND, SA_RUN, O_SECOND_OFF},
    {EV_DOWN, O_SECOND, SA_RUN, O_INPUT_ON},
    VALUE_ROWS(O_SECOND, O_SECOND_UP, O_SECOND_DOWN),
    {EV_UP, O_INPUT, SA_RUN, O_INPUT_OFF},
    {EV_UP, O_INPUT, SA_RUN, O_SECOND_ON},
    {EV_DOWN, O_INPUT, SA_RUN, O_INPUT_OFF},
    {EV_DOWN, O_INPUT, SA_RUN, O_AUDIO_ON},
    {EV_DOWN, O_INPUT, SA_REMOVE, O_WAIT_A},
    {EV_DOWN, O_INPUT, SA_ADD, O_WAIT_B},
    LEAVE_ROWS(O_INPUT, EV_ACCEPT),
    LEAVE_ROWS(O_INPUT, EV_CLICK),
    {EV_UP, O_AUDIO, SA_RUN, O_AUDIO_OFF},
    {EV_UP, O_AUDIO, SA_RUN, O_INPUT_ON},
    {EV_UP, O_AUDIO, SA_REMOVE, O_WAIT_A},
    {EV_UP, O_AUDIO, SA_ADD, O_WAIT_B},
    {EV_DOWN, O_AUDIO, SA_RUN, O_AUDIO_OFF},
    {EV_DOWN, O_AUDIO, SA_RUN, O_HISTORY_ON},
    LEAVE_ROWS(O_AUDIO, EV_ACCEPT),
    LEAVE_ROWS(O_AUDIO, EV_CLICK),
    {EV_UP, O_HISTORY, SA_RUN, O_HISTORY_OFF},
    {EV_UP, O_HISTORY, SA_RUN, O_AUDIO_ON},
    {EV_DOWN, O_HISTORY, SA_RUN, O_HISTORY_OFF},
    {EV_DOWN, O_HISTORY, SA_RUN, O_FIRST_ON},
    LEAVE_ROWS(O_HISTORY, EV_ACCEPT),
    LEAVE_ROWS(O_HISTORY, EV_CLICK),
    {EV_DONE, O_WAIT_A, SA_RUN, O_LEAVE_HOME},
    {EV_DONE, O_WAIT_B, SA_RUN, O_LEAVE_HOME},
};
// 59 rows written out, 24 from two uses of VALUE_ROWS and 24 from six uses of LEAVE_ROWS.
static_assert(std::size(OPTIONS_ACTIONS) == 107);
#undef VALUE_ROWS
#undef LEAVE_ROWS

// History frame.
enum : uint16_t {
    // Packed like the options frame and with the same record sizes, from 608 to 1380 + 16 = 1396.
    // The credits button lies before the movie button here, though the movie is the first on the
    // screen.
    H_CREDITS = 608, H_MOVIE = 692, H_ACCEPT = 776, H_TITLE = 856, H_BACK = 936, H_WAIT = 1016,
    H_SOUND_MOVE = 1052, H_SOUND_ACCEPT = 1084, H_MOVIE_MOVE = 1116, H_CREDITS_MOVE = 1144, H_MOVIE_OFF = 1172,
    H_CREDITS_ON = 1200, H_MOVIE_ON = 1228, H_CREDITS_OFF = 1256, H_LEAVE_TARGET = 1284, H_REDRAW = 1304,
    H_LEAVE_HOME = 1324, H_LEAVE_BACK = 1344, H_SELECT_NEXT = 1364, H_SELECT_PREVIOUS = 1380,
};

// Works like the options table, but with two buttons up and down both light the other one. Accept
// and click need no row per button, because both buttons do the same thing and differ only in
// their target. The single wait starts once the movie button's move is done, and when it runs out
// the screen goes back instead of home.
constexpr screen_action HISTORY_ACTIONS[] = {
    {EV_UP, 0, SA_RUN, H_SOUND_MOVE},
    {EV_UP, 0, SA_RUN, H_SELECT_PREVIOUS},
    {EV_UP, 0, SA_RUN, H_REDRAW},
    {EV_DOWN, 0, SA_RUN, H_SOUND_MOVE},
    {EV_DOWN, 0, SA_RUN, H_SELECT_NEXT},
    {EV_DOWN, 0, SA_RUN, H_REDRAW},
    {EV_ACCEPT, 0, SA_RUN, H_SOUND_ACCEPT},
    {EV_ACCEPT, 0, SA_RUN, H_REDRAW},
    {EV_ACCEPT, 0, SA_REMOVE, H_WAIT},
    {EV_ACCEPT, 0, SA_ADD, H_LEAVE_TARGET},
    {EV_CLICK, 0, SA_RUN, H_SOUND_ACCEPT},
    {EV_CLICK, 0, SA_RUN, H_REDRAW},
    {EV_CLICK, 0, SA_REMOVE, H_WAIT},
    {EV_CLICK, 0, SA_ADD, H_LEAVE_TARGET},
    {EV_DECOR_CLICK, H_ACCEPT, SA_RUN, H_SOUND_ACCEPT},
    {EV_DECOR_CLICK, H_ACCEPT, SA_REMOVE, H_WAIT},
    {EV_DECOR_CLICK, H_ACCEPT, SA_ADD, H_LEAVE_TARGET},
    {EV_HOME, 0, SA_RUN, H_SOUND_ACCEPT},
    {EV_HOME, 0, SA_REMOVE, H_WAIT},
    {EV_HOME, 0, SA_ADD, H_LEAVE_HOME},
    {EV_DECOR_CLICK, H_TITLE, SA_RUN, H_SOUND_ACCEPT},
    {EV_DECOR_CLICK, H_TITLE, SA_REMOVE, H_WAIT},
    {EV_DECOR_CLICK, H_TITLE, SA_ADD, H_LEAVE_HOME},
    {EV_BACK, 0, SA_RUN, H_SOUND_ACCEPT},
    {EV_BACK, 0, SA_REMOVE, H_WAIT},
    {EV_BACK, 0, SA_ADD, H_LEAVE_BACK},
    {EV_DECOR_CLICK, H_BACK, SA_RUN, H_SOUND_ACCEPT},
    {EV_DECOR_CLICK, H_BACK, SA_REMOVE, H_WAIT},
    {EV_DECOR_CLICK, H_BACK, SA_ADD, H_LEAVE_BACK},
    {EV_START, 0, SA_ADD, H_REDRAW},
    {EV_START, 0, SA_ADD, H_MOVIE_MOVE},
    {EV_START, 0, SA_ADD, H_CREDITS_MOVE},
    {EV_DONE, H_MOVIE_MOVE, SA_RUN, H_SOUND_MOVE},
    {EV_DONE, H_MOVIE_MOVE, SA_RUN, H_MOVIE_ON},
    {EV_DONE, H_MOVIE_MOVE, SA_ADD, H_WAIT},
    {EV_DONE, H_MOVIE_MOVE, SA_REMOVE, H_REDRAW},
    {EV_UP, H_MOVIE, SA_RUN, H_MOVIE_OFF},
    {EV_UP, H_MOVIE, SA_RUN, H_CREDITS_ON},
    {EV_DOWN, H_MOVIE, SA_RUN, H_MOVIE_OFF},
    {EV_DOWN, H_MOVIE, SA_RUN, H_CREDITS_ON},
    {EV_UP, H_CREDITS, SA_RUN, H_CREDITS_OFF},
    {EV_UP, H_CREDITS, SA_RUN, H_MOVIE_ON},
    {EV_DOWN, H_CREDITS, SA_RUN, H_CREDITS_OFF},
    {EV_DOWN, H_CREDITS, SA_RUN, H_MOVIE_ON},
    {EV_DONE, H_WAIT, SA_RUN, H_LEAVE_BACK},
};
static_assert(std::size(HISTORY_ACTIONS) == 45);

template <class Add> void add(const ShellContext* c, Add function, uint32_t frame, uint16_t at)
{
    sh_call(c, function, SCENE_SHELL, frame + at);
}

// Registers the action rows alone. The two empty lists are there because the screens add their
// items and decors one by one beforehand, in an order of their own.
void add_actions(const ShellContext* c, uint32_t frame, std::span<const screen_action> actions)
{
    screen_register(c, frame, {}, {}, actions);
}

// Lays out one button. The hot box is given apart from the position and has to be kept in step
// with it by hand: in all the calls here its vertical range is z / 8 plus and minus 15, so z 720
// gives 90 and the box 75 to 105, and z 352 gives 44 and the box 29 to 59. The target is written
// after obj_init has set up the record.
void button(const ShellContext* c, uint32_t frame, uint16_t at, int16_t id, int32_t x, int32_t z,
            const int32_t (&hot)[4], uint32_t target)
{
    obj_init(c, frame + at, id, CLS_BUTTON, 1, 0, 0, x, z);
    obj_hotspot(c, frame + at, hot[0], hot[1], hot[2], hot[3]);
    scene_item{frame + at}.target() = target;
}

// The item that shows an option's value beside its button, at the same z. Its hot flag is cleared
// and no action row names it as a source: the rows of the button drive it, through the up and down
// commands that step its choice.
void value_item(const ShellContext* c, uint32_t frame, uint16_t at, int16_t id, int32_t z)
{
    obj_init(c, frame + at, id, CLS_AREA, 1, 0, 0, -640, z);
    scene_item{frame + at}.hot_flag() = 0;
}

// The mode goes into the argument field once the command record has been laid. O_WAIT_A and H_WAIT
// use 0, O_WAIT_B uses 2.
void wait_input(const ShellContext* c, uint32_t at, uint32_t mode)
{
    screen_put_command(c, at, 30, CLS_WAIT_INPUT, SCENE_SHELL);
    wait_input_command{at}.argument() = mode;
}

// A redraw of the whole screen: its operand word is 0.
void redraw(const ShellContext* c, uint32_t at)
{
    cmd_plain(c, at, CLS_REDRAW, SCENE_SHELL);
    scene_command{at}.operands()[0] = 0;
}

// The three leave commands of a screen are of one class and differ only in this mode byte, so the
// kind decides whether the screen goes back, home or to a target.
void leave(const ShellContext* c, uint32_t at, uint8_t kind)
{
    cmd_plain(c, at, CLS_LEAVE, SCENE_SHELL);
    scene_ops::select_command{at}.mode() = kind;
}

// Both screens start alike and differ only in the screen to go back to: SCR_TITLE from the
// options, SCR_OPTIONS from the history.
void begin(const ShellContext* c, uint32_t back)
{
    screen_begin(c, back, SCR_ATTRACT_DEMO, {0, -1200, 0}, {0, 0, 0});
}

// An option value back from its item (a value item without a choice reads as 255).
void take_option(const ShellContext* c, uint32_t frame, uint16_t item, const guest::ref<uint8_t>& option)
{
    option = uint8_t(sh_call(c, gf::scene_choice_get, frame + item));
}

} // namespace

// Builds the screen in the guest frame, runs it and returns what scene_run gives. The records are
// laid out first, then linked into the scene as items and decors, then tied together by the action
// rows; resources and starting choices come last before the run. The commands hold guest
// addresses, frame plus offset, so the frame has to stay in place until scene_run has returned.
uint32_t screen_options(const rt_callbacks* cb)
{
    const ShellContext ctx = context(cb);
    const ShellContext* c = &ctx;
    const uint32_t f = cb->frame;
    sh_call(c, gf::sound_play, SOUND_LEAVE, 0, 0, 99);
    sh_call(c, gf::sound_flush);
    sh_call(c, gf::sound_method1);
    begin(c, SCR_TITLE);
    screen_background(c, f, T_OPTIONS_PICTURE);

    // The value buttons have a target as well, because a click on the O_ACCEPT area adds
    // O_LEAVE_TARGET with no regard to which button is selected. Their own rows only step the
    // value and never leave.
    button(c, f, O_FIRST, 9001, -3488, 720, {-296, 75, -76, 105}, SCR_TITLE);
    button(c, f, O_SECOND, 9002, -1248, 352, {-296, 29, -76, 59}, SCR_TITLE);
    button(c, f, O_INPUT, 9003, -3488, -16, {-296, -17, -76, 13}, SCR_INPUT_CFG);
    button(c, f, O_AUDIO, 9004, -3488, -384, {-296, -63, -76, -33}, SCR_AUDIO_CFG);
    button(c, f, O_HISTORY, 9005, -1248, -752, {-296, -109, -76, -79}, SCR_HISTORY);
    value_item(c, f, O_FIRST_VALUE, 9006, 720);
    value_item(c, f, O_SECOND_VALUE, 9007, 352);
    // The three areas do not overlap: -300 to -170 accepts, -100 to 100 goes home and 130 to 300
    // goes back, so the gaps between them do nothing.
    hot_area(c, f + O_ACCEPT, -300, -170);
    hot_area(c, f + O_TITLE, -100, 100);
    hot_area(c, f + O_BACK, 130, 300);

    wait_input(c, f + O_WAIT_A, 0);
    wait_input(c, f + O_WAIT_B, 2);
    const uint32_t bank = shell_sound_bank.get();
    cmd_text(c, f + O_SOUND_MOVE, SOUND_MOVE, bank);
    cmd_text(c, f + O_SOUND_ACCEPT, SOUND_ACCEPT, bank);
    // One row for each command that acts on an item: the command's offset, the item's offset and
    // the amount. The flag picks between sliding the item and stepping its choice. {O_FIRST_MOVE,
    // O_FIRST, 160, true} puts a move of 160 at f + 1900 for the button at f + 692. The ON and OFF
    // rows step a button's own picture, while the UP and DOWN rows step the value item beside it.
    const struct {
        uint16_t at, item;
        int32_t value;
        bool move;
    } steps[] = {
        {O_INPUT_ON, O_INPUT, 1, false},       {O_HISTORY_MOVE, O_HISTORY, -160, true},
        {O_HISTORY_OFF, O_HISTORY, -1, false}, {O_SECOND_UP, O_SECOND_VALUE, 1, false},
        {O_AUDIO_OFF, O_AUDIO, -1, false},     {O_INPUT_MOVE, O_INPUT, 160, true},
        {O_HISTORY_ON, O_HISTORY, 1, false},   {O_SECOND_MOVE, O_SECOND, -160, true},
        {O_SECOND_DOWN, O_SECOND_VALUE, -1, false}, {O_FIRST_UP, O_FIRST_VALUE, 1, false},
        {O_INPUT_OFF, O_INPUT, -1, false},     {O_SECOND_OFF, O_SECOND, -1, false},
        {O_FIRST_MOVE, O_FIRST, 160, true},    {O_AUDIO_MOVE, O_AUDIO, 160, true},
        {O_FIRST_DOWN, O_FIRST_VALUE, -1, false}, {O_FIRST_ON, O_FIRST, 1, false},
        {O_FIRST_OFF, O_FIRST, -1, false},     {O_SECOND_ON, O_SECOND, 1, false},
        {O_AUDIO_ON, O_AUDIO, 1, false},
    };
    for (const auto& s : steps) {
        if (s.move)
            cmd_move(c, f + s.at, f + s.item, s.value);
        else
            cmd_choice_step(c, f + s.at, f + s.item, s.value);
    }
    leave(c, f + O_LEAVE_BACK, LEAVE_BACK);
    leave(c, f + O_LEAVE_TARGET, LEAVE_TARGET);
    redraw(c, f + O_REDRAW);
    leave(c, f + O_LEAVE_HOME, LEAVE_HOME);
    cmd_plain(c, f + O_SELECT_NEXT, CLS_SELECT_NEXT, SCENE_SHELL);
    cmd_plain(c, f + O_SELECT_PREVIOUS, CLS_SELECT_PREVIOUS, SCENE_SHELL);
    the_shell_scene.image() = f;

    // The buttons are added from top to bottom, the same order in which the EV_DOWN rows light
    // them. If the two orders differed, the lit button would no longer be the selected one. Values
    // and hot areas go in as decors, which keeps them out of the selection; clicks on the areas
    // are matched by the EV_DECOR_CLICK rows.
    add(c, gf::scene_add_item, f, O_FIRST);
    add(c, gf::scene_add_decor, f, O_FIRST_VALUE);
    add(c, gf::scene_add_item, f, O_SECOND);
    add(c, gf::scene_add_decor, f, O_SECOND_VALUE);
    for (uint16_t at : {O_INPUT, O_AUDIO, O_HISTORY})
        add(c, gf::scene_add_item, f, at);
    for (uint16_t at : {O_ACCEPT, O_TITLE, O_BACK})
        add(c, gf::scene_add_decor, f, at);
    add_actions(c, f, OPTIONS_ACTIONS);

    sh_call(c, gf::scene_load_resources, SCENE_SHELL, T_OPTIONS_FILES);
    sh_call(c, gf::scene_image_load, f + SF_IMAGE);
    // Both items must start from the stored options, because whatever they hold after the run is
    // written back. Without this step an untouched option would be overwritten too.
    sh_call(c, gf::carsys_scene_choice_set, f + O_FIRST_VALUE, the_game_setup.difficulty().get());
    sh_call(c, gf::carsys_scene_choice_set, f + O_SECOND_VALUE, the_game_setup.globe_shown().get());
    const uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
    // Stored however the screen was left, by back, home, a target or a wait running out, so there
    // is no way to cancel a change.
    take_option(c, f, O_FIRST_VALUE, the_game_setup.difficulty());
    take_option(c, f, O_SECOND_VALUE, the_game_setup.globe_shown());
    return result;
}

// The same build order as the options screen, but with no values to set before the run or to take
// back after it, so the result of scene_run is returned directly.
uint32_t screen_history(const rt_callbacks* cb)
{
    const ShellContext ctx = context(cb);
    const ShellContext* c = &ctx;
    const uint32_t f = cb->frame;
    begin(c, SCR_OPTIONS);
    screen_background(c, f, T_HISTORY_PICTURE);

    // The two buttons take the places of the first two options buttons. They start on opposite
    // sides of their final position and slide towards it, the movie from -3488 by 160 and the
    // credits from -1248 by -160.
    button(c, f, H_MOVIE, 9001, -3488, 720, {-296, 75, -76, 105}, SCR_HISTORY_MOVIE);
    button(c, f, H_CREDITS, 9002, -1248, 352, {-296, 29, -76, 59}, SCR_CREDITS);
    hot_area(c, f + H_ACCEPT, -300, -170);
    hot_area(c, f + H_TITLE, -100, 100);
    hot_area(c, f + H_BACK, 170, 300);
    wait_input(c, f + H_WAIT, 0);
    const uint32_t bank = shell_sound_bank.get();
    cmd_text(c, f + H_SOUND_MOVE, SOUND_MOVE, bank);
    cmd_text(c, f + H_SOUND_ACCEPT, SOUND_ACCEPT, bank);
    cmd_move(c, f + H_MOVIE_MOVE, f + H_MOVIE, 160);
    cmd_move(c, f + H_CREDITS_MOVE, f + H_CREDITS, -160);
    cmd_choice_step(c, f + H_MOVIE_OFF, f + H_MOVIE, -1);
    cmd_choice_step(c, f + H_CREDITS_ON, f + H_CREDITS, 1);
    cmd_choice_step(c, f + H_MOVIE_ON, f + H_MOVIE, 1);
    cmd_choice_step(c, f + H_CREDITS_OFF, f + H_CREDITS, -1);
    leave(c, f + H_LEAVE_TARGET, LEAVE_TARGET);
    redraw(c, f + H_REDRAW);
    leave(c, f + H_LEAVE_HOME, LEAVE_HOME);
    leave(c, f + H_LEAVE_BACK, LEAVE_BACK);
    cmd_plain(c, f + H_SELECT_NEXT, CLS_SELECT_NEXT, SCENE_SHELL);
    cmd_plain(c, f + H_SELECT_PREVIOUS, CLS_SELECT_PREVIOUS, SCENE_SHELL);
    the_shell_scene.image() = f;

    // Movie before credits, to match the EV_START and EV_DONE rows, which light the movie button
    // first.
    for (uint16_t at : {H_MOVIE, H_CREDITS})
        add(c, gf::scene_add_item, f, at);
    for (uint16_t at : {H_ACCEPT, H_TITLE, H_BACK})
        add(c, gf::scene_add_decor, f, at);
    add_actions(c, f, HISTORY_ACTIONS);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, T_HISTORY_FILES);
    sh_call(c, gf::scene_image_load, f + SF_IMAGE);
    return sh_call(c, gf::scene_run, SCENE_SHELL);
}
