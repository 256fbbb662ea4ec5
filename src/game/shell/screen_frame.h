// The frame that the front-end screens share: records laid out at fixed
// offsets of a guest frame, registered from static tables with the shell's
// Scene, which the match loop's scene runner then runs.
#pragma once
#include "game/shell/context.h"
#include "game/shell/scenes.h"
#include "host/runtime/game_functions.h"

#include <cstdint>
#include <span>

// Class words: the game's method tables of items and commands.
constexpr uint32_t CLS_BUTTON = 0x4e5798, CLS_AREA = 0x4e57a0, CLS_LABEL = 0x4e5740, CLS_WAIT_INPUT = 0x4e575c,
                   CLS_BUTTON_EVENTS = 0x4e5748, CLS_LEAVE = 0x4e5760, CLS_SET_SELECTION = 0x4e5764,
                   CLS_SELECT_PREVIOUS = 0x4e5768, CLS_SELECT_NEXT = 0x4e576c, CLS_REDRAW = 0x4e5770,
                   CLS_TURN = 0x4e5778, CLS_MOVE = 0x4e577c, CLS_ORIENT = 0x4e5780, CLS_PLACE = 0x4e5784,
                   CLS_CHOICE_STEP = 0x4e5790, CLS_SOUND = 0x4e5794, CLS_LABEL_TEXT = 0x4e5738,
                   CLS_SET_BYTE = 0x4e5754, CLS_COPY_CHOICE = 0x4e573c, CLS_HIDE = 0x4e5788, CLS_SHOW = 0x4e578c,
                   CLS_PLAYERS = 0x4e5730;

// A label item: an item's fields, then its font colour slot, text and place.
struct label_item : guest::record<label_item, 96> {
    using record::record;
    auto class_word() const { return field<uint32_t, 8>(); }
    auto font_slot() const { return field<uint8_t, 80>(); }
    auto text() const { return field<uint32_t, 84>(); }
    auto centred() const { return field<uint8_t, 88>(); }
    auto x() const { return field<int16_t, 90>(); }
    auto y() const { return field<int16_t, 92>(); }
};

// Leave kinds: the selected item's target, home, back, idle, none.
enum : uint8_t { LEAVE_TARGET = 0, LEAVE_HOME = 1, LEAVE_BACK = 2, LEAVE_IDLE = 3, LEAVE_NONE = 4 };

// Game functions every screen calls.
// Screens named as home, back, idle or targets.
constexpr uint32_t SCR_TITLE = 0x4780fc, SCR_ATTRACT_DEMO = 0x477b90, SCR_SINGLE_MENU = 0x478edc,
                   SCR_NETWORK = 0x47a18c, SCR_OPTIONS = 0x4824c8, SCR_NETWORK_HOST = 0x47a274,
                   SCR_LEVEL_SELECT = 0x47a388, SCR_CAR_SELECT = 0x47baa0, SCR_AI_SELECT = 0x47e624,
                   SCR_NET_WAIT = 0x47e010, SCR_TOURNAMENT_START = 0x480c08, SCR_WORLD_GLOBE = 0x480c8c,
                   SCR_NETWORK_JOIN = 0x47a1f8, SCR_LOBBY = 0x47a308;
// The background image record at F+0 and its path at F+308.
constexpr uint32_t SF_IMAGE = 0, SF_PATH = 308;
constexpr uint32_t SF_IMAGE_VALUE = 190000;

// A row of a screen's action table: event, item offset (0: any value), kind,
// command offset.
struct screen_action {
    uint16_t event, item, kind, command;
};

// An item at F + at: a button, an area or a label.
struct screen_item {
    uint16_t at;
    uint32_t cls;
    int16_t id;
    int16_t shown, draw_a, draw_b;
    int32_t pos[3];
    int32_t angles[3];
    int32_t hot[4];
    bool has_hot;
    uint32_t target;
};

// A command at F + at with its target and up to three operands; bit i of
// in_frame marks word i (the target first) as a frame offset.
struct screen_command {
    uint16_t at;
    uint32_t cls;
    int32_t frames;
    uint32_t words[4];
    uint8_t in_frame;
};

// Writes an item's fields; the rest of the record stays as the zeroed frame has it.
void screen_put_item(const ShellContext* c, uint32_t frame, const screen_item& item);
void screen_put_items(const ShellContext* c, uint32_t frame, std::span<const screen_item> items);
// Writes a command's timing, class and target; its operands are the caller's.
void screen_put_command(const ShellContext* c, uint32_t at, int32_t frames, uint32_t cls, uint32_t target);
// Writes command rows in table order; an operand of 0 is left to the zeroed
// frame, so a short record never spills into the next one.
void screen_put_commands(const ShellContext* c, uint32_t frame, std::span<const screen_command> commands);
// A sound command's class, number and sound bank; its timing and target are the caller's.
void screen_put_sound(const ShellContext* c, uint32_t at, uint32_t sound, uint32_t bank);
// A centred label's font colour slot, text and place.
void screen_put_label(const ShellContext* c, uint32_t label, uint8_t slot, uint32_t text, int16_t x, int16_t y);
// Copies the three counter numbers of a button-events command.
void screen_copy_counters(const ShellContext* c, uint32_t to, uint32_t from);
// The way out of a screen that keeps a label: its class word again and its
// font colour slot restored.
void screen_label_teardown(const ShellContext* c, uint32_t label);
// Registers the items, the decor and the actions in table order.
void screen_register(const ShellContext* c, uint32_t frame, std::span<const uint16_t> items,
                     std::span<const uint16_t> decor, std::span<const screen_action> actions);
// sceneInit of the shell's Scene with its three ways out, and its view.
void screen_begin(const ShellContext* c, uint32_t back, uint32_t idle, const int32_t (&view)[3],
                  const int16_t (&angles)[3]);
// The background image record from a name in the data folder of pictures.
void screen_background(const ShellContext* c, uint32_t frame, uint32_t name);
