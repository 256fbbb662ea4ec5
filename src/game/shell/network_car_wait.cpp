/*
 * Runs the screen where a network player waits for the others: it fills the caller's frame with
 * scene items and commands, hands control to the Scene and turns the way the Scene ended into the
 * next screen. net_wait keeps a fixed order, because layout1 has to write the records before they
 * are registered, adjusted and run. While the Scene runs, the action table decides which event
 * starts, stops or runs which command. net_player_names is a separate drawing step that reads the
 * game setup and the session.
 */
#include "game/shell/network_car_wait.h"

#include "game/engine/session.h"
#include "game/guest/scene_command.h"
#include "game/shell/car_state_packet.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t BACKGROUND = 0x4e2983, SCENE_FILES = 0x4e2998, LABEL_TEXT = 0x4e2997;
constexpr uint32_t CLS_WAIT_PLAYERS = 0x4e572c, FONT_A = 0x9f693c, FONT_B = 0x9f6948;
constexpr uint32_t SCR_MATCH_END = 0x485100, WAIT_POINT = 16;
constexpr uint32_t SOUND_ACCEPT = 29, SOUND_MOVE = 28;

// The screen's frame: its items and commands where the screen lays them out.
// The registration tables name each by its place in the frame.
struct net_wait_frame : guest::record<net_wait_frame, 808> {
    using record::record;
    // Inside this struct the names are byte places in the frame. Outside it the plain names mean
    // other things: SOUND_ACCEPT is 604 here but sound number 29 in layout1, and LEAVE_HOME is a
    // leave mode there. RECT closes the record, 792 + 16 = 808.
    enum at : uint16_t {
        LABEL = 308, PLAYERS = 404, CAR = 488, WAIT_INPUT = 568, SOUND_ACCEPT = 604, SOUND_MOVE = 636, TURN = 668,
        REDRAW = 696, LEAVE_HOME = 716, LEAVE_BACK = 736, LEAVE_TARGET = 756, WAIT_PLAYERS = 776, RECT = 792,
    };
    auto label() const { return block<label_item, LABEL>(); }
    auto car() const { return block<scene_item, CAR>(); }
    auto wait_input() const { return block<wait_input_command, WAIT_INPUT>(); }
    // The sound commands, by their heads.
    auto sound_accept() const { return block<command_head, SOUND_ACCEPT>(); }
    auto sound_move() const { return block<command_head, SOUND_MOVE>(); }
    auto leave_home() const { return block<scene_ops::select_command, LEAVE_HOME>(); }
    auto leave_back() const { return block<scene_ops::select_command, LEAVE_BACK>(); }
    // The rectangle the redraw command redraws.
    auto rect() const { return fields<int32_t, RECT, 4>(); }
};
using F = net_wait_frame;

// Nothing on this screen can be selected: net_wait registers an empty item list and only these two
// as decor.
constexpr uint16_t decor[] = {F::CAR, F::PLAYERS};
// Home and back remove the wait for input before they add their leave command, so that no second
// press is read on the way out. The end of WAIT_PLAYERS runs LEAVE_TARGET, the ending net_wait
// looks for.
constexpr screen_action actions[] = {
    {EV_HOME, 0, SA_RUN, F::SOUND_ACCEPT},    {EV_HOME, 0, SA_REMOVE, F::WAIT_INPUT},
    {EV_HOME, 0, SA_ADD, F::LEAVE_HOME},      {EV_BACK, 0, SA_RUN, F::SOUND_ACCEPT},
    {EV_BACK, 0, SA_REMOVE, F::WAIT_INPUT},   {EV_BACK, 0, SA_ADD, F::LEAVE_BACK},
    {EV_START, 0, SA_ADD, F::REDRAW},         {EV_START, 0, SA_ADD, F::TURN},
    {EV_START, 0, SA_ADD, F::WAIT_INPUT},     {EV_START, 0, SA_ADD, F::WAIT_PLAYERS},
    {EV_DONE, F::WAIT_PLAYERS, SA_RUN, F::LEAVE_TARGET},
};

void layout1(const ShellContext* c, net_wait_frame f)
{
    const uint32_t frame = f.address();
    const screen_item records[] = {
        {F::LABEL, CLS_LABEL, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
        {F::PLAYERS, CLS_PLAYERS, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
        {F::CAR, CLS_AREA, 9005, 1, 1, -1, {0, -880, -80}, {0, 0, 0}, {}, false, 0},
    };
    screen_put_items(c, frame, records);
    screen_put_label(c, f.label().address(), 6, LABEL_TEXT, 320, 410);
    // The last number of a row works as a bit mask of the words that are places in the frame: 1
    // for F::CAR as the first word, 2 for F::RECT as the second, 0 where there is none.
    const screen_command commands[] = {
        {F::WAIT_INPUT, CLS_WAIT_INPUT, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {F::SOUND_ACCEPT, CLS_SOUND, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {F::SOUND_MOVE, CLS_SOUND, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {F::TURN, CLS_TURN, -1, {F::CAR, 20, 0, 0}, 1},
        {F::REDRAW, CLS_REDRAW, -1, {SCENE_SHELL, F::RECT, 0, 0}, 2},
        {F::LEAVE_HOME, CLS_LEAVE, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {F::LEAVE_BACK, CLS_LEAVE, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {F::LEAVE_TARGET, CLS_LEAVE, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {F::WAIT_PLAYERS, CLS_WAIT_PLAYERS, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    };
    screen_put_commands(c, frame, commands);
    const uint32_t bank = shell_sound_bank.get();
    screen_put_sound(c, f.sound_accept().address(), SOUND_ACCEPT, bank);
    screen_put_sound(c, f.sound_move().address(), SOUND_MOVE, bank);
    // The rows above gave the leave commands a 0 here, so home and back get their own modes after
    // the commands are laid out.
    f.leave_home().mode() = LEAVE_HOME;
    f.leave_back().mode() = LEAVE_BACK;
    // The redraw command refers to RECT by its place, so the four numbers must be in the frame
    // before the Scene runs.
    const int32_t rect[4] = {90, 150, 550, 430};
    for (uint32_t k = 0; k < 4; k++)
        f.rect()[k] = rect[k];
    the_shell_scene.image() = frame;
}

void print(const ShellContext* c, uint32_t x, uint32_t y, uint32_t text, uint32_t table)
{
    sh_call(c, gf::font_sprite_print_xy, 2, x, y, FONT_A, FONT_B, text, table);
}

} // namespace

uint32_t net_wait(const ShellContext* c, uint32_t frame)
{
    screen_begin(c, SCR_NETWORK, 0, {0, -1200, 80}, {170, 0, 0});
    sh_call(c, gf::scene_image_init, frame + SF_IMAGE, BACKGROUND, SF_IMAGE_VALUE);
    const net_wait_frame f{frame};
    layout1(c, f);
    sh_call(c, gf::game_set_palette_mode);
    screen_register(c, frame, {}, decor, actions);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, SCENE_FILES);
    sh_call(c, gf::scene_image_load, frame + SF_IMAGE);

    // Has to follow layout1, which writes this command.
    f.wait_input().argument() = 1;
    sh_call(c, gf::carsys_scene_choice_set, f.car().address(), the_game_setup.player_cars()[0].get());
    // This machine reports the wait point before the Scene starts, since the Scene itself waits
    // for the players to arrive.
    sh_call(c, gf::session_set_current, WAIT_POINT);
    const uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
    sh_call(c, gf::session_player_bytes);
    // The host gives the others a second to start before it does.
    if (sh_call(c, gf::net_hosting) != 0)
        sh_call(c, gf::timer_wait, 1000000, 1000000);
    // Only the ending through the players' wait leads to SCR_MATCH_END; after home or back the
    // result of scene_run is passed on.
    const uint32_t next = the_shell_scene.leave_kind().get() == LEAVE_TARGET ? SCR_MATCH_END : result;
    screen_label_teardown(c, f.label().address());
    return next;
}

void net_player_names(ShellContext52* c52, uint32_t item, uint32_t w)
{
    const ShellContext* c = &c52->base;
    // The type is compared as a signed byte, so values from 128 up count as negative and draw
    // nothing either.
    if (scene_item{item}.shown() == 0 || int8_t(the_game_setup.game_type()) < 4)
        return;
    // The ordering table in use.
    const guest::ref<uint32_t> table{w};
    const guest::array<char, 256> buffer{uint32_t(c->frame)};
    for (uint32_t k = 0; k < sh_call(c, gf::session_player_count); k++) {
        // One line per player, 20 apart: the first at 40, the third at 80.
        const uint32_t y = 40 + 20 * k;
        const guest::array<char, 256> name{sh_call(c, gf::player_name, k)};
        uint32_t n = 0;
        // The name is copied so that the cut below does not change the player's own. At most 255
        // characters are taken, which leaves room for the closing zero.
        for (; n < 255; n++) {
            const char ch = name[n];
            buffer[n] = ch;
            if (ch == 0)
                break;
        }
        buffer[n] = 0;
        // A long name is cut to eight characters and "...".
        if (n >= 12) {
            // A cut name is 11 characters long, and a name of 11 is still printed whole, so no
            // line is longer than that.
            for (uint32_t i = 8; i < 11; i++)
                buffer[i] = '.';
            buffer[11] = 0;
        }
        print(c, 450, y, buffer.address(), table);
        const uint32_t car = sh_call(c, gf::player_car_get, net_session.players().get(), k);
        print(c, 550, y, sh_call(c, gf::car_display_name, the_game_setup.address(), car), table);
    }
}
