/*
 * Opens SDL's controllers and joysticks when first asked about them and turns each poll into one
 * raw state with a fixed slot order. joy_count, joy_info and joy_read go through ensure_open,
 * which fills the shared joys table once and leaves it alone until joy_reset. A read first
 * advances that entry's counter, plays the script if the pad is virtual, then updates SDL and
 * samples the device. WINMM reads through handles of its own in mm_joys, opened one by one by
 * device index. A static object hands the joystick count and the WINMM reader to the settings and
 * winmm code.
 */
#include "host/dx/input_joy.h"

#include "host/os/os.h"
#include "host/runtime/settings.h"
#include "host/win32/winmm/win32_mm.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Triggers are apart from sticks only because joy_pad_parse rescales their value; in a stored step
// both become kind 1.
enum { PAD_BUTTON, PAD_STICK, PAD_TRIGGER, PAD_UNPLUG };

struct pad_control {
    const char* name;
    int kind;
    int number;
};

// Numbers are SDL's game controller button and axis numbers, and must stay within the 15 buttons
// and 6 axes that attach_virtual_pad creates.
const pad_control PAD_CTL[] = {
    {"a", PAD_BUTTON, 0},     {"b", PAD_BUTTON, 1},     {"x", PAD_BUTTON, 2},      {"y", PAD_BUTTON, 3},
    {"back", PAD_BUTTON, 4},  {"guide", PAD_BUTTON, 5}, {"start", PAD_BUTTON, 6},  {"ls", PAD_BUTTON, 7},
    {"rs", PAD_BUTTON, 8},    {"lb", PAD_BUTTON, 9},    {"rb", PAD_BUTTON, 10},    {"up", PAD_BUTTON, 11},
    {"down", PAD_BUTTON, 12}, {"left", PAD_BUTTON, 13}, {"right", PAD_BUTTON, 14}, {"lx", PAD_STICK, 0},
    {"ly", PAD_STICK, 1},     {"rx", PAD_STICK, 2},     {"ry", PAD_STICK, 3},      {"lt", PAD_TRIGGER, 4},
    {"rt", PAD_TRIGGER, 5},   {"unplug", PAD_UNPLUG, 0},
};

// POV by row (up, neither, down) x 3 + column (left, neither, right).
const int32_t P[9] = {31500, 0, 4500, 27000, -1, 9000, 22500, 18000, 13500};

// With pad set, joy is borrowed from it and must be closed through the pad; with pad null, joy is
// owned directly. reads counts joy_read calls, including those that find the device gone, and is
// the clock of the script.
struct joy_entry {
    SDL_Joystick* joy;
    SDL_GameController* pad;
    int virt;
    joy_desc desc;
    uint32_t reads;
};

joy_entry joys[JOY_MAX];
// -1 means not opened yet; 0 means opened with nothing found, which is not tried again before
// joy_reset.
int njoy = -1;

joy_pad_step steps[JOY_PAD_STEPS];
int nsteps;
int pad_log;

// Leading digits with an optional sign; no digits reads 0. Saturates rather
// than overflowing on absurd lengths.
long long read_decimal(const char* s)
{
    int sign = 1;
    if (*s == '+' || *s == '-')
        sign = *s++ == '-' ? -1 : 1;
    long long v = 0;
    // Digits past the limit are still consumed but no longer added, so v stays below 10^12 and
    // cannot overflow.
    for (; isdigit(static_cast<unsigned char>(*s)); s++)
        if (v < 100000000000LL)
            v = v * 10 + (*s - '0');
    return sign * v;
}

const pad_control* find_control(const char* name)
{
    for (const pad_control& c : PAD_CTL)
        if (os_strcasecmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

// The basis is a parameter so that joy_instance_guid can draw four different hashes from the same
// bytes.
uint32_t fnv1a(uint32_t basis, const uint8_t* bytes, int len)
{
    uint32_t h = basis;
    for (int i = 0; i < len; i++) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

// Opens an SDL device into the next free slot and returns its index, or -1. njoy grows only at the
// end, so a failed open leaves no gap and the slot is used by the next device.
int open_device(int device, int virt)
{
    if (njoy >= JOY_MAX)
        return -1;
    joy_entry& e = joys[njoy];
    memset(&e, 0, sizeof e);
    if (SDL_IsGameController(device))
        e.pad = SDL_GameControllerOpen(device);
    e.joy = e.pad ? SDL_GameControllerGetJoystick(e.pad) : SDL_JoystickOpen(device);
    if (!e.joy) {
        if (e.pad)
            SDL_GameControllerClose(e.pad);
        memset(&e, 0, sizeof e);
        return -1;
    }
    e.virt = virt;
    SDL_JoystickGUID guid = SDL_JoystickGetGUID(e.joy);
    int dup = 0;
    // Counts the pads already open with the same SDL GUID. The second of two equal pads gets dup
    // 1, the instance name "Name 2" and its own instance GUID, so identity depends on the order of
    // opening.
    for (int i = 0; i < njoy; i++) {
        SDL_JoystickGUID other = SDL_JoystickGetGUID(joys[i].joy);
        if (memcmp(other.data, guid.data, sizeof guid.data) == 0)
            dup++;
    }
    joy_desc& d = e.desc;
    const char* name = e.pad ? SDL_GameControllerName(e.pad) : SDL_JoystickName(e.joy);
    if (!name || !*name)
        name = "Joystick";
    snprintf(d.name, sizeof d.name, "%s", name);
    char instance[80];
    if (dup == 0)
        snprintf(instance, sizeof instance, "%.63s", name);
    else
        snprintf(instance, sizeof instance, "%.55s %d", name, dup + 1);
    snprintf(d.instance_name, sizeof d.instance_name, "%.63s", instance);
    joy_instance_guid(guid.data, dup, d.instance_guid);
    // Vendor goes in the low half and product in the high half, stored low byte first: vendor
    // 0x1234 and product 0x5678 give 34 12 78 56. With "PIDVID" at the end this is DirectInput's
    // form of a product GUID.
    uint32_t ids = uint32_t(SDL_JoystickGetProduct(e.joy)) << 16 | SDL_JoystickGetVendor(e.joy);
    for (int i = 0; i < 4; i++)
        d.product_guid[i] = uint8_t(ids >> (8 * i));
    memcpy(d.product_guid + 10, "PIDVID", 6);
    d.controller = e.pad != nullptr;
    // These counts must match what read_controller fills: axes 0 to 5, buttons 0 to 16 and the
    // POV.
    if (e.pad) {
        for (int i = 0; i < 6; i++)
            d.axes[i] = 1;
        d.buttons = 17;
        d.povs = 1;
    } else {
        int axes = SDL_JoystickNumAxes(e.joy);
        for (int i = 0; i < JOY_AXES && i < axes; i++)
            d.axes[i] = 1;
        // SDL reports an error as a negative count, which becomes no buttons; the upper clamp
        // keeps read_raw inside joy_state.
        int buttons = SDL_JoystickNumButtons(e.joy);
        d.buttons = buttons < 0 ? 0 : buttons > JOY_BUTTONS ? JOY_BUTTONS : buttons;
        d.povs = SDL_JoystickNumHats(e.joy) > 0;
    }
    return njoy++;
}

// The value becomes visible to reads at the next SDL_JoystickUpdate.
void set_axis(SDL_Joystick* joy, int axis, int32_t value)
{
    SDL_JoystickSetVirtualAxis(joy, axis, Sint16(value));
}

// The virtual pad pulled out, as a player unplugs a controller: SDL drops
// the device and its handle reads as gone from then on.
void unplug(const joy_entry& e)
{
    // Device indexes shift as devices come and go, so the pad is found by its instance ID.
    const SDL_JoystickID id = SDL_JoystickInstanceID(e.joy);
    for (int d = 0; d < SDL_NumJoysticks(); d++)
        if (SDL_JoystickGetDeviceInstanceID(d) == id)
            SDL_JoystickDetachVirtual(d);
}

// Moves each step from waiting to on to off according to the pad's read count. A step at read 10
// with hold 5 turns on at read 10 and off at read 15, so reads 10 to 14 see it. Steps need not be
// sorted, since the whole list is scanned on every read.
void run_script(joy_entry& e)
{
    uint32_t c = e.reads;
    for (int i = 0; i < nsteps; i++) {
        joy_pad_step& s = steps[i];
        // Unplugging has no on state: it goes straight to 2, and the continue keeps it from being
        // taken for a button below.
        if (s.state == 0 && s.read <= c && s.kind == JOY_STEP_UNPLUG) {
            unplug(e);
            s.state = 2;
            if (pad_log)
                fprintf(stderr, "kx5 host: pad read %u: unplugged\n", c);
            continue;
        }
        if (s.state == 0 && s.read <= c) {
            if (s.kind == 1)
                set_axis(e.joy, s.control, s.value);
            else
                SDL_JoystickSetVirtualButton(e.joy, s.control, SDL_PRESSED);
            s.state = 1;
            if (pad_log)
                fprintf(stderr, "kx5 host: pad read %u: control %d.%d on\n", c, s.kind, s.control);
        }
        // The sum is made in 64 bits so that a large read plus hold cannot wrap and release the
        // control early.
        if (s.state == 1 && s.hold != 0 && uint64_t(c) >= uint64_t(s.read) + s.hold) {
            // Axes 4 and 5 are the triggers, which rest at the bottom of their range; sticks rest
            // at 0.
            if (s.kind == 1)
                set_axis(e.joy, s.control, s.control >= 4 ? -32768 : 0);
            else
                SDL_JoystickSetVirtualButton(e.joy, s.control, SDL_RELEASED);
            s.state = 2;
            if (pad_log)
                fprintf(stderr, "kx5 host: pad read %u: control %d.%d off\n", c, s.kind, s.control);
        }
    }
    if (pad_log && (c == 1 || c % 500 == 0))
        fprintf(stderr, "kx5 host: pad read %u\n", c);
}

// Creates the scripted pad with 6 axes, 15 buttons and one hat, and loads its script. open_all
// calls this before opening real devices, so the pad gets index 0.
void attach_virtual_pad()
{
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    if (device < 0) {
        fprintf(stderr, "kx5 host: KX5_VIRTUAL_PAD: %s\n", SDL_GetError());
        return;
    }
    int index = open_device(device, 1);
    if (index < 0)
        return;
    // An untouched axis stands at 0, which for a trigger is half pulled, so both are put at rest
    // before the first read.
    set_axis(joys[index].joy, 4, -32768);
    set_axis(joys[index].joy, 5, -32768);
    pad_log = settings_bool("debug.pad_log", 0);
    nsteps = joy_pad_parse(settings_str("debug.pad", ""), steps, JOY_PAD_STEPS, pad_log);
}

void open_all()
{
    // Set before anything can return early, so a failure counts as opened. It also makes a
    // joy_count call arriving during the settings reads below return 0 instead of opening again.
    njoy = 0;
    if (!settings_bool("input.controller", 1))
        return;
    // Without this hint SDL drops joystick input while the window lacks the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        fprintf(stderr, "kx5 host: no joysticks (SDL: %s)\n", SDL_GetError());
        return;
    }
    if (settings_bool("debug.virtual_pad", 0))
        attach_virtual_pad();
    // The virtual pad is also in SDL's device list; its instance ID keeps it from being opened a
    // second time.
    SDL_JoystickID skip = njoy > 0 ? SDL_JoystickInstanceID(joys[0].joy) : -1;
    int devices = SDL_NumJoysticks();
    for (int i = 0; i < devices && njoy < JOY_MAX; i++)
        if (skip < 0 || SDL_JoystickGetDeviceInstanceID(i) != skip)
            open_device(i, 0);
    // What every start with a controller plugged in would say: for debugging only.
    if (!settings_bool("debug.debug", 0))
        return;
    for (int i = 0; i < njoy; i++)
        fprintf(stderr, "kx5 host: joystick %d: %s (%s, %d buttons)\n", i, joys[i].desc.name,
                joys[i].desc.controller ? "game controller" : "raw joystick", joys[i].desc.buttons);
}

void ensure_open()
{
    if (njoy < 0)
        open_all();
}

int32_t hat_pov(Uint8 hat)
{
    return joy_pov(hat & SDL_HAT_UP, hat & SDL_HAT_DOWN, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT);
}

// Fills the fixed layout in the slot order of joy_state: the right stick takes Z and Rz (2 and 5),
// the triggers Rx and Ry (3 and 4).
void read_controller(SDL_GameController* pad, joy_state* s)
{
    s->axes[0] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    s->axes[1] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    s->axes[2] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    s->axes[5] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY);
    s->axes[3] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    s->axes[4] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    static const SDL_GameControllerButton order[] = {
        SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    };
    for (int i = 0; i < 10; i++)
        s->buttons[i] = SDL_GameControllerGetButton(pad, order[i]) != 0;
    // SDL gives triggers as 0 to 32767, so they also count as buttons once past half way: 16383 is
    // up, 16384 is down.
    s->buttons[10] = s->axes[3] > 16383;
    s->buttons[11] = s->axes[4] > 16383;
    int up = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    int down = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    int left = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    int right = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    // The d-pad is reported twice, as buttons 12 to 15 and as the POV.
    s->buttons[12] = up != 0;
    s->buttons[13] = down != 0;
    s->buttons[14] = left != 0;
    s->buttons[15] = right != 0;
    s->buttons[16] = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_GUIDE) != 0;
    s->pov = joy_pov(up, down, left, right);
}

// Keeps the device's own axis and button order. Slots the device lacks keep the zeros and the
// centred POV set by joy_read.
void read_raw(const joy_entry& e, joy_state* s)
{
    for (int i = 0; i < JOY_AXES; i++)
        if (e.desc.axes[i])
            s->axes[i] = SDL_JoystickGetAxis(e.joy, i);
    for (int i = 0; i < e.desc.buttons; i++)
        s->buttons[i] = SDL_JoystickGetButton(e.joy, i) != 0;
    if (e.desc.povs)
        s->pov = hat_pov(SDL_JoystickGetHat(e.joy, 0));
}

// WINMM's joysticks: SDL's by device index, opened on first use and dropped
// when unplugged, in their raw layout.
SDL_Joystick* mm_joys[JOY_MAX];
// -1 undecided, 0 unavailable, 1 usable; decided at the first WINMM read and kept until joy_reset.
int mm_ok = -1;

SDL_Joystick* mm_joy(uint32_t index)
{
    if (mm_ok < 0) {
        mm_ok = settings_bool("input.controller", 1) &&
                (SDL_WasInit(SDL_INIT_JOYSTICK) || SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0);
    }
    if (!mm_ok || index >= uint32_t(JOY_MAX))
        return nullptr;
    SDL_JoystickUpdate();
    if (!mm_joys[index] && int(index) < SDL_NumJoysticks())
        mm_joys[index] = SDL_JoystickOpen(int(index));
    // A handle whose device has gone is closed and its slot emptied, so a later call can open
    // whatever then has this index.
    if (mm_joys[index] && !SDL_JoystickGetAttached(mm_joys[index])) {
        SDL_JoystickClose(mm_joys[index]);
        mm_joys[index] = nullptr;
    }
    return mm_joys[index];
}

int mm_read(uint32_t index, w32_mm_joystick* out)
{
    SDL_Joystick* j = mm_joy(index);
    if (!j)
        return -1;
    out->name = SDL_JoystickName(j);
    out->axes = SDL_JoystickNumAxes(j);
    out->buttons = SDL_JoystickNumButtons(j);
    out->hats = SDL_JoystickNumHats(j);
    for (int i = 0; i < 6; i++)
        out->axis[i] = i < out->axes ? SDL_JoystickGetAxis(j, i) : 0;
    // Bit i is button i: buttons 0 and 3 held give 9. Buttons from 32 on have no bit.
    out->pressed = 0;
    for (int i = 0; i < out->buttons && i < 32; i++)
        if (SDL_JoystickGetButton(j, i))
            out->pressed |= 1u << i;
    out->hat = out->hats > 0 ? SDL_JoystickGetHat(j, 0) : 0;
    return 0;
}

// The settings' controller default counts the joysticks, and WINMM reads its own.
struct input_joy_hooks {
    // Runs during static initialization, so linking this code in is enough to install both hooks.
    input_joy_hooks()
    {
        settings_set_joy_count(joy_count);
        w32_mm_set_joysticks(mm_read);
    }
} input_joy_hooks_instance;

} // namespace

// Opposite directions do not cancel: up wins over down and left over right. Up with right is row
// 0, column 2, giving 4500; nothing held is the middle entry, -1.
int32_t joy_pov(int up, int down, int left, int right)
{
    int row = up ? 0 : down ? 2 : 1;
    int col = left ? 0 : right ? 2 : 1;
    return P[row * 3 + col];
}

// Hashes the SDL GUID, dup and a fixed tag into four 32-bit words. Equal input gives equal output,
// so a pad keeps its identity between runs as long as its dup is the same.
void joy_instance_guid(const uint8_t sdl[16], int dup, uint8_t out[16])
{
    uint8_t bytes[20];
    memcpy(bytes, sdl, 16);
    bytes[16] = uint8_t(dup);
    memcpy(bytes + 17, "KX5", 3);
    for (uint32_t k = 0; k < 4; k++) {
        uint32_t h = fnv1a(0x811C9DC5u + k * 0x9E3779B9u, bytes, 20);
        for (int i = 0; i < 4; i++)
            out[4 * k + uint32_t(i)] = uint8_t(h >> (8 * i));
    }
    // Sets the version 4 and variant bits of a GUID. The version sits in byte 7 because the third
    // GUID field is stored low byte first; 0xAB there becomes 0x4B.
    out[7] = uint8_t((out[7] & 0x0F) | 0x40);
    out[8] = uint8_t((out[8] & 0x3F) | 0x80);
}

// Steps have the form read:control=value:hold, separated by commas, with value and hold optional.
// "10:lt=16384:5" gives read 10, axis 4, value 2 * 16384 - 32768 = 0 and hold 5. A step without a
// colon is dropped silently, and blanks are not trimmed from the control name.
int joy_pad_parse(const char* text, joy_pad_step* out, int max, int log)
{
    int n = 0;
    const char* p = text ? text : "";
    while (*p && n < max) {
        const char* end = strchr(p, ',');
        size_t len = end ? size_t(end - p) : strlen(p);
        char step[64];
        // Only 63 characters of a step are kept, but p moves on by its full length, so the excess
        // is not read as another step.
        size_t keep = len < sizeof step - 1 ? len : sizeof step - 1;
        memcpy(step, p, keep);
        step[keep] = 0;
        p += len;
        if (*p == ',')
            p++;
        char* colon = strchr(step, ':');
        if (!colon)
            continue;
        *colon = 0;
        char* control = colon + 1;
        uint32_t hold = 0;
        // The hold is cut off first, so that the search for '=' sees only the control and its
        // value.
        if (char* second = strchr(control, ':')) {
            *second = 0;
            hold = uint32_t(read_decimal(second + 1));
        }
        long long value = 32767;
        if (char* eq = strchr(control, '=')) {
            *eq = 0;
            value = read_decimal(eq + 1);
        }
        const pad_control* c = find_control(control);
        if (!c) {
            fprintf(stderr, "kx5 host: KX5_PAD: unknown control %s\n", control);
            continue;
        }
        // Scripts give triggers as 0 to 32767, while the virtual axis runs from -32768; 0 becomes
        // -32768 and the default 32767 becomes 32766.
        if (c->kind == PAD_TRIGGER)
            value = 2 * value - 32768;
        if (c->kind == PAD_UNPLUG)
            value = hold = 0;
        // set_axis narrows to 16 bits, so an unclamped 40000 would turn negative.
        value = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
        joy_pad_step& s = out[n++];
        const int32_t kind = c->kind == PAD_BUTTON ? 0 : c->kind == PAD_UNPLUG ? JOY_STEP_UNPLUG : 1;
        s = joy_pad_step{uint32_t(read_decimal(step)), hold, kind, c->number, int32_t(value), 0};
        if (log)
            fprintf(stderr, "kx5 host: pad step at read %u: %s = %d for %u\n", s.read, c->name, s.value,
                    s.hold);
    }
    return n;
}

void joy_reset()
{
    for (int i = 0; i < njoy; i++) {
        joy_entry& e = joys[i];
        // The ID must be taken while the handle is open; it is needed after closing to find the
        // virtual device to detach.
        SDL_JoystickID id = SDL_JoystickInstanceID(e.joy);
        if (e.pad)
            SDL_GameControllerClose(e.pad);
        else
            SDL_JoystickClose(e.joy);
        if (e.virt)
            for (int d = 0; d < SDL_NumJoysticks(); d++)
                if (SDL_JoystickGetDeviceInstanceID(d) == id)
                    SDL_JoystickDetachVirtual(d);
    }
    memset(joys, 0, sizeof joys);
    njoy = -1;
    for (SDL_Joystick*& j : mm_joys) {
        if (j)
            SDL_JoystickClose(j);
        j = nullptr;
    }
    mm_ok = -1;
    memset(steps, 0, sizeof steps);
    nsteps = 0;
    pad_log = 0;
}

int joy_count()
{
    ensure_open();
    return njoy;
}

// The pointer goes into joys, whose contents joy_reset clears.
const joy_desc* joy_info(int index)
{
    ensure_open();
    return index >= 0 && index < njoy ? &joys[index].desc : nullptr;
}

int joy_read(int index, joy_state* state)
{
    ensure_open();
    // Centred before any check, so callers get a neutral state on failure too.
    memset(state, 0, sizeof *state);
    state->pov = -1;
    if (index < 0 || index >= njoy)
        return -1;
    joy_entry& e = joys[index];
    e.reads++;
    // The script must run before the update, or its changes would show one read late.
    if (e.virt)
        run_script(e);
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(e.joy))
        return -1;
    if (e.pad)
        read_controller(e.pad, state);
    else
        read_raw(e, state);
    return 0;
}
