// The engine's input in a synthetic game image: the imports and the game's
// data that the keyboard, joystick and stored-settings code read, a clock the
// test sets, and doubles of the neighbouring game functions not built yet.
#pragma once
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace en_test {

// One of the game's default bindings.
struct default_binding {
    uint8_t action, first_key, mouse, joystick, second_key;
};
constexpr int DEFAULT_BINDINGS = 34;
// Actions 0..3 drive (forward, back, left, right) on the arrows, the first
// mouse inputs and the pad's first button and X axis; action 4 fires.
const default_binding& default_at(int i);

// The names the image gives the stored input values, in the order of their
// name words: device bits, keyboard, joystick and mouse kinds, joystick
// capabilities, key pairs, joystick and mouse bindings. None is a value the
// registry seeds or answers in its own way, so a first start has none.
extern const char* const VALUE_NAMES[8];

// The binding the image's key_defaults table gives in every mode: action 100
// on C and V, mouse input 3, joystick input 5.
constexpr uint32_t KEY_DEFAULTS_ACTION = 100;

// The menus read the mouse and the joystick at most this often (ms).
constexpr uint32_t READ_INTERVAL = 100;

// DirectInputCreateA imported at the slot, with the game's DirectInput data:
// the device and object GUIDs and the keyboard and joystick formats.
void add_direct_input(mkgame::pe_builder& pe, uint32_t slot);

// The engine image with DirectInput, GetAsyncKeyState, lstrcmpA and the
// game's input data; timeGetTime comes from a DLL nothing emulates, so that
// the test's clock answers it.
mkgame::pe_builder input_image();

// The clock the image's timeGetTime reads; bound by bind_input_neighbours.
extern uint32_t clock_ms;

// Binds weakly what the input code calls of neighbours not built yet, each
// doing what its description says: the car system's kind, first-key and
// mouse-button questions and session mode, and
// the display object's flip setting, cursor and GDI calls; and the clock.
void bind_input_neighbours();

// A process with the input image loaded, every table bound, the neighbours'
// doubles, the registry path set as WinMain sets it, the application window
// active (so the message pump returns) and the key script on a still clock
// that only win32_keys_frame moves.
struct input_process : kit::guest_process {
    kit::guest_scratch scratch{0x2000000};
    void start(const mkgame::pe_builder& pe = input_image());
    static uint32_t call(uint32_t address, std::initializer_list<uint32_t> words = {});
    // Reads KX5_KEYS again from frame 0, on the still clock.
    static void restart_key_script();
    std::string registry_file() const { return env.settings + "/registry.txt"; }
};

} // namespace en_test
