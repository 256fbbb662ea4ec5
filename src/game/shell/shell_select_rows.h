// The records the level and car selects lay out in their frames (items,
// labels, commands and action rows) and their registration with the Scene.
#pragma once
#include "game/shell/shell_context.h"

#include <cstdint>
#include <span>

// The shell's one Scene and its fields that the screens touch.
constexpr uint32_t SH_SCENE = 0x50fad8;
constexpr uint32_t SC_VIEW_POS = 16, SC_VIEW_ANGLES = 28, SC_DONE = 64, SC_LEAVE_KIND = 68, SC_SELECTION = 72,
                   SC_IMAGE = 76, SC_ITEMS = 188, SC_ACTIVE_COUNT = 2720, SC_EVENT_COUNT = 2764;

// Classes: the guest method tables of items and commands.
constexpr uint32_t CL_BUTTON = 0x4e5798, CL_AREA = 0x4e57a0, CL_LABEL = 0x4e5740, CL_PLAYERS = 0x4e5730,
                   CL_BUTTON_EVENTS = 0x4e5748, CL_LEAVE = 0x4e5760, CL_SET_SELECTION = 0x4e5764,
                   CL_SELECT_PREVIOUS = 0x4e5768, CL_SELECT_NEXT = 0x4e576c, CL_REDRAW = 0x4e5770,
                   CL_TURN = 0x4e5778, CL_MOVE = 0x4e577c, CL_ORIENT = 0x4e5780, CL_PLACE = 0x4e5784,
                   CL_CHOICE_STEP = 0x4e5790, CL_SOUND = 0x4e5794, CL_LABEL_TEXT = 0x4e5738, CL_SET_BYTE = 0x4e5754,
                   CL_COPY_CHOICE = 0x4e573c, CL_HIDE = 0x4e5788, CL_SHOW = 0x4e578c;

// Item fields.
constexpr uint32_t IT_ID = 0, IT_CHOICE = 4, IT_CLASS = 8, IT_SHOWN = 12, IT_POS = 28, IT_TARGET = 80;
// Label fields after the item's.
constexpr uint32_t LB_FONT_SLOT = 80, LB_TEXT = 84, LB_CENTRED = 88, LB_X = 90, LB_Y = 92;
// Button events: the three counter numbers and the one that fired.
constexpr uint32_t BE_COUNTERS = 36, BE_FIRED = 39;

// Game functions every screen calls.
constexpr uint32_t F_SCENE_INIT = 0x469f08, F_SCENE_IMAGE_INIT = 0x469c40, F_SCENE_ADD_ITEM = 0x46a15c,
                   F_SCENE_ADD_DECOR = 0x46a138, F_SCENE_ADD_ACTION = 0x46a18c, F_SCENE_LOAD = 0x46a324,
                   F_SCENE_IMAGE_LOAD = 0x469c78, F_SCENE_RUN = 0x46a5fc, F_SCENE_CHOICE_GET = 0x469cdc,
                   F_GPU_FRAME_BEGIN = 0x4ad848, F_FONT_PRINT_CENTRED = 0x451f28, F_PRESENT = 0x495b14;
constexpr uint32_t SH_IMAGE_VALUE = 190000;
// The screens a select leads to or comes back to.
constexpr uint32_t SCR_TITLE = 0x4780fc, SCR_SINGLE_MENU = 0x478edc, SCR_ATTRACT = 0x477b90,
                   SCR_NETWORK = 0x47a18c, SCR_NETWORK_HOST = 0x47a274, SCR_LEVEL_SELECT = 0x47a388,
                   SCR_CAR_SELECT = 0x47baa0, SCR_AI_SELECT = 0x47e624, SCR_NET_WAIT = 0x47e010,
                   SCR_TOURNAMENT_START = 0x480c08, SCR_WORLD_GLOBE = 0x480c8c;

// An item row: its frame offset, class, id, drawing words, position,
// angles and hot spot (counted when `hot`).
struct sh_item_row {
    uint16_t at;
    uint32_t cls;
    int16_t id, shown, draw14, draw16;
    int32_t pos[3], angles[3];
    bool hot;
    int32_t spot[4];
};

// A command row: its frame offset, class, timing words and the words from
// +12 on; bit i of `in_frame` marks word i as a frame offset.
struct sh_command_row {
    uint16_t at;
    uint32_t cls;
    int32_t frames, left;
    uint32_t words[4];
    uint8_t in_frame;
};

// An action row: event, item (0 any), kind (0 add, 1 remove, 2 run), command.
struct sh_action_row {
    uint8_t event;
    uint16_t item;
    uint8_t kind;
    uint16_t command;
};
constexpr uint8_t ADD = 0, REMOVE = 1, RUN = 2;

inline void sh_put_item(const ShellContext* c, uint32_t frame, const sh_item_row& r)
{
    const uint32_t a = frame + r.at;
    sh_wr16(c, a + IT_ID, uint16_t(r.id));
    sh_wr32(c, a + IT_CLASS, r.cls);
    sh_wr16(c, a + IT_SHOWN, uint16_t(r.shown));
    sh_wr16(c, a + 14, uint16_t(r.draw14));
    sh_wr16(c, a + 16, uint16_t(r.draw16));
    sh_wr32(c, a + 20, 1);
    for (uint32_t i = 0; i < 3; i++) {
        sh_wr32(c, a + IT_POS + 4 * i, uint32_t(r.pos[i]));
        sh_wr32(c, a + 40 + 4 * i, uint32_t(r.angles[i]));
    }
    if (r.hot) {
        for (uint32_t i = 0; i < 4; i++)
            sh_wr32(c, a + 52 + 4 * i, uint32_t(r.spot[i]));
        sh_wr32(c, a + 68, 1);
    }
}

inline void sh_put_command(const ShellContext* c, uint32_t frame, const sh_command_row& r)
{
    const uint32_t a = frame + r.at;
    sh_wr32(c, a, uint32_t(r.frames));
    sh_wr32(c, a + 4, uint32_t(r.left));
    sh_wr32(c, a + 8, r.cls);
    for (uint32_t i = 0; i < 4; i++)
        sh_wr32(c, a + 12 + 4 * i, r.words[i] + ((r.in_frame >> i) & 1 ? frame : 0));
}

// A label item's text fields: font colour slot, text, centred, x and y.
inline void sh_put_label(const ShellContext* c, uint32_t label, uint8_t slot, uint32_t text, int16_t x, int16_t y)
{
    sh_wr8(c, label + LB_FONT_SLOT, slot);
    sh_wr32(c, label + LB_TEXT, text);
    sh_wr8(c, label + LB_CENTRED, 1);
    sh_wr16(c, label + LB_X, uint16_t(x));
    sh_wr16(c, label + LB_Y, uint16_t(y));
}

// A sound command: its number and the sound bank as it stands now.
inline void sh_put_sound(const ShellContext* c, uint32_t command, uint32_t sound, uint32_t bank)
{
    sh_wr32(c, command + 8, CL_SOUND);
    sh_wr32(c, command + 16, sound);
    sh_wr32(c, command + 28, bank);
}

inline void sh_add_actions(const ShellContext* c, uint32_t frame, std::span<const sh_action_row> rows)
{
    for (const sh_action_row& r : rows)
        sh_call(c, F_SCENE_ADD_ACTION,
                {SH_SCENE, r.event, r.item ? frame + r.item : 0, r.kind, frame + r.command});
}

inline void sh_set_view(const ShellContext* c, int32_t x, int32_t y, int32_t z, int16_t a, int16_t b, int16_t d)
{
    sh_wr32(c, SH_SCENE + SC_VIEW_POS, uint32_t(x));
    sh_wr32(c, SH_SCENE + SC_VIEW_POS + 4, uint32_t(y));
    sh_wr32(c, SH_SCENE + SC_VIEW_POS + 8, uint32_t(z));
    sh_wr16(c, SH_SCENE + SC_VIEW_ANGLES, uint16_t(a));
    sh_wr16(c, SH_SCENE + SC_VIEW_ANGLES + 2, uint16_t(b));
    sh_wr16(c, SH_SCENE + SC_VIEW_ANGLES + 4, uint16_t(d));
}

// The way out of a screen that keeps a label: its class word again and its
// font colour slot restored.
inline void sh_label_teardown(const ShellContext* c, uint32_t label, uint32_t font_colour_set)
{
    sh_wr32(c, label + IT_CLASS, CL_LABEL);
    sh_call(c, font_colour_set, {sh_rd8(c, label + LB_FONT_SLOT)});
}
