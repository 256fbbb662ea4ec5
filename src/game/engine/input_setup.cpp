/*
 * Brings the keyboard, mouse and joystick up at start, fills the binding tables with the built-in
 * defaults, then lets settings kept in the registry replace them. The set-up records which devices
 * opened before it calls the load, because the load switches devices on according to those words.
 * Bindings exist twice, as an edit copy and a live copy: a commit makes the edit copy live, while
 * the load reads registry data straight into the live tables. Load and save must agree on the
 * value names and on what each value holds.
 */
#include "game/engine/input_setup.h"

#include "game/engine/calls.h"
#include "game/engine/input.h"
#include "game/engine/registry.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"

namespace {

// The load's answer when a value is missing or a table has the wrong size. An open error is passed
// back as it came, and a complete load gives 1.
constexpr uint32_t FAILED = 0xffffffff;

// The frame of a load or a save: the key, a value read, a size word and
// the joystick capabilities.
constexpr uint32_t FS_KEY = 0, FS_VALUE = 4, FS_SIZE = 8, FS_CAPS = 16;

// Just the low byte of the answer counts. A kind of 1 means the device is in use: the load tests
// for it, and the save stores the byte as it is.
uint32_t kind(const rt_callbacks* cb, uint32_t k)
{
    return en_call(cb, gf::carsys_input_device_type, k) & 0xff;
}

// Holds the address of a key word in the caller's frame, not the key itself. There is no
// destructor, so each way out of the load and the save has to call close, even the one where open
// failed.
struct reg_key {
    const rt_callbacks* cb;
    uint32_t key;

    uint32_t open() const
    {
        en_call(cb, gf::reg_set_path, key, 0);
        return en_call(cb, gf::reg_open, key, EN_HKLM, 0);
    }
    void close() const { en_call(cb, gf::reg_flush, key); }
    // A DWORD into `out`, cleared first so that a short value reads as its bytes.
    bool read_int(const guest::ref<uint32_t>& name, const guest::ref<uint32_t>& out) const
    {
        out = 0;
        return en_call(cb, gf::reg_read_int, key, name.get(), out.address()) == 0;
    }
    // Binary data of exactly `size` bytes.
    bool read_exact(const guest::ref<uint32_t>& name, uint32_t buffer, const guest::ref<uint32_t>& size_word) const
    {
        // The size word goes in as the expected size and is compared afterwards as the length
        // read, so the expected size must be kept before the call. A shorter value can read
        // without error and still be refused, with its bytes already in the buffer; that is why
        // the callers then commit the defaults again.
        const uint32_t size = size_word;
        return en_call(cb, gf::reg_read_data, key, name.get(), buffer, size_word.address()) == 0 &&
               size_word == size;
    }
    uint32_t write_int(const guest::ref<uint32_t>& name, uint32_t value) const
    {
        return en_call(cb, gf::reg_write_int, key, name.get(), value);
    }
    uint32_t write_data(const guest::ref<uint32_t>& name, uint32_t data, uint32_t size) const
    {
        return en_call(cb, gf::reg_write_data, key, name.get(), data, size);
    }
};

// A joystick other than the one the settings were saved with: maker,
// product, name, buttons, capabilities or axes differ.
bool other_joystick(const rt_callbacks* cb, win32::joycaps stored, win32::joycaps caps)
{
    // The ids are compared first, so lstrcmpA is called only when maker and product agree.
    return stored.mid() != caps.mid() || stored.pid() != caps.pid() ||
           en_win(cb, "lstrcmpA", {stored.pname().address(), caps.pname().address()}) != 0 ||
           stored.num_buttons() != caps.num_buttons() || stored.caps() != caps.caps() ||
           stored.num_axes() != caps.num_axes();
}

} // namespace

uint32_t input_setup(const rt_callbacks* cb)
{
    // The devices are opened before any binding is set, because opening the joystick zeroes both
    // of its binding tables and would wipe defaults placed earlier.
    input::keyboard_available = en_call(cb, gf::keyboard_setup);
    input::mouse_available = en_call(cb, gf::mouse_setup);
    input::joystick_available = en_call(cb, gf::joy_open);
    uint32_t devices = 0, available = 0;
    if (input::keyboard_available) {
        devices = available = INPUT_KEYBOARD;
        input::kind_keyboard = 1;
    }
    // The mouse and joystick get kind 1 when present and 2 when absent. With a mouse but no
    // joystick, both masks become INPUT_KEYBOARD | INPUT_MOUSE (given a keyboard), kind_mouse is 1
    // and kind_joystick is 2.
    const struct {
        const guest::ref<uint32_t>* available_word;
        uint32_t bit;
        const guest::ref<uint8_t>* kind_byte;
    } others[] = {{&input::mouse_available, INPUT_MOUSE, &input::kind_mouse},
                  {&input::joystick_available, INPUT_JOYSTICK, &input::kind_joystick}};
    for (const auto& o : others) {
        if (*o.available_word) {
            devices |= o.bit;
            available |= o.bit;
            *o.kind_byte = 1;
        } else {
            *o.kind_byte = 2;
        }
    }
    input::devices = devices;
    input::available = available;
    // Fills the edit copies from the table of 34 records. An action has two key slots, 0 and 1,
    // but one mouse and one joystick input.
    for (uint32_t i = 0; i < EN_DEFAULT_COUNT; i++) {
        const default_binding d = default_bindings.next(int32_t(i));
        const uint32_t action = d.action();
        en_call(cb, gf::pair_table_set_b, action, d.first_key().get(), 0);
        en_call(cb, gf::pair_table_set_b, action, d.second_key().get(), 1);
        en_call(cb, gf::mouse_edit_binding_set, action, d.mouse().get());
        en_call(cb, gf::joy_edit_binding_set, action, d.joystick().get());
    }
    // The edit copies keep the defaults after the commits.
    en_call(cb, gf::key_defaults);
    // The clears come before the commits; the other way round they would undo the defaults just
    // made live.
    en_call(cb, gf::pair_table_clear);
    en_call(cb, gf::mouse_bindings_clear);
    en_call(cb, gf::joy_bindings_clear);
    en_call(cb, gf::pair_table_commit);
    en_call(cb, gf::mouse_bindings_commit);
    en_call(cb, gf::joy_bindings_commit);
    g_fill(input::action_states.address(), 0, action_state::size * EN_ACTIONS);
    // Comes last so that stored settings win over the defaults. Its result is not needed: after a
    // failed load, the tables it did not read still hold the defaults.
    en_call(cb, gf::input_settings_load);
    return input::available;
}

// At the first missing value the load stops: what was applied stays, and
// the tables not read come back to the defaults of their edit copies.
uint32_t load_input_settings(const rt_callbacks* cb)
{
    const uint32_t f = cb->frame;
    // The key word, the value, the size and the capabilities share one frame, so a value in v
    // lasts only until the next read_int.
    const reg_key key = {cb, f + FS_KEY};
    const uint32_t r = key.open();
    if (r != 0) {
        key.close();
        return r;
    }
    const guest::ref<uint32_t> v{f + FS_VALUE};
    const auto fail = [&]() {
        key.close();
        return FAILED;
    };
    if (!key.read_int(stored_input::name_devices, v))
        return fail();
    en_call(cb, gf::input_flags_set, v.get());
    if (!key.read_int(stored_input::name_keyboard, v))
        return fail();
    // The stored keyboard value must exist for the load to go on, but its content is not used: an
    // available keyboard is switched on regardless.
    if (input::keyboard_available)
        en_call(cb, gf::input_set_device, INPUT_KEYBOARD, 1);
    const bool joystick = input::joystick_available != 0;
    const bool mouse = input::mouse_available != 0;
    if (!key.read_int(stored_input::name_joystick, v))
        return fail();
    if (joystick)
        en_call(cb, gf::input_set_device, INPUT_JOYSTICK, v == 1);
    else
        kind(cb, INPUT_JOYSTICK);
    if (!key.read_int(stored_input::name_mouse, v))
        return fail();
    if (mouse)
        en_call(cb, gf::input_set_device, INPUT_MOUSE, v == 1);
    else
        kind(cb, INPUT_MOUSE);
    const win32::joycaps stored{f + FS_CAPS};
    const guest::ref<uint32_t> size{f + FS_SIZE};
    // Set to the room in the record before the call, which takes the word's address.
    size = win32::joycaps::size;
    if (en_call(cb, gf::reg_read_data, key.key, stored_input::name_joy_caps.get(), stored.address(), size.address()) !=
        0)
        return fail();
    bool changed = false;
    // The saved capabilities matter only if a joystick opened. If it now reports none, or is not
    // the one saved, it is switched off and its stored bindings are dropped at the end.
    if (joystick) {
        const win32::joycaps caps{en_call(cb, gf::lib_joy_caps)};
        if (!caps) {
            en_call(cb, gf::input_set_device, INPUT_JOYSTICK, 0);
            changed = true;
        } else if (other_joystick(cb, stored, caps)) {
            if (kind(cb, INPUT_JOYSTICK) == 1)
                en_call(cb, gf::input_set_device, INPUT_JOYSTICK, 0);
            changed = true;
        }
    }
    // Rebuilds the flags from the kinds as they stand now, replacing the stored bits applied at
    // the top. The keyboard bit is always in: with the mouse in use and the joystick off, the
    // result is INPUT_KEYBOARD + INPUT_MOUSE.
    const uint32_t m = kind(cb, INPUT_MOUSE) == 1, j = kind(cb, INPUT_JOYSTICK) == 1;
    en_call(cb, gf::input_flags_set, INPUT_KEYBOARD + INPUT_MOUSE * m + INPUT_JOYSTICK * j);

    // Each table is read straight into its live copy; a value of another
    // size than the table's puts the defaults back.
    if (!key.read_exact(stored_input::name_key_pairs, en_call(cb, gf::pair_table_get, size.address()), size)) {
        // A failed read may have left part of a value in the live table, so this table is
        // committed again together with the two that have not been reached.
        en_call(cb, gf::pair_table_commit);
        en_call(cb, gf::joy_bindings_commit);
        en_call(cb, gf::mouse_bindings_commit);
        return fail();
    }
    stored_input::loaded_key_pairs = 1;
    if (!key.read_exact(stored_input::name_joy_bindings, en_call(cb, gf::joy_bindings_table, size.address()),
                        size)) {
        // The key pairs have been read by now and stay as the player stored them.
        en_call(cb, gf::joy_bindings_commit);
        en_call(cb, gf::mouse_bindings_commit);
        return fail();
    }
    stored_input::loaded_joystick = 1;
    if (!key.read_exact(stored_input::name_mouse_bindings, en_call(cb, gf::mouse_bindings_table, size.address()),
                        size)) {
        en_call(cb, gf::mouse_bindings_commit);
        return fail();
    }
    stored_input::loaded_mouse = 1;
    if (changed)
        en_call(cb, gf::joy_bindings_commit); // the bindings were made with another joystick
    // Set only once the three tables are in. The flags before it tell how far a partial load got.
    stored_input::loaded_all = 1;
    key.close();
    return 1;
}

uint32_t input_config_save(const rt_callbacks* cb)
{
    const uint32_t f = cb->frame;
    const reg_key key = {cb, f + FS_KEY};
    uint32_t r = key.open();
    if (r != 0) {
        key.close();
        return r;
    }
    // The integers are written in the order in which the load reads them.
    key.write_int(stored_input::name_devices, en_call(cb, gf::input_device_bits));
    key.write_int(stored_input::name_keyboard, kind(cb, INPUT_KEYBOARD));
    key.write_int(stored_input::name_joystick, kind(cb, INPUT_JOYSTICK));
    key.write_int(stored_input::name_mouse, kind(cb, INPUT_MOUSE));
    // The capabilities value is written even without a joystick, since the load stops when it is
    // missing. The zeroed frame record stands in unless a current one is found.
    uint32_t caps = f + FS_CAPS;
    g_fill(caps, 0, win32::joycaps::size);
    if (en_call(cb, gf::joystick_available) != 0)
        if (const uint32_t current = en_call(cb, gf::lib_joy_caps))
            caps = current;
    key.write_data(stored_input::name_joy_caps, caps, win32::joycaps::size);
    const guest::ref<uint32_t> size{f + FS_SIZE};
    // The size word is read inside the lambda, after the caller's argument has been evaluated, so
    // it is the size that the table call just stored there. r ends up with the result of the last
    // table written.
    const auto write_table = [&](const guest::ref<uint32_t>& name, uint32_t data) {
        r = key.write_data(name, data, size);
    };
    write_table(stored_input::name_key_pairs, en_call(cb, gf::pair_table_get, size.address()));
    write_table(stored_input::name_joy_bindings, en_call(cb, gf::joy_bindings_table, size.address()));
    write_table(stored_input::name_mouse_bindings, en_call(cb, gf::mouse_bindings_table, size.address()));
    key.close();
    return r;
}
