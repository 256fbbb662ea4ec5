// Scenes: the 4000-byte record in guest memory that every front-end screen
// fills with items, decor and an action table from events to commands, and
// whose queued events are dispatched through that table once a frame.
#pragma once
#include "game/guest/scene_command.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The front-end screens' one Scene.
constexpr uint32_t SCENE_SHELL = 0x50fad8;
constexpr uint32_t SCENE_BYTES = 4000;
constexpr int32_t SC_AUX_MAX = 8, SC_DECOR_MAX = 16, SC_ITEM_MAX = 32, SC_ACTION_MAX = 150, SC_ACTIVE_MAX = 10,
                  SC_EVENT_MAX = 150;
enum : uint8_t { SA_ADD = 0, SA_REMOVE = 1, SA_RUN = 2 };
// Scene events: up and down move through vertical menus, previous and next
// through rows and carousels; the counters are a button-events command's.
enum : uint8_t {
    EV_START = 0,
    EV_DONE = 2,
    EV_ACCEPT = 3,
    EV_UP = 7,
    EV_DOWN = 8,
    EV_PREVIOUS = 9,
    EV_NEXT = 10,
    EV_RANDOM = 11,
    EV_CLICK = 14,
    EV_HOME = 15,
    EV_BACK = 16,
    EV_DECOR_CLICK = 17,
    EV_COUNTER_0 = 18,
    EV_COUNTER_1 = 19,
    EV_COUNTER_2 = 20,
};
// A choice object's first byte.
constexpr uint8_t CHOICE_KIND = 9;
// The room of an image record's picture path.
constexpr uint32_t IMG_PATH_MAX = 300;

// A queued event: its code and value.
struct scene_event : guest::record<scene_event, 8> {
    using record::record;
    auto code() const { return field<uint8_t, 0>(); }
    auto value() const { return field<uint32_t, 4>(); }
};
// A row of the action table: an event code and value, what to do with the command.
struct scene_action : guest::record<scene_action, 16> {
    using record::record;
    auto event() const { return field<uint8_t, 0>(); }
    // The event value it answers; 0 answers every value.
    auto item() const { return field<uint32_t, 4>(); }
    auto kind() const { return field<uint8_t, 8>(); }
    auto command() const { return field<uint32_t, 12>(); }
};

// The Scene: the view, the lists of a screen's records, the action table and
// the event queue, the screens it leaves to.
struct scene : guest::record<scene, 4000> {
    using record::record;
    auto ot_base() const { return field<uint32_t, 0>(); }
    auto ot_in_use() const { return field<uint32_t, 4>(); }
    auto packet_base() const { return field<uint32_t, 8>(); }
    auto packet_in_use() const { return field<uint32_t, 12>(); }
    auto view_position() const { return fields<int32_t, 16, 3>(); }
    auto view_angles() const { return fields<int16_t, 28, 3>(); }
    auto last_argument() const { return field<uint32_t, 36>(); }
    auto initialised() const { return field<uint32_t, 40>(); }
    // The next frame draws the Scene and clears it.
    auto redraw() const { return field<uint32_t, 44>(); }
    auto redraw_rect() const { return fields<int32_t, 48, 4>(); }
    auto done() const { return field<uint32_t, 64>(); }
    auto leave_kind() const { return field<uint8_t, 68>(); }
    auto selection() const { return field<int32_t, 72>(); }
    auto image() const { return field<uint32_t, 76>(); }
    auto aux_count() const { return field<int32_t, 80>(); }
    auto aux() const { return fields<uint32_t, 84, 8>(); }
    auto decor_count() const { return field<int32_t, 116>(); }
    auto decor() const { return fields<uint32_t, 120, 16>(); }
    auto item_count() const { return field<int32_t, 184>(); }
    auto items() const { return fields<uint32_t, 188, 32>(); }
    auto action_count() const { return field<int32_t, 316>(); }
    auto action(int32_t n) const { return guest::element<scene_action>(address() + 320, n); }
    auto active_count() const { return field<int32_t, 2720>(); }
    auto active() const { return fields<uint32_t, 2724, 10>(); }
    auto event_count() const { return field<int32_t, 2764>(); }
    auto event(int32_t n) const { return guest::element<scene_event>(address() + 2768, n); }
    auto home() const { return field<uint32_t, 3968>(); }
    auto back() const { return field<uint32_t, 3972>(); }
    auto idle() const { return field<uint32_t, 3976>(); }
    auto two_pass() const { return field<uint32_t, 3980>(); }
    auto frame_cap() const { return field<int32_t, 3984>(); }
    // The next screen function, which the run returns.
    auto result() const { return field<uint32_t, 3988>(); }
    auto cleared() const { return fields<uint32_t, 3992, 2>(); }
};
constexpr scene the_shell_scene{SCENE_SHELL};

// An item of a screen: a button, an area or a label.
struct scene_item : guest::record<scene_item, 84> {
    using record::record;
    auto id() const { return field<int16_t, 0>(); }
    auto choice() const { return field<uint32_t, 4>(); }
    // Guest address of its method table.
    auto class_word() const { return field<uint32_t, 8>(); }
    auto shown() const { return field<int16_t, 12>(); }
    auto draw_a() const { return field<int16_t, 14>(); }
    auto draw_b() const { return field<int16_t, 16>(); }
    auto one() const { return field<uint32_t, 20>(); }
    auto word_24() const { return field<uint32_t, 24>(); }
    auto position() const { return fields<int32_t, 28, 3>(); }
    auto angles() const { return fields<int32_t, 40, 3>(); }
    auto hot() const { return fields<int32_t, 52, 4>(); }
    auto hot_flag() const { return field<uint32_t, 68>(); }
    auto polygon() const { return field<uint32_t, 72>(); }
    auto vertex_count() const { return field<int32_t, 76>(); }
    // The screen function that choosing the item leads to.
    auto target() const { return field<uint32_t, 80>(); }
};

// A choice object: the kind byte, the number of values and the current one,
// then one word per value (the car select's hold 14, an extended one 15).
struct choice_object : guest::record<choice_object, 76> {
    using record::record;
    auto kind() const { return field<uint8_t, 0>(); }
    auto count() const { return field<uint8_t, 6>(); }
    auto current() const { return field<uint8_t, 7>(); }
    auto values() const { return fields<uint32_t, 16, 15>(); }
};

// An image record: the picture's path, a value, the loaded flag.
struct image_record : guest::record<image_record, 308> {
    using record::record;
    auto path() const { return fields<char, 0, 300>(); }
    auto value() const { return field<uint32_t, 300>(); }
    auto loaded() const { return field<uint8_t, 304>(); }
};

// Copies the path (cut to the record's 300 bytes) and clears the loaded
// flag; the record.
uint32_t scene_image_init(uint32_t record, uint32_t path, uint32_t value);
// List appends: the entry's index, or -1 when the list is full.
int32_t scene_add_aux(uint32_t scene, uint32_t value);
int32_t scene_add_decor(uint32_t scene, uint32_t decor);
int32_t scene_add_item(uint32_t scene, uint32_t item);
int32_t scene_add_action(uint32_t scene, uint8_t code, uint32_t item, uint8_t kind, uint32_t command);
int32_t scene_post_event(uint32_t scene, uint8_t code, uint32_t value);
// Asks for a redraw of the four words at rect, or of the whole screen for 0.
void scene_request_redraw(uint32_t scene, uint32_t rect);
// The current choice of a choice object; 255 for none (0) or another kind.
uint32_t scene_choice_get(uint32_t choice);
void scene_choice_set(uint32_t choice, uint8_t value);

typedef void (*scene_run_fn)(void* user, uint32_t command);
// Applies the queued events to the action table, events posted meanwhile
// included, and empties the queue; 0.
uint32_t scene_dispatch_events(uint32_t scene, scene_run_fn run, void* user);
// Runs a command once: the first method of its class, with the command.
void scene_run_once(void* user, uint32_t command);
