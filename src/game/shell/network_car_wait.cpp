#include "game/shell/network_car_wait.h"

#include "game/guest/scene_command.h"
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

enum : uint16_t {
    NW_LABEL = 308, NW_PLAYERS = 404, NW_CAR = 488, NW_WAIT_INPUT = 568, NW_SOUND_ACCEPT = 604, NW_SOUND_MOVE = 636,
    NW_TURN = 668, NW_REDRAW = 696, NW_LEAVE_HOME = 716, NW_LEAVE_BACK = 736, NW_LEAVE_TARGET = 756,
    NW_WAIT_PLAYERS = 776, NW_RECT = 792,
};

constexpr uint16_t decor[] = {NW_CAR, NW_PLAYERS};
constexpr screen_action actions[] = {
    {EV_HOME, 0, SA_RUN, NW_SOUND_ACCEPT},    {EV_HOME, 0, SA_REMOVE, NW_WAIT_INPUT},
    {EV_HOME, 0, SA_ADD, NW_LEAVE_HOME},      {EV_BACK, 0, SA_RUN, NW_SOUND_ACCEPT},
    {EV_BACK, 0, SA_REMOVE, NW_WAIT_INPUT},   {EV_BACK, 0, SA_ADD, NW_LEAVE_BACK},
    {EV_START, 0, SA_ADD, NW_REDRAW},         {EV_START, 0, SA_ADD, NW_TURN},
    {EV_START, 0, SA_ADD, NW_WAIT_INPUT},     {EV_START, 0, SA_ADD, NW_WAIT_PLAYERS},
    {EV_DONE, NW_WAIT_PLAYERS, SA_RUN, NW_LEAVE_TARGET},
};

void layout1(const ShellContext* c, uint32_t frame)
{
    const screen_item records[] = {
        {NW_LABEL, CLS_LABEL, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
        {NW_PLAYERS, CLS_PLAYERS, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {}, false, 0},
        {NW_CAR, CLS_AREA, 9005, 1, 1, -1, {0, -880, -80}, {0, 0, 0}, {}, false, 0},
    };
    screen_put_items(c, frame, records);
    screen_put_label(c, frame + NW_LABEL, 6, LABEL_TEXT, 320, 410);
    const screen_command commands[] = {
        {NW_WAIT_INPUT, CLS_WAIT_INPUT, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {NW_SOUND_ACCEPT, CLS_SOUND, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {NW_SOUND_MOVE, CLS_SOUND, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {NW_TURN, CLS_TURN, -1, {NW_CAR, 20, 0, 0}, 1},
        {NW_REDRAW, CLS_REDRAW, -1, {SCENE_SHELL, NW_RECT, 0, 0}, 2},
        {NW_LEAVE_HOME, CLS_LEAVE, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {NW_LEAVE_BACK, CLS_LEAVE, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {NW_LEAVE_TARGET, CLS_LEAVE, -1, {SCENE_SHELL, 0, 0, 0}, 0},
        {NW_WAIT_PLAYERS, CLS_WAIT_PLAYERS, -1, {SCENE_SHELL, 0, 0, 0}, 0},
    };
    screen_put_commands(c, frame, commands);
    const uint32_t bank = shell_sound_bank.get();
    screen_put_sound(c, frame + NW_SOUND_ACCEPT, SOUND_ACCEPT, bank);
    screen_put_sound(c, frame + NW_SOUND_MOVE, SOUND_MOVE, bank);
    scene_ops::select_command{frame + NW_LEAVE_HOME}.mode() = LEAVE_HOME;
    scene_ops::select_command{frame + NW_LEAVE_BACK}.mode() = LEAVE_BACK;
    const int32_t rect[4] = {90, 150, 550, 430};
    const guest::array<int32_t, 4> redrawn{frame + NW_RECT};
    for (uint32_t k = 0; k < 4; k++)
        redrawn[k] = rect[k];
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
    layout1(c, frame);
    sh_call(c, gf::game_set_palette_mode);
    screen_register(c, frame, {}, decor, actions);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, SCENE_FILES);
    sh_call(c, gf::scene_image_load, frame + SF_IMAGE);

    wait_input_command{frame + NW_WAIT_INPUT}.argument() = 1;
    sh_call(c, gf::carsys_scene_choice_set, frame + NW_CAR, the_game_setup.player_cars()[0].get());
    sh_call(c, gf::session_set_current, WAIT_POINT);
    const uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
    sh_call(c, gf::session_player_bytes);
    // The host gives the others a second to start before it does.
    if (sh_call(c, gf::net_hosting) != 0)
        sh_call(c, gf::timer_wait, 1000000, 1000000);
    const uint32_t next = the_shell_scene.leave_kind().get() == LEAVE_TARGET ? SCR_MATCH_END : result;
    screen_label_teardown(c, frame + NW_LABEL);
    return next;
}

void net_player_names(ShellContext52* c52, uint32_t item, uint32_t w)
{
    const ShellContext* c = &c52->base;
    if (scene_item{item}.shown() == 0 || int8_t(the_game_setup.game_type()) < 4)
        return;
    // The ordering table in use.
    const guest::ref<uint32_t> table{w};
    const guest::array<char, 256> buffer{uint32_t(c->frame)};
    for (uint32_t k = 0; k < sh_call(c, gf::session_player_count); k++) {
        const uint32_t y = 40 + 20 * k;
        const guest::array<char, 256> name{sh_call(c, gf::player_name, k)};
        uint32_t n = 0;
        for (; n < 255; n++) {
            const char ch = name[n];
            buffer[n] = ch;
            if (ch == 0)
                break;
        }
        buffer[n] = 0;
        // A long name is cut to eight characters and "...".
        if (n >= 12) {
            for (uint32_t i = 8; i < 11; i++)
                buffer[i] = '.';
            buffer[11] = 0;
        }
        print(c, 450, y, buffer.address(), table);
        const uint32_t car = sh_call(c, gf::player_car_get, player_list_word.get(), k);
        print(c, 550, y, sh_call(c, gf::car_display_name, the_game_setup.address(), car), table);
    }
}
