#include "host/win32/user32/win32_keys.h"

#include "host/runtime/bind.h"
#include "host/dx/dx_sdl.h"
#include "host/os/os.h"
#include "host/runtime/settings.h"
#include "host/win32/user32/win32_window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

uint32_t (*win32_keys_clock)() = SDL_GetTicks;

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
    if (strncasecmp(rest, "click/", 6) == 0) {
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
        if (strcasecmp(rest, a.alias) == 0)
            name = a.name;
    SDL_Scancode sc = SDL_GetScancodeFromName(name);
    if (sc == SDL_SCANCODE_UNKNOWN) {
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
}

uint32_t window_id()
{
    SDL_Window* w = win32_sdl_window();
    return w ? SDL_GetWindowID(w) : 0;
}

void key_event(int32_t scancode, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = window_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_Scancode(scancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
    SDL_PushEvent(&e);
    k.scripted[scancode] = down ? 1 : 0;
    if (settings_bool("debug.keys_log", 0))
        fprintf(stderr, "kx5 host: key %s %s\n", SDL_GetScancodeName(SDL_Scancode(scancode)), down ? "down" : "up");
}

// Pushed in window coordinates: SDL's renderer turns them back into the
// picture's, as it does for real mouse events.
void click_event(int32_t x, int32_t y, bool down)
{
    SDL_Window* w = win32_sdl_window();
    SDL_Renderer* r = w ? SDL_GetRenderer(w) : nullptr;
    int wx = x, wy = y;
    if (r)
        SDL_RenderLogicalToWindow(r, float(x) + 0.5f, float(y) + 0.5f, &wx, &wy);
    uint32_t id = window_id();
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.timestamp = SDL_GetTicks();
    m.motion.windowID = id;
    m.motion.x = wx;
    m.motion.y = wy;
    SDL_PushEvent(&m);
    SDL_Event b{};
    b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    b.button.timestamp = SDL_GetTicks();
    b.button.windowID = id;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = wx;
    b.button.y = wy;
    SDL_PushEvent(&b);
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
    if (dx_sdl_screenshot(path) != 0)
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

void win32_keys_reset()
{
    k = {};
    win32_keys_clock = SDL_GetTicks;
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
