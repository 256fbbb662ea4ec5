// The engine's input state in guest memory: the device words, the control
// binding tables of the 128 actions and the input-device object in its
// keyboard and joystick forms.
#pragma once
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

// Control binding tables, each with an edit copy: two key codes per action,
// and one mouse input and one joystick input per action.
constexpr uint32_t EN_ACTIONS = 128;
constexpr uint32_t EN_KEY_PAIRS = 0xa81e4c, EN_KEY_PAIRS_EDIT = 0xa81f4c;
constexpr uint32_t EN_MOUSE_BINDINGS = 0xa8204c, EN_MOUSE_BINDINGS_EDIT = 0xa820cc;
constexpr uint32_t EN_JOY_BINDINGS = 0xa823fc;

// The game library's mouse object.
constexpr uint32_t EN_MOUSE = 0xa82164;

// The input-device object, keyboard form: the buffered-mode flag, the
// cooperative level, events asked for per read, the key table, and the key
// queue's five words (put count, read index, a spare, write index, a spare).
constexpr uint32_t ID_BUFFERED = 664, ID_COOP_LEVEL = 668, ID_EVENTS = 672;
constexpr uint32_t ID_KEYS = 676, ID_KEY_COUNT = 256;
constexpr uint32_t ID_QUEUE_PUTS = 1700, ID_QUEUE_READ = 1704, ID_QUEUE_WRITE = 1712, ID_QUEUE_WORDS = 5;

// The joystick form: the current device, its index, every device's
// interface and their number.
constexpr uint32_t JOY_DEVICE = 0, JOY_CURRENT = 716, JOY_DEVICES = 732, JOY_COUNT = 330908;
