/*
 * Runs the screen where a level is picked from a carousel, for a local game and for a network host
 * alike. The previous screen decides where accepting and going back lead. Records are laid out in
 * the guest frame, registered with the Scene and run once; the leave kind then decides whether the
 * chosen level, an extra level reached through the button counters, or nothing goes into the game
 * setup. The ways out share one end, which restores the label's font colour.
 */
#include "game/shell/shell_level_select.h"

#include "game/shell/shell_flow.h"
#include "game/shell/shell_level.h"
#include "game/shell/shell_select_rows.h"
#include "game/shell/shell_session.h"

#include <algorithm>

namespace {

constexpr uint32_t BACKGROUND = 0x4e2907, SCENE_FILES = 0x4e291e, FIRST_NAME = 0x4e291d, EXTRA_TEXT = 0x4e2930,
                   LEVEL_NAME_TEXT = 0x477b74;

const sh_item_row layout1_items[] = {
    {608, CL_LABEL, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, false, {}},
    {704, CL_BUTTON, 9000, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, true, {-200, -120, 200, 120}},
    {788, CL_AREA, 9004, 1, 1, -1, {-280, -2240, 0}, {0, 0, 0}, true, {-257, -40, -219, 40}},
    {868, CL_AREA, 9004, 1, 1, -1, {280, -2240, 0}, {0, 0, 2048}, true, {222, -40, 260, 40}},
    {948, CL_AREA, 9001, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, false, {}},
};
const sh_item_row hot_areas[] = {
    {1028, CL_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, true, {-100, -210, 100, -190}},
    {1108, CL_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, true, {-300, -210, -170, -190}},
    {1188, CL_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, true, {170, -210, 300, -190}},
};

// The casts keep the bit patterns, 0xfffffe00 for -512 and 0xffffffff for -1, because command
// words are unsigned while turns and steps go both ways.
constexpr uint32_t M512 = uint32_t(-512), M1 = uint32_t(-1);
// Bit 0: the target is a frame record; the Scene otherwise.
const sh_command_row layout3_commands[] = {
    {1372, CL_TURN, 8, 8, {788, 0, 512, 0}, 1},
    {1400, CL_TURN, 4, 4, {704, 512, 0, 0}, 1},
    {1428, CL_TURN, 4, 4, {704, 512, 0, 0}, 1},
    {1456, CL_CHOICE_STEP, -1, -1, {948, 0, M1, 0}, 1},
    {1484, CL_CHOICE_STEP, -1, -1, {948, 0, 1, 0}, 1},
    {1512, CL_TURN, 4, 4, {948, M512, 0, 0}, 1},
    {1540, CL_TURN, 8, 8, {868, 0, 512, 0}, 1},
    {1568, CL_TURN, 4, 4, {948, 512, 0, 0}, 1},
    {1596, CL_TURN, 4, 4, {704, M512, 0, 0}, 1},
    {1624, CL_TURN, 4, 4, {704, M512, 0, 0}, 1},
    {1652, CL_TURN, 4, 4, {948, M512, 0, 0}, 1},
    {1680, CL_TURN, 4, 4, {948, 512, 0, 0}, 1},
    {1708, CL_LABEL_TEXT, 0, 0, {608, 948, 608, LEVEL_NAME_TEXT}, 0x7},
    {1736, CL_SET_SELECTION, 0, 0, {SH_SCENE, 0, 0, 0}, 0},
    {1756, CL_LEAVE, 0, 0, {SH_SCENE, 0, 0, 0}, 0},
    {1776, CL_LEAVE, 0, 0, {SH_SCENE, 1, 0, 0}, 0},
    {1796, CL_REDRAW, 0, 0, {SH_SCENE, 0, 0, 0}, 0},
    {1816, CL_LEAVE, 0, 0, {SH_SCENE, 2, 0, 0}, 0},
    {1836, CL_LEAVE, 0, 0, {SH_SCENE, 4, 0, 0}, 0},
};

// Row 704 is absent because it is registered as the Scene's one item. Selection 0 therefore means
// that button, and this is the value command 1736 writes back after an arrow is clicked.
constexpr uint16_t decor[] = {948, 788, 868, 608, 1108, 1028, 1188};

// Two arrows flip the carousel a step either way; accepting, the counters,
// the title and back lead out; 30 seconds without input go back.
const sh_action_row actions[] = {
    {17, 868, ADD, 1796},    {17, 868, REMOVE, 1268}, {17, 868, RUN, 1308},    {17, 868, ADD, 1624},
    {17, 868, ADD, 1512},    {17, 868, ADD, 1540},    {17, 868, RUN, 1736},    {17, 788, ADD, 1796},
    {17, 788, REMOVE, 1268}, {17, 788, RUN, 1308},    {17, 788, ADD, 1400},    {17, 788, ADD, 1568},
    {17, 788, ADD, 1372},    {17, 788, RUN, 1736},    {3, 704, REMOVE, 1268},  {3, 704, RUN, 1340},
    {3, 704, ADD, 1756},     {17, 1108, RUN, 1340},   {17, 1108, REMOVE, 1268}, {17, 1108, ADD, 1756},
    {14, 704, REMOVE, 1268}, {14, 704, RUN, 1340},    {14, 704, ADD, 1756},    {18, 0, REMOVE, 1268},
    {18, 0, RUN, 1340},      {18, 0, RUN, 1836},      {19, 0, REMOVE, 1268},   {19, 0, RUN, 1340},
    {19, 0, RUN, 1836},      {20, 0, REMOVE, 1268},   {20, 0, RUN, 1340},      {20, 0, RUN, 1836},
    {15, 0, RUN, 1340},      {15, 0, REMOVE, 1268},   {15, 0, ADD, 1776},      {17, 1028, RUN, 1340},
    {17, 1028, REMOVE, 1268}, {17, 1028, ADD, 1776},  {16, 0, RUN, 1340},      {16, 0, REMOVE, 1268},
    {16, 0, ADD, 1816},      {17, 1188, RUN, 1340},   {17, 1188, REMOVE, 1268}, {17, 1188, ADD, 1816},
    {0, 0, RUN, 1708},       {0, 0, ADD, 1268},       {0, 0, RUN, 1796},       {9, 0, REMOVE, 1268},
    {9, 0, RUN, 1308},       {9, 0, ADD, 1796},       {9, 0, ADD, 1400},       {9, 0, ADD, 1568},
    {9, 0, ADD, 1372},       {2, 1568, RUN, 1456},    {2, 1568, ADD, 1428},    {2, 1568, ADD, 1680},
    {2, 1568, RUN, 1708},    {2, 1680, REMOVE, 1796}, {2, 1680, ADD, 1268},    {10, 0, REMOVE, 1268},
    {10, 0, RUN, 1308},      {10, 0, ADD, 1796},      {10, 0, ADD, 1624},      {10, 0, ADD, 1512},
    {10, 0, ADD, 1540},      {2, 1512, RUN, 1484},    {2, 1512, ADD, 1596},    {2, 1512, ADD, 1652},
    {2, 1512, RUN, 1708},    {2, 1652, REMOVE, 1796}, {2, 1652, ADD, 1268},    {2, 1268, ADD, 1816},
};
// Event 2 rows name a command in the item column and so chain the flip. For event 10, 1512 turns
// the carousel by 4 × -512, 1484 then steps the level, and 1652 turns it by 4 × -512 more, so the
// level changes halfway. Button events (1268) are removed when a flip starts and added back after
// its second half, together with stopping the redraw (1796).
static_assert(std::size(actions) == 72);

// Moves exactly three bytes. In a button events record they fill +36 to +38 and leave BE_FIRED at
// +39 alone.
void copy3(const ShellContext* c, uint32_t to, uint32_t from)
{
    for (uint32_t i = 0; i < 3; i++)
        sh_wr8(c, to + i, sh_rd8(c, from + i));
}

void layout1(const ShellContext* c, uint32_t frame, uint32_t next)
{
    for (const sh_item_row& r : layout1_items)
        sh_put_item(c, frame, r);
    sh_put_label(c, frame + LS_LABEL, 6, FIRST_NAME, 320, 410);
    // Where the button leads depends on who opened the screen, so the target is written here and
    // not in the constant row.
    sh_wr32(c, frame + LS_BUTTON + IT_TARGET, next);
}

void layout3(const ShellContext* c, uint32_t frame)
{
    const uint32_t bank = sh_rd32(c, SH_SOUND_BANK_PTR);
    sh_put_sound(c, frame + 1308, 28, bank);
    sh_put_sound(c, frame + 1340, 29, bank);
    // The rows must stay in ascending order. sh_put_command writes 28 bytes, but the last records
    // are 20 apart, so the write at 1756 runs 8 bytes into 1776, and the next row then fills that
    // start with its own values.
    for (const sh_command_row& r : layout3_commands)
        sh_put_command(c, frame, r);
    sh_wr32(c, SH_SCENE + SC_IMAGE, frame);
}

// What can be chosen: no fewer than none and no more than the computer car records.
uint8_t opponents_for(uint8_t level_opponents, uint8_t players)
{
    // The difference is taken in int: 2 opponents and 4 players give -2 and then 0, where a byte
    // would have wrapped to 254.
    return uint8_t(std::clamp(int(level_opponents) - int(players), 0, int(SH_MAX_OPPONENTS)));
}

} // namespace

uint32_t sh3_level_select(const ShellContext* c, uint32_t frame, uint32_t previous)
{
    copy3(c, frame + LS_COUNTERS_A, SH_LEVEL_COUNTERS);
    copy3(c, frame + LS_COUNTERS_B, SH_NET_LEVEL_COUNTERS);
    const bool host = previous == SCR_NETWORK_HOST;
    sh_call(c, F_SCENE_INIT, {SH_SCENE, SCR_TITLE, host ? SCR_NETWORK_HOST : SCR_SINGLE_MENU, SCR_ATTRACT, 0});
    sh_set_view(c, 0, -2800, 0, 0, 0, 0);
    sh_call(c, F_FILE_BUILD_PATH, {frame + 308, BACKGROUND, 1});
    sh_call(c, F_SCENE_IMAGE_INIT, {frame, frame + 308, SH_IMAGE_VALUE});

    // A host returns to its own screen on accepting as well as on going back. Otherwise accepting
    // leads to the car select and back leads to the single menu.
    const uint32_t next = host ? SCR_NETWORK_HOST : SCR_CAR_SELECT;
    layout1(c, frame, next);
    sh_call(c, F_PALETTE_MODE);
    const uint8_t type = sh_rd8(c, SH_GAME_SETUP + GS_TYPE);
    for (const sh_item_row& r : hot_areas)
        sh_put_item(c, frame, r);
    const uint32_t events = frame + LS_BUTTON_EVENTS;
    sh_put_command(c, frame, {LS_BUTTON_EVENTS, CL_BUTTON_EVENTS, 30, 30, {SH_SCENE, 0, 0, 0}, 0});
    // Types 5 to 7 count with the network set, other types with the first one. The numbers land
    // past the 28 bytes sh_put_command has just written.
    copy3(c, events + BE_COUNTERS, frame + (type >= 5 && type <= 7 ? LS_COUNTERS_B : LS_COUNTERS_A));
    layout3(c, frame);

    sh_call(c, F_SCENE_ADD_ITEM, {SH_SCENE, frame + LS_BUTTON});
    for (uint16_t d : decor)
        sh_call(c, F_SCENE_ADD_DECOR, {SH_SCENE, frame + d});
    sh_add_actions(c, frame, actions);
    sh_call(c, F_SCENE_LOAD, {SH_SCENE, SCENE_FILES});
    sh_call(c, F_SCENE_IMAGE_LOAD, {frame});

    uint32_t result = sh_call(c, F_SCENE_RUN, {SH_SCENE});
    const uint8_t kind = sh_rd8(c, SH_SCENE + SC_LEAVE_KIND);
    // Kinds other than 0 and 4 leave the game setup as it was and just pass the Scene's result on.
    if (kind == 0) {
        // Choices count from 0 and levels from 1, so the first choice stores level 1.
        const uint8_t level = uint8_t(sh_call(c, F_SCENE_CHOICE_GET, {frame + LS_CAROUSEL}) + 1);
        sh_wr8(c, SH_GAME_SETUP + GS_LEVEL, level);
        if (sh_rd8(c, SH_GAME_SETUP + GS_TYPE) == 3) {
            // The level goes through int8_t and arrives sign-extended: 5 stays 5, while 200 would
            // arrive as 0xffffffc8.
            const uint8_t n = uint8_t(sh_call(c, F_TOURNAMENT_OPPONENTS, {SH_GAME_SETUP, uint32_t(int8_t(level))}));
            sh_wr8(c, SH_GAME_SETUP + GS_OPPONENTS, opponents_for(n, sh_rd8(c, SH_GAME_SETUP + GS_PLAYERS)));
        }
    } else if (kind == 4) {
        // Kind 4 comes from command 1836, run by events 18 to 20. The counter that fired picks the
        // extra level as an offset from SH_EXTRA_LEVELS, and the opponent count is not touched on
        // this path.
        sh_wr8(c, SH_GAME_SETUP + GS_LEVEL, uint8_t(sh_rd8(c, events + BE_FIRED) + SH_EXTRA_LEVELS));
        sh_call(c, F_GPU_FRAME_BEGIN);
        sh_call(c, F_FONT_PRINT_CENTRED, {2, 319, 239, EXTRA_TEXT});
        sh_call(c, F_PRESENT);
        // Replaces the run's own result, so an extra level goes on to the same screen as an
        // accepted one.
        result = next;
    }
    sh_label_teardown(c, frame + LS_LABEL, F_FONT_COLOUR_SET);
    return result;
}
