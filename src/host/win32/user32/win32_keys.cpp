#include "host/win32/user32/win32_keys.h"

#include "host/runtime/bind.h"
#include "host/os/os.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/user32/win32_message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t clock_ms()
{
    return uint32_t(os_clock_ms());
}

} // namespace

uint32_t (*win32_keys_clock)() = clock_ms;

namespace {

constexpr size_t ENTRY_MAX = 63;
constexpr int32_t DEFAULT_HOLD = 4;
constexpr int32_t SCRIPT_FPS = 60;

struct script {
    key_press presses[KEYS_MAX_PRESSES];
    int32_t npress;
    uint8_t scripted[KEYS_SCANCODES];
    int32_t parsed;
    int32_t last_frame;
    int32_t last_ms;
    int32_t carry; // the part of a script frame that wall time had reached, in ms x 60
    int32_t ahead;
    int32_t shot_every;
    char shot_dir[512];
    int32_t last_shot;
};

script k;
int (*screenshot)(const char* path);

const struct {
    const char* alias;
    const char* name;
} ALIASES[] = {
    {"RETURN", "Return"}, {"ENTER", "Return"}, {"ESC", "Escape"}, {"ESCAPE", "Escape"},
    {"UP", "Up"},         {"DOWN", "Down"},    {"LEFT", "Left"},  {"RIGHT", "Right"},
    {"SPACE", "Space"},   {"TAB", "Tab"},      {"SHIFT", "Left Shift"}, {"CTRL", "Left Ctrl"},
    {"ALT", "Left Alt"},
};

int32_t number(const char* s) { return int32_t(strtol(s, nullptr, 10)); }

// One entry: frame ':' key [':' hold], or frame ':' "click/" x ['/' y] [':' hold].
void parse_entry(char* entry)
{
    char* rest = strchr(entry, ':');
    if (!rest)
        return;
    *rest++ = 0;
    key_press p{};
    p.frame = number(entry);
    p.hold = DEFAULT_HOLD;
    if (char* hold = strchr(rest, ':')) {
        *hold++ = 0;
        p.hold = number(hold);
    }
    if (os_strncasecmp(rest, "click/", 6) == 0) {
        const char* x = rest + 6;
        const char* y = strchr(x, '/');
        p.mouse = 1;
        p.x = number(x);
        p.y = y ? number(y + 1) : 0;
        k.presses[k.npress++] = p;
        return;
    }
    const char* name = rest;
    for (const auto& a : ALIASES)
        if (os_strcasecmp(rest, a.alias) == 0)
            name = a.name;
    int sc = w32_sdl_scancode(name);
    if (sc == 0) {
        fprintf(stderr, "kx5 host: KX5_KEYS: unknown key %s\n", rest);
        return;
    }
    p.scancode = sc;
    k.presses[k.npress++] = p;
}

void read_script()
{
    if (k.parsed)
        return;
    k.parsed = 1;
    const char* text = settings_str("debug.keys", "");
    for (const char* s = text ? text : ""; *s && k.npress < KEYS_MAX_PRESSES;) {
        size_t len = strcspn(s, ",");
        char entry[ENTRY_MAX + 1];
        size_t keep = len < ENTRY_MAX ? len : ENTRY_MAX;
        memcpy(entry, s, keep);
        entry[keep] = 0;
        parse_entry(entry);
        s += len;
        if (*s == ',')
            s++;
    }
    int32_t every = settings_int("debug.shot_every", 0);
    if (every >= 1) {
        k.shot_every = every;
        const char* dir = settings_str("debug.shot_dir", "shots");
        snprintf(k.shot_dir, sizeof k.shot_dir, "%s", dir && dir[0] ? dir : "shots");
        os_mkdir(k.shot_dir);
    }
    if (w32_frame_clock_on())
        win32_keys_clock = w32_frame_clock_peek_ms;
}

void key_event(int32_t scancode, bool down)
{
    w32_sdl_push_key(scancode, down);
    k.scripted[scancode] = down ? 1 : 0;
    if (settings_bool("debug.keys_log", 0))
        fprintf(stderr, "kx5 host: key %s %s\n", w32_sdl_scancode_name(scancode), down ? "down" : "up");
}

void click_event(int32_t x, int32_t y, bool down)
{
    w32_sdl_push_click(x, y, down);
    if (settings_bool("debug.keys_log", 0))
        fprintf(stderr, "kx5 host: click %d,%d %s\n", x, y, down ? "down" : "up");
}

void act(const key_press& p, bool down)
{
    if (p.mouse)
        click_event(p.x, p.y, down);
    else
        key_event(p.scancode, down);
}

void schedule(int32_t f)
{
    for (int i = 0; i < k.npress; i++) {
        key_press& p = k.presses[i];
        if (p.state == KEY_WAITING && p.frame <= f) {
            p.state = KEY_DOWN;
            p.pressed_at = f;
            act(p, true);
        }
        if (p.state == KEY_DOWN && int64_t(f) >= int64_t(p.pressed_at) + p.hold) {
            p.state = KEY_DONE;
            act(p, false);
        }
    }
}

void shot(int32_t f)
{
    if (k.shot_every < 1 || f / k.shot_every == k.last_shot / k.shot_every)
        return;
    k.last_shot = f;
    char path[600];
    snprintf(path, sizeof path, "%s/%05d.bmp", k.shot_dir, f - f % k.shot_every);
    if (!screenshot || screenshot(path) != 0)
        fprintf(stderr, "kx5 host: screenshot %s failed\n", path);
}

// The script frame that wall time has reached since the last presented frame.
int32_t wall_frame(uint32_t now)
{
    int64_t elapsed = int64_t(uint32_t(now - uint32_t(k.last_ms))) * SCRIPT_FPS + k.carry;
    return int32_t(int64_t(k.last_frame) + elapsed / 1000);
}

// 0 means "no frame yet", so a clock reading of 0 is kept as 1.
int32_t stamp(uint32_t now) { return now ? int32_t(now) : 1; }

} // namespace

void win32_keys_frame(int frame)
{
    read_script();
    uint32_t now = win32_keys_clock();
    int32_t f = frame + k.ahead;
    bool by_wall = false;
    if (k.last_ms != 0) {
        int32_t w = wall_frame(now);
        if (f <= w) {
            by_wall = true;
            k.ahead = w - frame;
            f = w;
        }
    }
    // While wall time leads, what is left of the last script frame carries
    // over (dropping it would slow a 30 frame-a-second game's script to ~45).
    int64_t elapsed = k.last_ms ? int64_t(uint32_t(now - uint32_t(k.last_ms))) * SCRIPT_FPS + k.carry : 0;
    k.carry = by_wall ? int32_t(elapsed - int64_t(f - k.last_frame) * 1000) : 0;
    k.last_ms = stamp(now);
    k.last_frame = f;
    schedule(f);
    shot(f);
}

void win32_keys_tick()
{
    read_script();
    uint32_t now = win32_keys_clock();
    int32_t f;
    if (k.last_ms == 0) {
        k.last_ms = stamp(now);
        f = k.last_frame;
    } else {
        f = wall_frame(now);
    }
    if (k.npress)
        schedule(f);
    shot(f);
}

const uint8_t* win32_keys_scripted() { return k.scripted; }

void win32_keys_set_screenshot(int (*fn)(const char* path))
{
    screenshot = fn;
}

void win32_keys_reset()
{
    k = {};
    win32_keys_clock = clock_ms;
}

void win32_keys_virtual(int scancode, int down)
{
    if (scancode < 1 || scancode >= KEYS_SCANCODES || k.scripted[scancode] == (down ? 1 : 0))
        return;
    key_event(scancode, down != 0);
}

RT_BIND_TABLE(win32_keys)
{
    read_script();
}
