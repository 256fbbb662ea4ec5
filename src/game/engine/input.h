// The engine's input state in guest memory: the device words, the control
// binding tables of the 128 actions and the input-device object in its
// keyboard and joystick forms.
#pragma once
#include "game/engine/win32_records.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Device words: the kinds in use (1 keyboard, 2 mouse, 4 joystick) and
// whether each device's set-up succeeded.
constexpr uint32_t EN_INPUT_DEVICES = 0xa03a70;
constexpr uint32_t EN_KEYBOARD_AVAILABLE = 0xa03a7c;
constexpr uint32_t EN_MOUSE_AVAILABLE = 0xa03a80;
constexpr uint32_t EN_JOYSTICK_AVAILABLE = 0xa03a84;
constexpr uint32_t EN_INPUT_SPARE = 0xa03a8c; // a byte its one reader ignores

constexpr uint32_t EN_INPUT_MODE = 0xa5d370;      // 0 menus, 1 play, 2 play with the cursor
constexpr uint32_t EN_MSG_SHIFT_DOWN = 0xa5da20; // Shift held, in the window-message keyboard mode

// The kinds as the device bits and the kind questions name them.
constexpr uint32_t INPUT_KEYBOARD = 1, INPUT_MOUSE = 2, INPUT_JOYSTICK = 4;
// The kinds offered by the set-up, the kind bytes (1 in use, 0 not, 2 no
// such device) and the word the grave key toggles.
constexpr uint32_t EN_INPUT_AVAILABLE = 0xa03a74;
constexpr uint32_t EN_KIND_KEYBOARD = 0xa03a78, EN_KIND_MOUSE = 0xa03a79, EN_KIND_JOYSTICK = 0xa03a7a;
constexpr uint32_t EN_GRAVE_TOGGLE = 0xa03a88;

// The action state table: 8 bytes an action, the combined state first, then
// seven per-source states.
constexpr uint32_t EN_ACTION_STATES = 0xa03670, EN_ACTION_ENTRY = 8, EN_ACTION_SOURCES = 7;

// Control binding tables, each with an edit copy: two key codes per action,
// and one mouse input and one joystick input per action.
constexpr uint32_t EN_ACTIONS = 128;
constexpr uint32_t EN_KEY_PAIRS = 0xa81e4c, EN_KEY_PAIRS_EDIT = 0xa81f4c;
constexpr uint32_t EN_MOUSE_BINDINGS = 0xa8204c, EN_MOUSE_BINDINGS_EDIT = 0xa820cc;
constexpr uint32_t EN_JOY_BINDINGS = 0xa823fc, EN_JOY_BINDINGS_EDIT = 0xa8247c;
constexpr uint32_t EN_KEY_PAIR_BYTES = 2 * EN_ACTIONS;

// The per-frame input bytes the bindings point into: mouse inputs 1..7 and
// joystick inputs 1..49 (byte 0 of each is never set).
constexpr uint32_t EN_MOUSE_INPUTS = 0xa8214c, EN_MOUSE_INPUT_COUNT = 8;
constexpr uint32_t EN_JOY_INPUTS = 0xa824fc, EN_JOY_INPUT_COUNT = 50;

// The game library's mouse object.
constexpr uint32_t EN_MOUSE = 0xa82164;

// Menus read the mouse and the joystick at most once per interval (read_timer
// below); the intervals (milliseconds) are the game's.
constexpr uint32_t EN_MOUSE_READ = 0xa82154, EN_MOUSE_INTERVAL = 0x4e8498;
constexpr uint32_t EN_JOY_READ = 0xa82550, EN_JOY_INTERVAL = 0x4e84a8;

// The keyboard: its mode (0 immediate, 1 buffered, 2 window messages, 3
// buffered and immediate), cooperative level and events per read, the
// DirectInput objects, capabilities and flags.
constexpr uint32_t EN_KEYBOARD_MODE = 0x4e8434, EN_KEYBOARD_COOP = 0x4e8438, EN_KEYBOARD_EVENTS = 0x4e843c;
constexpr uint32_t EN_DINPUT = 0xa5d374, EN_KEYBOARD = 0xa5d378;
constexpr uint32_t EN_KEYBOARD_CAPS = 0xa5d5c0, EN_KEYBOARD_ACQUIRED = 0xa5d5f0, EN_KEYBOARD_READY = 0xa5d5f4;
constexpr uint32_t EN_SHIFT = 0xa5d5f8, EN_ALT = 0xa5d5fc, EN_CTRL = 0xa5d600, EN_CAPS_TOGGLE = 0xa5d604,
                   EN_CAPS_LATCH = 0xa5d608, EN_KEYS_OVERFLOW = 0xa5d60c;
// Key tables by DirectInput key code: the immediate reads (1 pressed), the
// buffered events (0x80 pressed, 1 pressed and released) and the snapshot
// the game reads.
constexpr uint32_t EN_KEYS_IMMEDIATE = 0xa5d610, EN_KEYS_BUFFERED = 0xa5d710, EN_KEY_SNAPSHOT = 0xa5d810;
constexpr uint32_t EN_KEY_CODES = 256;
// The key queue: 256 codes in the order typed, with its put count and its
// read and write indexes.
constexpr uint32_t EN_KEY_QUEUE = 0xa5d910, EN_KEY_QUEUE_PUTS = 0xa5da10, EN_KEY_QUEUE_READ = 0xa5da14,
                   EN_KEY_QUEUE_WRITE = 0xa5da1c;
// The game's table from virtual-key code to key code (16 bits each).
constexpr uint32_t EN_VK_TO_KEY = 0x4e9240;
constexpr uint32_t EN_F10_DOWN = 0xbdfccc;
constexpr uint32_t EN_GUID_SYS_KEYBOARD = 0x4e53d4, EN_KEYBOARD_FORMAT = 0x4d10a0;

// Key codes the engine names.
constexpr uint32_t KEY_LCTRL = 0x1d, KEY_RCTRL = 0x9d, KEY_LSHIFT = 0x2a, KEY_RSHIFT = 0x36, KEY_LALT = 0x38,
                   KEY_RALT = 0xb8, KEY_CAPS = 0x3a, KEY_F10 = 0x44, KEY_PRINT = 0x54, KEY_GRAVE = 0x29;

// The joystick state's counts of axes, POVs and buttons.
constexpr uint32_t JOY_AXIS_COUNT = 6, JOY_POV_COUNT = 4, JOY_BUTTON_COUNT = 32;

// The engine's joystick object and what its open sums up of the device:
// its block, more than 2 and 3 buttons, a POV, and the Z, Rx, Ry, Rz axes.
constexpr uint32_t EN_JOYSTICK = 0xa82560;
constexpr uint32_t EN_JOY_BLOCK = 0xa82530, EN_JOY_OVER_2_BUTTONS = 0xa82534, EN_JOY_OVER_3_BUTTONS = 0xa82538,
                   EN_JOY_HAS_POV = 0xa8253c, EN_JOY_HAS_Z = 0xa82540;

// A key queue: 256 codes in the order typed, the count of codes put, the
// read index, a word and the write index.
struct key_queue : guest::record<key_queue, 272> {
    using record::record;
    auto slots() const { return fields<uint8_t, 0, 256>(); }
    auto puts() const { return field<uint32_t, 256>(); }
    auto read() const { return field<uint32_t, 260>(); }
    auto spare() const { return field<uint32_t, 264>(); }
    auto write() const { return field<uint32_t, 268>(); }
};

// The modifier flags a keyboard reader keeps: Shift, Alt, Ctrl, and the
// Caps Lock toggle and latch.
struct modifier_flags : guest::record<modifier_flags, 20> {
    using record::record;
    auto shift() const { return field<uint32_t, 0>(); }
    auto alt() const { return field<uint32_t, 4>(); }
    auto ctrl() const { return field<uint32_t, 8>(); }
    auto caps_toggle() const { return field<uint32_t, 12>(); }
    auto caps_latch() const { return field<uint32_t, 16>(); }
};

// A key table by DirectInput key code.
using key_table = guest::array<uint8_t, 256>;

// The input-device object, keyboard form.
struct keyboard_device : guest::record<keyboard_device, 1720> {
    using record::record;
    auto device() const { return field<uint32_t, 4>(); }
    auto acquired() const { return field<uint32_t, 636>(); }
    auto modifiers() const { return block<modifier_flags, 644>(); }
    // Nonzero: read events; 0: read the state.
    auto buffered() const { return field<uint32_t, 664>(); }
    auto coop_level() const { return field<uint32_t, 668>(); }
    auto events() const { return field<uint32_t, 672>(); }
    auto keys() const { return fields<uint8_t, 676, 256>(); }
    auto keys_copy() const { return fields<uint8_t, 1188, 256>(); }
    auto queue() const { return block<key_queue, 1444>(); }
    auto queue_spare() const { return field<uint32_t, 1716>(); }
};

// The engine's input words, typed.
namespace input {
constexpr guest::ref<uint32_t> devices{EN_INPUT_DEVICES};
constexpr guest::ref<uint32_t> mode{EN_INPUT_MODE};
constexpr guest::ref<uint32_t> msg_shift_down{EN_MSG_SHIFT_DOWN};
constexpr guest::ref<uint32_t> keyboard_mode{EN_KEYBOARD_MODE};
constexpr guest::ref<uint32_t> keyboard_coop{EN_KEYBOARD_COOP};
constexpr guest::ref<uint32_t> keyboard_events{EN_KEYBOARD_EVENTS};
constexpr guest::ref<uint32_t> dinput{EN_DINPUT};
constexpr guest::ref<uint32_t> keyboard{EN_KEYBOARD};
constexpr win32::didevcaps keyboard_caps{EN_KEYBOARD_CAPS};
constexpr guest::ref<uint32_t> keyboard_acquired{EN_KEYBOARD_ACQUIRED};
constexpr guest::ref<uint32_t> keyboard_ready{EN_KEYBOARD_READY};
constexpr modifier_flags modifiers{EN_SHIFT};
constexpr guest::ref<uint32_t> keys_overflow{EN_KEYS_OVERFLOW};
constexpr key_table keys_immediate{EN_KEYS_IMMEDIATE};
constexpr key_table keys_buffered{EN_KEYS_BUFFERED};
constexpr key_table key_snapshot{EN_KEY_SNAPSHOT};
constexpr key_queue queue{EN_KEY_QUEUE};
constexpr guest::array<uint16_t, 256> vk_to_key{EN_VK_TO_KEY};
constexpr guest::ref<uint32_t> f10_down{EN_F10_DOWN};
} // namespace input

// DIJOYSTATE: six axes, two sliders, four POVs and 32 buttons.
struct dijoystate : guest::record<dijoystate, 80> {
    using record::record;
    auto axes() const { return fields<int32_t, 0, 6>(); }
    auto sliders() const { return fields<int32_t, 24, 2>(); }
    auto povs() const { return fields<uint32_t, 32, 4>(); }
    auto buttons() const { return fields<uint8_t, 48, 32>(); }
};

// A device block of the joystick form: names, capabilities, which axes, POVs
// and buttons the device has, its object records, and whether it is attached
// and a game pad.
struct joystick_block : guest::record<joystick_block, 20632> {
    using record::record;
    auto instance_name() const { return fields<char, 0, 260>(); }
    auto product_name() const { return fields<char, 260, 260>(); }
    // DIDEVCAPS dwFlags, dwDevType, dwAxes, dwButtons, dwPOVs.
    auto caps() const { return fields<uint32_t, 520, 5>(); }
    auto axes() const { return field<uint32_t, 528>(); }
    auto buttons() const { return field<uint32_t, 532>(); }
    auto povs() const { return field<uint32_t, 536>(); }
    // X, Y, Z, Rx, Ry, Rz.
    auto has_axis() const { return fields<uint32_t, 540, 6>(); }
    auto has_pov() const { return fields<uint32_t, 572, 4>(); }
    auto has_button() const { return fields<uint8_t, 588, 32>(); }
    // Object records of 400 bytes, a DIDEVICEOBJECTINSTANCEA each.
    static constexpr uint32_t object_bytes = 400, max_objects = 50;
    auto objects() const { return fields<uint8_t, 620, object_bytes * max_objects>(); }
    auto object_count() const { return field<uint32_t, 20620>(); }
    auto attached() const { return field<uint32_t, 20624>(); }
    auto gamepad() const { return field<uint32_t, 20628>(); }
};

// The input-device object, joystick form.
struct joystick_device : guest::record<joystick_device, 330912> {
    using record::record;
    // The current device's IDirectInputDevice2A object.
    auto device() const { return field<uint32_t, 0>(); }
    auto state() const { return block<dijoystate, 628>(); }
    auto acquired() const { return field<uint32_t, 708>(); }
    auto opened() const { return field<uint32_t, 712>(); }
    auto current() const { return field<uint32_t, 716>(); }
    auto dinput() const { return field<uint32_t, 728>(); }
    static constexpr uint32_t max_devices = 16;
    auto devices() const { return fields<uint32_t, 732, max_devices>(); }
    joystick_block device_block(uint32_t i) const { return guest::element<joystick_block>(address() + 796, int32_t(i)); }
    auto count() const { return field<uint32_t, 330908>(); }
};

// The engine's joystick object and what its open sums up of the device.
namespace input {
constexpr joystick_device joystick{EN_JOYSTICK};
constexpr guest::ref<uint32_t> joy_block{EN_JOY_BLOCK};
constexpr guest::ref<uint32_t> joy_over_2_buttons{EN_JOY_OVER_2_BUTTONS};
constexpr guest::ref<uint32_t> joy_over_3_buttons{EN_JOY_OVER_3_BUTTONS};
constexpr guest::ref<uint32_t> joy_has_pov{EN_JOY_HAS_POV};
// Z, Rx, Ry and Rz.
constexpr guest::array<uint32_t, 4> joy_has_axis{EN_JOY_HAS_Z};
constexpr guest::array<uint8_t, EN_JOY_INPUT_COUNT> joy_inputs{EN_JOY_INPUTS};
} // namespace input

// A menu read's timer: the time of the last read, now, the difference and
// the pause flag.
struct read_timer : guest::record<read_timer, 16> {
    using record::record;
    auto last() const { return field<uint32_t, 0>(); }
    auto now() const { return field<uint32_t, 4>(); }
    auto since() const { return field<int32_t, 8>(); }
    auto paused() const { return field<uint32_t, 12>(); }
};

// An action's states: the combined state, then one per source 1..7.
struct action_state : guest::record<action_state, 8> {
    using record::record;
    auto by_source() const { return fields<uint8_t, 0, 8>(); }
    auto combined() const { return field<uint8_t, 0>(); }
};

namespace input {
constexpr guest::ref<uint32_t> keyboard_available{EN_KEYBOARD_AVAILABLE};
constexpr guest::ref<uint32_t> mouse_available{EN_MOUSE_AVAILABLE};
constexpr guest::ref<uint32_t> joystick_available{EN_JOYSTICK_AVAILABLE};
constexpr guest::ref<uint32_t> available{EN_INPUT_AVAILABLE};
constexpr guest::ref<uint8_t> kind_keyboard{EN_KIND_KEYBOARD};
constexpr guest::ref<uint8_t> kind_mouse{EN_KIND_MOUSE};
constexpr guest::ref<uint8_t> kind_joystick{EN_KIND_JOYSTICK};
constexpr guest::ref<uint32_t> grave_toggle{EN_GRAVE_TOGGLE};
constexpr action_state action_states{EN_ACTION_STATES};
// Two key codes an action.
using key_pair_table = guest::array<uint8_t, EN_KEY_PAIR_BYTES>;
constexpr key_pair_table key_pairs{EN_KEY_PAIRS};
constexpr key_pair_table key_pairs_edit{EN_KEY_PAIRS_EDIT};
// One input an action.
using binding_table = guest::array<uint8_t, EN_ACTIONS>;
constexpr binding_table mouse_bindings{EN_MOUSE_BINDINGS};
constexpr binding_table mouse_bindings_edit{EN_MOUSE_BINDINGS_EDIT};
constexpr binding_table joy_bindings{EN_JOY_BINDINGS};
constexpr binding_table joy_bindings_edit{EN_JOY_BINDINGS_EDIT};
constexpr guest::array<uint8_t, EN_MOUSE_INPUT_COUNT> mouse_inputs{EN_MOUSE_INPUTS};
constexpr read_timer mouse_read{EN_MOUSE_READ};
constexpr read_timer joy_read{EN_JOY_READ};
constexpr guest::ref<int32_t> mouse_interval{EN_MOUSE_INTERVAL};
constexpr guest::ref<int32_t> joy_interval{EN_JOY_INTERVAL};
} // namespace input
