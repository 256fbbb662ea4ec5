/*
 * Opens the DirectInput keyboard and gathers keys in two tables, one filled by buffered events or
 * window messages, the other by immediate state reads. By keyboard_mode, snapshot_key_states
 * copies one of them into the snapshot that key_get, key_down and key_take answer from: the
 * immediate table in modes 0 and 3, the buffered one in 1 and 2. dinput_keyboard_init has to run
 * first, since without a device nothing is fetched. Presses that arrive as events or messages also
 * go to the key queue and the sequence matcher. kbdev_update does a similar read for an object
 * with its own device, tables and queue.
 */
#include "game/engine/keyboard.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/engine/input.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t VK_SHIFT = 16, VK_SNAPSHOT = 44, VK_F10 = 121;
// GetAsyncKeyState: down now, or pressed since the last call.
constexpr uint32_t ASYNC_PRESSED = 0x8001;
// Numeric-pad arrows read as the arrow keys at their code + 0x80.
constexpr uint32_t PAD_ARROWS[4] = {0x48, 0x4b, 0x4d, 0x50};
constexpr uint32_t EXTENDED = 0x80;

// The set-up's frame: the device GUID, then a DIPROPDWORD.
constexpr uint32_t FI_GUID = 0, FI_PROP = 16;
// A read's frame: the event count, then the events. The count asked for is
// held to what the frame has room for, however large the word asking.
constexpr uint32_t FR_COUNT = 0, FR_EVENTS = 16, FRAME_EVENTS = 64;

void report(const rt_callbacks* cb, uint32_t r)
{
    en_call(cb, gf::dinput_report_error, r);
}

uint32_t keyboard_mode()
{
    return input::keyboard_mode;
}

bool kind_in_use(const rt_callbacks* cb, uint32_t kind)
{
    return (en_call(cb, gf::carsys_input_device_type, kind) & 0xff) == 1;
}

bool async_pressed(const rt_callbacks* cb, uint32_t vk)
{
    return (en_win(cb, "GetAsyncKeyState", {vk}) & ASYNC_PRESSED) != 0;
}

// The indexes are kept inside the 256 slots whatever the words hold.
void queue_put(key_queue q, uint32_t code)
{
    uint32_t w = q.write() & 0xff;
    q.slots()[w] = uint8_t(code);
    q.puts() += 1;
    w = (w + 1) & 0xff;
    q.write() = w;
    const uint32_t r = q.read() & 0xff;
    // When the write index catches up with the read index the oldest code is dropped, so at most
    // 255 wait. With read 0 and write 255, the code goes into slot 255, write wraps to 0 and read
    // moves on to 1.
    if (w == r)
        q.read() = (r + 1) & 0xff;
}

void queue_clear()
{
    input::queue.read() = 0;
    input::queue.write() = 0;
    input::queue.puts() = 0;
}

// Every byte with bit 7 set becomes `pressed`.
void mark_pressed(key_table table, uint8_t pressed)
{
    for (uint32_t k = 0; k < table.size(); k++)
        if (table[k] & 0x80)
            table[k] = pressed;
}

bool either(key_table table, uint32_t a, uint32_t b)
{
    return table[a] != 0 || table[b] != 0;
}

// Caps Lock toggles once per press, however long it is held.
void modifiers(key_table table, modifier_flags m)
{
    m.shift() = either(table, KEY_LSHIFT, KEY_RSHIFT);
    m.alt() = either(table, KEY_LALT, KEY_RALT);
    m.ctrl() = either(table, KEY_LCTRL, KEY_RCTRL);
    if (table[KEY_CAPS] != 0) {
        if (m.caps_latch() != 1) {
            m.caps_latch() = 1;
            // The complement turns 0 into all ones and the next press turns that back into 0; the
            // latch stops a held key from flipping it on every read.
            m.caps_toggle() = ~m.caps_toggle();
        }
    } else {
        m.caps_latch() = 0;
    }
}

void fold_and_flags(key_table table)
{
    for (uint32_t k : PAD_ARROWS) {
        if (const uint8_t v = table[k]) {
            // Pad code 0x48 moves to 0xc8, for example, and its own entry is cleared so that the
            // key shows under one code only.
            table[k + EXTENDED] = v;
            table[k] = 0;
        }
    }
    modifiers(table, input::modifiers);
}

// A key-up event leaves 1 where the key's down event is still unread.
uint8_t released(uint8_t before)
{
    // The 1 is non-zero but lacks bit 7, so mark_pressed leaves it alone and kbdev_update can tell
    // a released key from a held one. A previous 1 or 0 becomes 0.
    return before == 0x80 ? 1 : 0;
}

uint32_t events_asked(uint32_t n)
{
    return n < FRAME_EVENTS ? n : FRAME_EVENTS;
}

uint32_t key_of_vk(uint32_t vk)
{
    return input::vk_to_key[vk & 0xff] & 0xff;
}

// A read's event i in the frame.
win32::dideviceobjectdata event_at(uint32_t frame, uint32_t i)
{
    return guest::element<win32::dideviceobjectdata>(frame + FR_EVENTS, int32_t(i));
}

} // namespace

// Creates the DirectInput object, then the device, then prepares and acquires it. From the data
// format on, each step runs only while r is 0, so the first failure falls through to one shared
// clean-up. Returns 1 with both pointers set, or 0 with the DirectInput pointer zeroed. The format
// and buffer size have to be set before the device is acquired.
uint32_t dinput_keyboard_init(const rt_callbacks* cb)
{
    const uint32_t f = cb->frame;
    g_move(f + FI_GUID, EN_GUID_SYS_KEYBOARD, GUID_BYTES);
    const uint32_t instance = en_call(cb, gf::app_instance);
    const uint32_t window = en_call(cb, gf::main_window_get);
    input::keyboard_acquired = 0;
    input::keyboard_ready = 0;
    input::keyboard_mode = 1;
    input::keyboard_coop = DISCL_NONEXCLUSIVE_FOREGROUND;
    input::keyboard_events = 10;
    uint32_t r = en_win(cb, "DirectInputCreateA", {instance, DI_VERSION, input::dinput.address(), 0});
    if (r != 0) {
        report(cb, r);
        return 0;
    }
    const uint32_t di = input::dinput;
    r = en_method(cb, di, DI_CREATE_DEVICE, {f + FI_GUID, input::keyboard.address(), 0});
    if (r != 0) {
        report(cb, r);
        // No device exists yet at this point, so the DirectInput object is the only thing to give
        // back.
        en_method(cb, di, DI_RELEASE);
        input::dinput = 0;
        return 0;
    }
    const uint32_t dev = input::keyboard;
    r = en_method(cb, dev, DID_SET_FORMAT, {EN_KEYBOARD_FORMAT});
    if (r == 0) {
        const win32::dipropdword p{f + FI_PROP};
        p.header().struct_size() = win32::dipropdword::size;
        p.header().header_size() = win32::diprop_header::size;
        // With DIPH_DEVICE the property applies to the whole device, and DirectInput requires the
        // object field to be 0.
        p.header().obj() = 0;
        p.header().how() = DIPH_DEVICE;
        p.data() = input::keyboard_events;
        r = en_method(cb, dev, DID_SET_PROPERTY, {DIPROP_BUFFERSIZE, p.address()});
    }
    if (r == 0)
        r = en_method(cb, dev, DID_SET_COOP, {window, input::keyboard_coop});
    if (r == 0) {
        const win32::didevcaps caps = input::keyboard_caps;
        g_fill(caps.address(), 0, win32::didevcaps::size);
        // DirectInput checks this size before it fills the record, so it has to be written after
        // the fill that zeroes it.
        caps.struct_size() = win32::didevcaps::size;
        r = en_method(cb, dev, DID_GET_CAPS, {caps.address()});
    }
    if (r == 0)
        r = en_method(cb, dev, DID_ACQUIRE);
    if (r == 0) {
        input::keyboard_ready = 1;
        input::keyboard_acquired = 1;
        return 1;
    }
    report(cb, r);
    // The device goes before the object that made it, and zeroing both pointers makes later reads
    // and dinput_release pass over them.
    en_method(cb, dev, DI_RELEASE);
    en_method(cb, di, DI_RELEASE);
    input::keyboard = 0;
    input::dinput = 0;
    return 0;
}

// Takes events in batches until a read brings none, so a burst larger than one batch is still
// handled in a single call. Presses and releases update the buffered table in the order they
// arrived.
uint32_t read_keyboard(const rt_callbacks* cb)
{
    // The overflow flag lasts until the next read, which sets it again only if the buffer has
    // overflowed once more.
    if (input::keys_overflow == 1)
        input::keys_overflow = 0;
    const uint32_t f = cb->frame;
    const guest::ref<uint32_t> count{f + FR_COUNT};
    const key_table keys = input::keys_buffered;
    // Without a device (a failed set-up) nothing is read.
    while (const uint32_t dev = input::keyboard) {
        const uint32_t asked = events_asked(input::keyboard_events);
        count = asked;
        const uint32_t r = en_method(cb, dev, DID_GET_DATA,
                                     {win32::dideviceobjectdata::size, f + FR_EVENTS, count.address(), 0});
        // Failure codes have the top bit set and so are large as unsigned numbers; 0 and the
        // overflow result still deliver events.
        if (r > DI_BUFFEROVERFLOW) {
            report(cb, r);
            if (r == DIERR_INPUTLOST) {
                input::keyboard_acquired = 0;
                // The device is taken back for the next call; this one stops here, keeping
                // whatever the table already holds.
                const uint32_t a = en_method(cb, dev, DID_ACQUIRE);
                if (a == 0)
                    input::keyboard_acquired = 1;
                else
                    report(cb, a);
            }
            break;
        }
        if (r == DI_BUFFEROVERFLOW)
            input::keys_overflow = 1;
        // DirectInput overwrites the count with the number of events it delivered; the clamp keeps
        // the loop inside the frame's events.
        uint32_t got = count;
        if (got > asked)
            got = asked;
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got; i++) {
            const win32::dideviceobjectdata e = event_at(f, i);
            const uint32_t k = e.ofs() & 0xff;
            // Bit 7 of the event's data is set for a press and clear for a release.
            if (e.data() & 0x80) {
                keys[k] = 0x80;
                en_call(cb, gf::key_queue_push, k);
                en_call(cb, gf::key_sequence_feed, k);
            } else {
                // The shift keys are queued on release as well as on press, so one tap of shift
                // leaves two codes; key_release does the same for window messages.
                if (k == KEY_LSHIFT || k == KEY_RSHIFT)
                    en_call(cb, gf::key_queue_push, k);
                keys[k] = released(keys[k]);
            }
        }
    }
    mark_pressed(keys, 0x80);
    fold_and_flags(keys);
    return 0;
}

// Fetches the whole table at once, so a key that is up reads 0 without needing a release event.
// When the read fails the table and the modifier flags keep their last values.
uint32_t read_keyboard_state(const rt_callbacks* cb)
{
    const uint32_t dev = input::keyboard;
    if (dev == 0)
        return 0;
    const uint32_t r = en_method(cb, dev, DID_GET_STATE, {EN_KEY_CODES, input::keys_immediate.address()});
    if (r != 0) {
        if (r == DIERR_INPUTLOST) {
            input::keyboard_acquired = 0;
            const uint32_t a = en_method(cb, dev, DID_ACQUIRE);
            if (a != 0)
                report(cb, a);
        } else {
            report(cb, r);
        }
        return 0;
    }
    // Held keys arrive with bit 7 set and are stored as 1 here, where the buffered table keeps
    // 0x80; users of the snapshot should test for non-zero.
    mark_pressed(input::keys_immediate, 1);
    fold_and_flags(input::keys_immediate);
    return 0;
}

uint32_t snapshot_key_states(const rt_callbacks* cb)
{
    key_table table = input::keys_buffered;
    switch (keyboard_mode()) {
    case 3:
        // The buffered read still feeds the queue and the sequences, though the snapshot comes
        // from the immediate table.
        en_call(cb, gf::keyboard_read);
        en_call(cb, gf::keyboard_read_state);
        table = input::keys_immediate;
        break;
    case 1:
        en_call(cb, gf::keyboard_read);
        table = input::keys_buffered;
        break;
    // Nothing is read from the device in this mode: key_event and key_release keep the table up to
    // date as messages arrive.
    case 2: table = input::keys_buffered; break;
    case 0:
        en_call(cb, gf::keyboard_read_state);
        table = input::keys_immediate;
        break;
    // An unknown mode leaves the previous snapshot as it was.
    default: return 0;
    }
    g_move(input::key_snapshot.address(), table.address(), EN_KEY_CODES);
    return 0;
}

// Forgets the keys held in the tables the current mode uses, and the queue in every mode. The
// snapshot is not touched; keys_clear does that.
uint32_t input_mode_reset(const rt_callbacks* cb)
{
    const uint32_t immediate = input::keys_immediate.address(), buffered = input::keys_buffered.address();
    switch (keyboard_mode()) {
    case 3:
        en_call(cb, gf::keyboard_read); // empties the event buffer
        g_fill(immediate, 0, EN_KEY_CODES);
        g_fill(buffered, 0, EN_KEY_CODES);
        break;
    case 0: g_fill(immediate, 0, EN_KEY_CODES); break;
    case 2:
        en_call(cb, gf::game_loop_run);
        // The fill follows the call, so whatever the call records in the table is wiped too.
        g_fill(buffered, 0, EN_KEY_CODES);
        break;
    case 1: g_fill(buffered, 0, EN_KEY_CODES); break;
    default: break;
    }
    // This comes last because the calls above may still queue codes.
    queue_clear();
    return 0;
}

// Clears the key in the tables behind the current mode but not in the snapshot, so key_get sees
// the change only after the next snapshot. In modes 0 and 3 a key still held comes back with the
// next state read.
uint32_t key_clear(const rt_callbacks*, uint32_t key)
{
    const uint32_t k = key & 0xff;
    const uint32_t mode = keyboard_mode();
    if (mode == 0 || mode == 3)
        input::keys_immediate[k] = 0;
    if (mode == 1 || mode == 2 || mode == 3)
        input::keys_buffered[k] = 0;
    return k;
}

uint32_t key_get(const rt_callbacks*, uint32_t key)
{
    return input::key_snapshot[key & 0xff];
}

// Marks the key in the snapshot alone, so the mark lasts until the next snapshot overwrites it.
uint32_t key_set(const rt_callbacks*, uint32_t key)
{
    input::key_snapshot[key & 0xff] = 1;
    return 0;
}

// Answers for Alt combinations: without the alt flag the result is 0 even if the key itself is
// down.
uint32_t key_down(const rt_callbacks*, uint32_t key)
{
    return input::modifiers.alt() != 0 && input::key_snapshot[key & 0xff] != 0;
}

// Clearing the snapshot entry makes the press count once: a second call before the next snapshot
// gives 0.
uint32_t key_take(const rt_callbacks* cb, uint32_t key)
{
    const uint32_t down = key_down(cb, key);
    if (down)
        input::key_snapshot[key & 0xff] = 0;
    return down;
}

uint32_t key_counters_clear(const rt_callbacks*)
{
    queue_clear();
    return 0;
}

uint32_t keys_clear(const rt_callbacks*)
{
    g_fill(input::key_snapshot.address(), 0, EN_KEY_CODES);
    queue_clear();
    return 0;
}

uint32_t push_key_code(const rt_callbacks*, uint32_t code)
{
    queue_put(input::queue, code & 0xff);
    return 0;
}

// Records a key-down message, in mode 2 only. Each call queues the code again, so repeated
// messages for a held key give repeated codes.
uint32_t key_event(const rt_callbacks* cb, uint32_t vk)
{
    if (keyboard_mode() != 2)
        return 1;
    const uint32_t k = key_of_vk(vk);
    input::keys_buffered[k] = 1;
    if ((vk & 0xff) == VK_SHIFT)
        input::msg_shift_down = 1;
    en_call(cb, gf::key_queue_push, k);
    en_call(cb, gf::key_sequence_feed, k);
    return 1;
}

uint32_t key_release(const rt_callbacks* cb, uint32_t vk)
{
    const bool messages = keyboard_mode() == 2;
    // The table entry is cleared only while input::mode is 1, but the shift handling below depends
    // on the keyboard mode alone.
    if (input::mode == 1 && messages)
        input::keys_buffered[key_of_vk(vk)] = 0;
    if ((vk & 0xff) == VK_SHIFT && messages) {
        input::msg_shift_down = 0;
        en_call(cb, gf::key_queue_push, key_of_vk(VK_SHIFT));
    }
    return 1;
}

uint32_t f10_key(const rt_callbacks* cb, uint32_t flag)
{
    // The flag does not by itself say that the key is F10, so the key's own state is asked for.
    // f10_down remembers the press, letting a later call with another flag value undo it.
    if (flag == 1 && async_pressed(cb, VK_F10)) {
        input::f10_down = 1;
        input::keys_buffered[KEY_F10] = 1;
    } else if (flag != 1 && input::f10_down != 0) {
        input::f10_down = 0;
        input::keys_buffered[KEY_F10] = 0;
    } else {
        input::keys_buffered[KEY_LALT] = 1;
    }
    return 2; // the window's previous procedure sees the message too
}

// Despite its name this refreshes the keyboard snapshot, and does so only while the keyboard is
// among the input kinds in use.
uint32_t joystick_poll(const rt_callbacks* cb)
{
    en_call(cb, gf::game_loop_run);
    if (!kind_in_use(cb, INPUT_KEYBOARD))
        return 0;
    en_call(cb, gf::render_mode_get);
    en_call(cb, gf::key_state_snapshot);
    // Print Screen and F10 are added after the snapshot is taken, because the copy would overwrite
    // them.
    if (async_pressed(cb, VK_SNAPSHOT))
        input::key_snapshot[KEY_PRINT] = 1;
    if (async_pressed(cb, VK_F10))
        input::key_snapshot[KEY_F10] = 1;
    en_call(cb, gf::input_spare_byte);
    return 0;
}

uint32_t first_key(const rt_callbacks* cb)
{
    if (!kind_in_use(cb, INPUT_KEYBOARD))
        return 0;
    return en_call(cb, gf::carsys_input_first_key, 1) & 0xff;
}

// Mode 0 turns flipping off and shows the cursor; modes 1 and 2 turn it on, with the cursor hidden
// in 1 and shown in 2. Other values change nothing and are returned as they came.
uint32_t input_mode_set(const rt_callbacks* cb, uint32_t mode)
{
    if (mode == 0) {
        input::mode = 0;
        en_call(cb, gf::ddraw_set_flip, EN_DISPLAY, 0);
        en_call(cb, gf::flip_to_gdi);
        return en_call(cb, gf::ddraw_show_cursor, EN_DISPLAY, 1);
    }
    if (mode == 1 || mode == 2) {
        input::mode = mode;
        en_call(cb, gf::ddraw_set_flip, EN_DISPLAY, 1);
        return en_call(cb, gf::ddraw_show_cursor, EN_DISPLAY, mode != 1 ? 1u : 0u);
    }
    return mode;
}

// Only hands the display back to GDI; the keyboard device is let go in dinput_release.
uint32_t release_input_devices(const rt_callbacks* cb)
{
    return en_call(cb, gf::ddraw_flip_to_gdi, EN_DISPLAY);
}

// Undoes the set-up in reverse order: unacquire, release the device, release DirectInput. Each
// pointer is zeroed once released, so a second call finds nothing to do.
uint32_t dinput_release(const rt_callbacks* cb)
{
    const uint32_t dev = input::keyboard;
    if (input::keyboard_acquired) {
        if (dev)
            en_method(cb, dev, DID_UNACQUIRE);
        input::keyboard_acquired = 0;
    }
    if (dev) {
        en_method(cb, dev, DI_RELEASE);
        input::keyboard = 0;
    }
    if (const uint32_t di = input::dinput) {
        en_method(cb, di, DI_RELEASE);
        input::dinput = 0;
    }
    return 0;
}

uint32_t kbdev_update(const rt_callbacks* cb, uint32_t object)
{
    const keyboard_device o{object};
    const uint32_t dev = o.device();
    const key_table keys = o.keys();
    if (o.buffered()) {
        const uint32_t f = cb->frame;
        const guest::ref<uint32_t> count{f + FR_COUNT};
        // Starting at 0 means that a missing device skips the loop without being reported as an
        // error.
        uint32_t r = 0;
        while (dev) {
            const uint32_t asked = events_asked(o.events());
            count = asked;
            r = en_method(cb, dev, DID_GET_DATA, {win32::dideviceobjectdata::size, f + FR_EVENTS, count.address(), 0});
            uint32_t got = count;
            if (got > asked)
                got = asked;
            // An overflow result does not end the loop, since its events are still good; only a
            // failure or an empty batch does.
            if (r > DI_BUFFEROVERFLOW || got == 0)
                break;
            for (uint32_t i = 0; i < got; i++) {
                const win32::dideviceobjectdata e = event_at(f, i);
                const uint32_t k = e.ofs() & 0xff;
                keys[k] = (e.data() & 0x80) ? 0x80 : released(keys[k]);
            }
        }
        if (r > DI_BUFFEROVERFLOW) {
            report(cb, r);
            if (r == DIERR_INPUTLOST)
                o.acquired() = 0;
        }
        // Every held key and every tapped key goes into the queue on every update.
        for (uint32_t j = 0; j < keys.size(); j++) {
            const uint8_t v = keys[j];
            if (v & 0x80) {
                queue_put(o.queue(), j);
                en_call(cb, gf::key_sequence_feed, j);
            }
            if (v & 1) {
                queue_put(o.queue(), j);
                en_call(cb, gf::key_sequence_feed, j);
            }
        }
    } else {
        if (dev == 0)
            return 0;
        const uint32_t r = en_method(cb, dev, DID_GET_STATE, {uint32_t(keys.size()), keys.address()});
        if (r == DIERR_INPUTLOST) {
            o.acquired() = 0;
            const uint32_t a = en_method(cb, dev, DID_ACQUIRE);
            if (a != 0)
                report(cb, a);
            // Leaving here keeps the modifier flags and the key copy from the last successful
            // update.
            return 0;
        }
        if (r != 0) {
            report(cb, r);
            return 0;
        }
        mark_pressed(keys, 0x80);
    }
    // The pad arrows keep their own codes here, as only the modifiers are worked out; both flags
    // and copy come from the finished table.
    modifiers(keys, o.modifiers());
    g_move(o.keys_copy().address(), keys.address(), uint32_t(keys.size()));
    return 0;
}
