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

// Where one reader keeps its modifier flags.
struct modifier_words {
    uint32_t shift, alt, ctrl, caps_toggle, caps_latch;
};
constexpr modifier_words GLOBAL_MODIFIERS = {EN_SHIFT, EN_ALT, EN_CTRL, EN_CAPS_TOGGLE, EN_CAPS_LATCH};

// A key queue: 256 slots and its words.
struct key_queue {
    uint32_t slots, puts, read, write;
};
constexpr key_queue GLOBAL_QUEUE = {EN_KEY_QUEUE, EN_KEY_QUEUE_PUTS, EN_KEY_QUEUE_READ, EN_KEY_QUEUE_WRITE};

void report(const rt_callbacks* cb, uint32_t r)
{
    en_call(cb, gf::dinput_report_error, r);
}

uint32_t keyboard_mode()
{
    return g_rd32(EN_KEYBOARD_MODE);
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
void queue_put(const key_queue& q, uint32_t code)
{
    uint32_t w = g_rd32(q.write) & 0xff;
    g_wr8(q.slots + w, uint8_t(code));
    g_wr32(q.puts, g_rd32(q.puts) + 1);
    w = (w + 1) & 0xff;
    g_wr32(q.write, w);
    const uint32_t r = g_rd32(q.read) & 0xff;
    if (w == r)
        g_wr32(q.read, (r + 1) & 0xff);
}

void queue_clear()
{
    g_wr32(EN_KEY_QUEUE_READ, 0);
    g_wr32(EN_KEY_QUEUE_WRITE, 0);
    g_wr32(EN_KEY_QUEUE_PUTS, 0);
}

// Every byte with bit 7 set becomes `pressed`.
void mark_pressed(uint32_t table, uint8_t pressed)
{
    for (uint32_t k = 0; k < EN_KEY_CODES; k++)
        if (g_rd8(table + k) & 0x80)
            g_wr8(table + k, pressed);
}

bool either(uint32_t table, uint32_t a, uint32_t b)
{
    return g_rd8(table + a) != 0 || g_rd8(table + b) != 0;
}

// Caps Lock toggles once per press, however long it is held.
void modifiers(uint32_t table, const modifier_words& m)
{
    g_wr32(m.shift, either(table, KEY_LSHIFT, KEY_RSHIFT));
    g_wr32(m.alt, either(table, KEY_LALT, KEY_RALT));
    g_wr32(m.ctrl, either(table, KEY_LCTRL, KEY_RCTRL));
    if (g_rd8(table + KEY_CAPS) != 0) {
        if (g_rd32(m.caps_latch) != 1) {
            g_wr32(m.caps_latch, 1);
            g_wr32(m.caps_toggle, ~g_rd32(m.caps_toggle));
        }
    } else {
        g_wr32(m.caps_latch, 0);
    }
}

void fold_and_flags(uint32_t table)
{
    for (uint32_t k : PAD_ARROWS) {
        if (const uint8_t v = g_rd8(table + k)) {
            g_wr8(table + k + EXTENDED, v);
            g_wr8(table + k, 0);
        }
    }
    modifiers(table, GLOBAL_MODIFIERS);
}

// A key-up event leaves 1 where the key's down event is still unread.
uint8_t released(uint8_t before)
{
    return before == 0x80 ? 1 : 0;
}

uint32_t events_asked(uint32_t word)
{
    const uint32_t n = g_rd32(word);
    return n < FRAME_EVENTS ? n : FRAME_EVENTS;
}

uint32_t key_of_vk(uint32_t vk)
{
    return g_rd16(EN_VK_TO_KEY + 2 * (vk & 0xff)) & 0xff;
}

} // namespace

uint32_t dinput_keyboard_init(const rt_callbacks* cb)
{
    const uint32_t f = cb->frame;
    g_move(f + FI_GUID, EN_GUID_SYS_KEYBOARD, GUID_BYTES);
    const uint32_t instance = en_call(cb, gf::app_instance);
    const uint32_t window = en_call(cb, gf::main_window_get);
    g_wr32(EN_KEYBOARD_ACQUIRED, 0);
    g_wr32(EN_KEYBOARD_READY, 0);
    g_wr32(EN_KEYBOARD_MODE, 1);
    g_wr32(EN_KEYBOARD_COOP, DISCL_NONEXCLUSIVE_FOREGROUND);
    g_wr32(EN_KEYBOARD_EVENTS, 10);
    uint32_t r = en_win(cb, "DirectInputCreateA", {instance, DI_VERSION, EN_DINPUT, 0});
    if (r != 0) {
        report(cb, r);
        return 0;
    }
    const uint32_t di = g_rd32(EN_DINPUT);
    r = en_method(cb, di, DI_CREATE_DEVICE, {f + FI_GUID, EN_KEYBOARD, 0});
    if (r != 0) {
        report(cb, r);
        en_method(cb, di, DI_RELEASE);
        g_wr32(EN_DINPUT, 0);
        return 0;
    }
    const uint32_t dev = g_rd32(EN_KEYBOARD);
    r = en_method(cb, dev, DID_SET_FORMAT, {EN_KEYBOARD_FORMAT});
    if (r == 0) {
        const uint32_t p = f + FI_PROP;
        g_wr32(p + DIP_SIZE, DIPROPDWORD_BYTES);
        g_wr32(p + DIP_HEADER_SIZE, DIP_HEADER_BYTES);
        g_wr32(p + DIP_OBJ, 0);
        g_wr32(p + DIP_HOW, DIPH_DEVICE);
        g_wr32(p + DIP_DATA, g_rd32(EN_KEYBOARD_EVENTS));
        r = en_method(cb, dev, DID_SET_PROPERTY, {DIPROP_BUFFERSIZE, p});
    }
    if (r == 0)
        r = en_method(cb, dev, DID_SET_COOP, {window, g_rd32(EN_KEYBOARD_COOP)});
    if (r == 0) {
        g_fill(EN_KEYBOARD_CAPS, 0, DC_BYTES);
        g_wr32(EN_KEYBOARD_CAPS + DC_SIZE, DC_BYTES);
        r = en_method(cb, dev, DID_GET_CAPS, {EN_KEYBOARD_CAPS});
    }
    if (r == 0)
        r = en_method(cb, dev, DID_ACQUIRE);
    if (r == 0) {
        g_wr32(EN_KEYBOARD_READY, 1);
        g_wr32(EN_KEYBOARD_ACQUIRED, 1);
        return 1;
    }
    report(cb, r);
    en_method(cb, dev, DI_RELEASE);
    en_method(cb, di, DI_RELEASE);
    g_wr32(EN_KEYBOARD, 0);
    g_wr32(EN_DINPUT, 0);
    return 0;
}

uint32_t read_keyboard(const rt_callbacks* cb)
{
    if (g_rd32(EN_KEYS_OVERFLOW) == 1)
        g_wr32(EN_KEYS_OVERFLOW, 0);
    const uint32_t f = cb->frame;
    // Without a device (a failed set-up) nothing is read.
    while (const uint32_t dev = g_rd32(EN_KEYBOARD)) {
        const uint32_t asked = events_asked(EN_KEYBOARD_EVENTS);
        g_wr32(f + FR_COUNT, asked);
        const uint32_t r = en_method(cb, dev, DID_GET_DATA, {DOD_BYTES, f + FR_EVENTS, f + FR_COUNT, 0});
        if (r > DI_BUFFEROVERFLOW) {
            report(cb, r);
            if (r == DIERR_INPUTLOST) {
                g_wr32(EN_KEYBOARD_ACQUIRED, 0);
                const uint32_t a = en_method(cb, dev, DID_ACQUIRE);
                if (a == 0)
                    g_wr32(EN_KEYBOARD_ACQUIRED, 1);
                else
                    report(cb, a);
            }
            break;
        }
        if (r == DI_BUFFEROVERFLOW)
            g_wr32(EN_KEYS_OVERFLOW, 1);
        uint32_t got = g_rd32(f + FR_COUNT);
        if (got > asked)
            got = asked;
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got; i++) {
            const uint32_t e = f + FR_EVENTS + DOD_BYTES * i;
            const uint32_t k = g_rd8(e + DOD_OFS);
            if (g_rd8(e + DOD_DATA) & 0x80) {
                g_wr8(EN_KEYS_BUFFERED + k, 0x80);
                en_call(cb, gf::key_queue_push, k);
                en_call(cb, gf::key_sequence_feed, k);
            } else {
                if (k == KEY_LSHIFT || k == KEY_RSHIFT)
                    en_call(cb, gf::key_queue_push, k);
                g_wr8(EN_KEYS_BUFFERED + k, released(g_rd8(EN_KEYS_BUFFERED + k)));
            }
        }
    }
    mark_pressed(EN_KEYS_BUFFERED, 0x80);
    fold_and_flags(EN_KEYS_BUFFERED);
    return 0;
}

uint32_t read_keyboard_state(const rt_callbacks* cb)
{
    const uint32_t dev = g_rd32(EN_KEYBOARD);
    if (dev == 0)
        return 0;
    const uint32_t r = en_method(cb, dev, DID_GET_STATE, {EN_KEY_CODES, EN_KEYS_IMMEDIATE});
    if (r != 0) {
        if (r == DIERR_INPUTLOST) {
            g_wr32(EN_KEYBOARD_ACQUIRED, 0);
            const uint32_t a = en_method(cb, dev, DID_ACQUIRE);
            if (a != 0)
                report(cb, a);
        } else {
            report(cb, r);
        }
        return 0;
    }
    mark_pressed(EN_KEYS_IMMEDIATE, 1);
    fold_and_flags(EN_KEYS_IMMEDIATE);
    return 0;
}

uint32_t snapshot_key_states(const rt_callbacks* cb)
{
    uint32_t table;
    switch (keyboard_mode()) {
    case 3:
        en_call(cb, gf::keyboard_read);
        en_call(cb, gf::keyboard_read_state);
        table = EN_KEYS_IMMEDIATE;
        break;
    case 1:
        en_call(cb, gf::keyboard_read);
        table = EN_KEYS_BUFFERED;
        break;
    case 2: table = EN_KEYS_BUFFERED; break;
    case 0:
        en_call(cb, gf::keyboard_read_state);
        table = EN_KEYS_IMMEDIATE;
        break;
    default: return 0;
    }
    g_move(EN_KEY_SNAPSHOT, table, EN_KEY_CODES);
    return 0;
}

uint32_t input_mode_reset(const rt_callbacks* cb)
{
    switch (keyboard_mode()) {
    case 3:
        en_call(cb, gf::keyboard_read); // empties the event buffer
        g_fill(EN_KEYS_IMMEDIATE, 0, EN_KEY_CODES);
        g_fill(EN_KEYS_BUFFERED, 0, EN_KEY_CODES);
        break;
    case 0: g_fill(EN_KEYS_IMMEDIATE, 0, EN_KEY_CODES); break;
    case 2:
        en_call(cb, gf::game_loop_run);
        g_fill(EN_KEYS_BUFFERED, 0, EN_KEY_CODES);
        break;
    case 1: g_fill(EN_KEYS_BUFFERED, 0, EN_KEY_CODES); break;
    default: break;
    }
    queue_clear();
    return 0;
}

uint32_t key_clear(const rt_callbacks*, uint32_t key)
{
    const uint32_t k = key & 0xff;
    const uint32_t mode = keyboard_mode();
    if (mode == 0 || mode == 3)
        g_wr8(EN_KEYS_IMMEDIATE + k, 0);
    if (mode == 1 || mode == 2 || mode == 3)
        g_wr8(EN_KEYS_BUFFERED + k, 0);
    return k;
}

uint32_t key_get(const rt_callbacks*, uint32_t key)
{
    return g_rd8(EN_KEY_SNAPSHOT + (key & 0xff));
}

uint32_t key_set(const rt_callbacks*, uint32_t key)
{
    g_wr8(EN_KEY_SNAPSHOT + (key & 0xff), 1);
    return 0;
}

uint32_t key_down(const rt_callbacks*, uint32_t key)
{
    return g_rd32(EN_ALT) != 0 && g_rd8(EN_KEY_SNAPSHOT + (key & 0xff)) != 0;
}

uint32_t key_take(const rt_callbacks* cb, uint32_t key)
{
    const uint32_t down = key_down(cb, key);
    if (down)
        g_wr8(EN_KEY_SNAPSHOT + (key & 0xff), 0);
    return down;
}

uint32_t key_counters_clear(const rt_callbacks*)
{
    queue_clear();
    return 0;
}

uint32_t keys_clear(const rt_callbacks*)
{
    g_fill(EN_KEY_SNAPSHOT, 0, EN_KEY_CODES);
    queue_clear();
    return 0;
}

uint32_t push_key_code(const rt_callbacks*, uint32_t code)
{
    queue_put(GLOBAL_QUEUE, code & 0xff);
    return 0;
}

uint32_t key_event(const rt_callbacks* cb, uint32_t vk)
{
    if (keyboard_mode() != 2)
        return 1;
    const uint32_t k = key_of_vk(vk);
    g_wr8(EN_KEYS_BUFFERED + k, 1);
    if ((vk & 0xff) == VK_SHIFT)
        g_wr32(EN_MSG_SHIFT_DOWN, 1);
    en_call(cb, gf::key_queue_push, k);
    en_call(cb, gf::key_sequence_feed, k);
    return 1;
}

uint32_t key_release(const rt_callbacks* cb, uint32_t vk)
{
    const bool messages = keyboard_mode() == 2;
    if (g_rd32(EN_INPUT_MODE) == 1 && messages)
        g_wr8(EN_KEYS_BUFFERED + key_of_vk(vk), 0);
    if ((vk & 0xff) == VK_SHIFT && messages) {
        g_wr32(EN_MSG_SHIFT_DOWN, 0);
        en_call(cb, gf::key_queue_push, key_of_vk(VK_SHIFT));
    }
    return 1;
}

uint32_t f10_key(const rt_callbacks* cb, uint32_t flag)
{
    if (flag == 1 && async_pressed(cb, VK_F10)) {
        g_wr32(EN_F10_DOWN, 1);
        g_wr8(EN_KEYS_BUFFERED + KEY_F10, 1);
    } else if (flag != 1 && g_rd32(EN_F10_DOWN) != 0) {
        g_wr32(EN_F10_DOWN, 0);
        g_wr8(EN_KEYS_BUFFERED + KEY_F10, 0);
    } else {
        g_wr8(EN_KEYS_BUFFERED + KEY_LALT, 1);
    }
    return 2; // the window's previous procedure sees the message too
}

uint32_t joystick_poll(const rt_callbacks* cb)
{
    en_call(cb, gf::game_loop_run);
    if (!kind_in_use(cb, INPUT_KEYBOARD))
        return 0;
    en_call(cb, gf::render_mode_get);
    en_call(cb, gf::key_state_snapshot);
    if (async_pressed(cb, VK_SNAPSHOT))
        g_wr8(EN_KEY_SNAPSHOT + KEY_PRINT, 1);
    if (async_pressed(cb, VK_F10))
        g_wr8(EN_KEY_SNAPSHOT + KEY_F10, 1);
    en_call(cb, gf::input_spare_byte);
    return 0;
}

uint32_t first_key(const rt_callbacks* cb)
{
    if (!kind_in_use(cb, INPUT_KEYBOARD))
        return 0;
    return en_call(cb, gf::carsys_input_first_key, 1) & 0xff;
}

uint32_t input_mode_set(const rt_callbacks* cb, uint32_t mode)
{
    if (mode == 0) {
        g_wr32(EN_INPUT_MODE, 0);
        en_call(cb, gf::ddraw_set_flip, EN_DISPLAY, 0);
        en_call(cb, gf::flip_to_gdi);
        return en_call(cb, gf::ddraw_show_cursor, EN_DISPLAY, 1);
    }
    if (mode == 1 || mode == 2) {
        g_wr32(EN_INPUT_MODE, mode);
        en_call(cb, gf::ddraw_set_flip, EN_DISPLAY, 1);
        return en_call(cb, gf::ddraw_show_cursor, EN_DISPLAY, mode != 1 ? 1u : 0u);
    }
    return mode;
}

uint32_t release_input_devices(const rt_callbacks* cb)
{
    return en_call(cb, gf::ddraw_flip_to_gdi, EN_DISPLAY);
}

uint32_t dinput_release(const rt_callbacks* cb)
{
    const uint32_t dev = g_rd32(EN_KEYBOARD);
    if (g_rd32(EN_KEYBOARD_ACQUIRED)) {
        if (dev)
            en_method(cb, dev, DID_UNACQUIRE);
        g_wr32(EN_KEYBOARD_ACQUIRED, 0);
    }
    if (dev) {
        en_method(cb, dev, DI_RELEASE);
        g_wr32(EN_KEYBOARD, 0);
    }
    if (const uint32_t di = g_rd32(EN_DINPUT)) {
        en_method(cb, di, DI_RELEASE);
        g_wr32(EN_DINPUT, 0);
    }
    return 0;
}

uint32_t kbdev_update(const rt_callbacks* cb, uint32_t o)
{
    const uint32_t dev = g_rd32(o + ID_DEVICE);
    const uint32_t keys = o + ID_KEYS;
    if (g_rd32(o + ID_BUFFERED)) {
        const uint32_t f = cb->frame;
        uint32_t r = 0;
        while (dev) {
            const uint32_t asked = events_asked(o + ID_EVENTS);
            g_wr32(f + FR_COUNT, asked);
            r = en_method(cb, dev, DID_GET_DATA, {DOD_BYTES, f + FR_EVENTS, f + FR_COUNT, 0});
            uint32_t got = g_rd32(f + FR_COUNT);
            if (got > asked)
                got = asked;
            if (r > DI_BUFFEROVERFLOW || got == 0)
                break;
            for (uint32_t i = 0; i < got; i++) {
                const uint32_t e = f + FR_EVENTS + DOD_BYTES * i;
                const uint32_t k = g_rd8(e + DOD_OFS);
                g_wr8(keys + k, (g_rd8(e + DOD_DATA) & 0x80) ? 0x80 : released(g_rd8(keys + k)));
            }
        }
        if (r > DI_BUFFEROVERFLOW) {
            report(cb, r);
            if (r == DIERR_INPUTLOST)
                g_wr32(o + ID_ACQUIRED, 0);
        }
        // Every held key and every tapped key goes into the queue on every update.
        const key_queue q = {o + ID_QUEUE, o + ID_QUEUE_PUTS, o + ID_QUEUE_READ, o + ID_QUEUE_WRITE};
        for (uint32_t j = 0; j < ID_KEY_COUNT; j++) {
            const uint8_t v = g_rd8(keys + j);
            if (v & 0x80) {
                queue_put(q, j);
                en_call(cb, gf::key_sequence_feed, j);
            }
            if (v & 1) {
                queue_put(q, j);
                en_call(cb, gf::key_sequence_feed, j);
            }
        }
    } else {
        if (dev == 0)
            return 0;
        const uint32_t r = en_method(cb, dev, DID_GET_STATE, {ID_KEY_COUNT, keys});
        if (r == DIERR_INPUTLOST) {
            g_wr32(o + ID_ACQUIRED, 0);
            const uint32_t a = en_method(cb, dev, DID_ACQUIRE);
            if (a != 0)
                report(cb, a);
            return 0;
        }
        if (r != 0) {
            report(cb, r);
            return 0;
        }
        mark_pressed(keys, 0x80);
    }
    modifiers(keys, {o + ID_SHIFT, o + ID_ALT, o + ID_CTRL, o + ID_CAPS_TOGGLE, o + ID_CAPS_LATCH});
    g_move(o + ID_KEYS_COPY, keys, ID_KEY_COUNT);
    return 0;
}
