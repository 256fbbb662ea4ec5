#include "host/win32/user32/win32_keys.h"

#include "host/os/os.h"
#include "host/runtime/bind.h"
#include "host/runtime/front_screen.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/user32/dlg_overlay.h"
#include "host/win32/user32/win32_message.h"

#include <algorithm>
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
uint32_t (*win32_keys_wall_clock)() = clock_ms;

namespace {

constexpr size_t ENTRY_MAX = 63;
constexpr int32_t DEFAULT_HOLD = 4;
constexpr int32_t SCRIPT_FPS = 60;
// A wait gives up after a minute of wall time unless it says otherwise: on
// the frame clock too, whose time can race ahead on a screen that presents
// nothing while another program takes its time to get where it is waited for.
constexpr int32_t DEFAULT_WAIT = 3600;
// The exit code of a run whose script gave up waiting.
constexpr int GAVE_UP_EXIT = 5;

enum step_kind : int32_t { STEP_KEY, STEP_CLICK, STEP_MOVE, STEP_WAIT_SCREEN, STEP_WAIT_TEXT, STEP_SHOT };
enum step_state : int32_t { STEP_PENDING, STEP_ACTIVE, STEP_DONE };

struct step {
    int32_t kind;
    int32_t frame; // script frame, counted from the moment the last wait before it was met
    int32_t hold; // frames a key or click stays down; a wait's time-out in 1/60 s of wall time
    int32_t until; // STEP_WAIT_SCREEN or STEP_WAIT_TEXT: a key stays down till that shows, not for hold
    int32_t part; // how many waits come before it
    int32_t state;
    int32_t started; // the script frame of its press, or of the start of its wait
    uint32_t started_ms; // the start of its wait, by the wall clock
    int32_t scancode;
    int32_t x, y; // a click's or a move's position in the game picture
    front_screen screen; // what a wait, or a key's until, looks for
    char text[ENTRY_MAX + 1];
};

struct script {
    step steps[KEYS_MAX_PRESSES];
    int32_t nstep;
    int32_t nwait; // the waits read so far
    int32_t met; // the waits met so far: the steps of the parts up to it run
    int32_t part_start[KEYS_MAX_PRESSES + 1]; // the script frame each part's frames count from
    int32_t checked; // the last script frame whose waits were looked at, plus one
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

// What follows "wait/" or "until/": "screen/" name or "text/" text, into
// p's screen or text; its kind, or STEP_KEY when it is neither.
int32_t parse_shown(const char* what, step* p)
{
    if (os_strncasecmp(what, "screen/", 7) == 0 && front_screen_named(what + 7, &p->screen))
        return STEP_WAIT_SCREEN;
    if (os_strncasecmp(what, "text/", 5) == 0 && what[5]) {
        snprintf(p->text, sizeof p->text, "%s", what + 5);
        return STEP_WAIT_TEXT;
    }
    fprintf(stderr, "kx5 host: KX5_KEYS: unknown wait %s\n", what);
    return STEP_KEY;
}

// One entry: frame ':' key [':' hold | ':' "until/" shown], frame ':' "click/"
// x ['/' y] [':' hold], frame ':' "move/" x ['/' y], frame ':' "shot", or
// frame ':' "wait/" shown [':' time-out], where shown is "screen/" name or
// "text/" text.
void parse_entry(char* entry)
{
    char* rest = strchr(entry, ':');
    if (!rest)
        return;
    *rest++ = 0;
    step p{};
    p.frame = number(entry);
    p.part = k.nwait;
    p.hold = DEFAULT_HOLD;
    char* hold = strchr(rest, ':');
    if (hold) {
        *hold++ = 0;
        p.hold = number(hold);
    }
    if (os_strncasecmp(rest, "wait/", 5) == 0) {
        // A wait has at least 1/60 s to be met.
        p.hold = hold ? std::max(p.hold, 1) : DEFAULT_WAIT;
        p.kind = parse_shown(rest + 5, &p);
        if (p.kind == STEP_KEY)
            return;
        k.steps[k.nstep++] = p;
        k.nwait++;
        return;
    }
    if (os_strcasecmp(rest, "shot") == 0) {
        p.kind = STEP_SHOT;
        k.steps[k.nstep++] = p;
        return;
    }
    const bool click = os_strncasecmp(rest, "click/", 6) == 0;
    if (click || os_strncasecmp(rest, "move/", 5) == 0) {
        const char* x = rest + (click ? 6 : 5);
        const char* y = strchr(x, '/');
        p.kind = click ? STEP_CLICK : STEP_MOVE;
        p.x = number(x);
        p.y = y ? number(y + 1) : 0;
        k.steps[k.nstep++] = p;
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
    if (hold && os_strncasecmp(hold, "until/", 6) == 0) {
        p.until = parse_shown(hold + 6, &p);
        if (p.until == STEP_KEY)
            return;
    }
    p.kind = STEP_KEY;
    p.scancode = sc;
    k.steps[k.nstep++] = p;
}

void read_script()
{
    if (k.parsed)
        return;
    k.parsed = 1;
    const char* text = settings_str("debug.keys", "");
    const char* s = text ? text : "";
    for (; *s && k.nstep < KEYS_MAX_PRESSES;) {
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
    if (*s) {
        // A script longer than the table would otherwise stop short without a word.
        const long left = 1 + std::count(s, s + strlen(s), ',');
        fprintf(stderr, "kx5 host: KX5_KEYS: only the first %d steps are kept; %ld more are left out\n",
                KEYS_MAX_PRESSES, left);
    }
    const char* dir = settings_str("debug.shot_dir", "shots");
    snprintf(k.shot_dir, sizeof k.shot_dir, "%s", dir && dir[0] ? dir : "shots");
    k.shot_every = settings_int("debug.shot_every", 0);
    if (k.shot_every >= 1 || std::any_of(k.steps, k.steps + k.nstep, [](const step& p) { return p.kind == STEP_SHOT; }))
        os_mkdir(k.shot_dir);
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

// The pointer goes to (x, y) with no button down: what the game makes of
// where the mouse rests (a highlight, an idle time restarted).
void move_event(int32_t x, int32_t y)
{
    w32_sdl_push_motion(x, y);
    if (settings_bool("debug.keys_log", 0))
        fprintf(stderr, "kx5 host: move %d,%d\n", x, y);
}

// The screenshot of script frame f, named by it so that the files sort in
// the order they were taken.
void save_shot(int32_t f)
{
    char path[600];
    snprintf(path, sizeof path, "%s/%05d.bmp", k.shot_dir, f);
    if (!screenshot || screenshot(path) != 0)
        fprintf(stderr, "kx5 host: screenshot %s failed\n", path);
}

void act(const step& p, bool down)
{
    if (p.kind == STEP_SHOT && down)
        save_shot(p.started);
    else if (p.kind == STEP_CLICK)
        click_event(p.x, p.y, down);
    else if (p.kind == STEP_MOVE && down)
        move_event(p.x, p.y);
    else if (p.kind == STEP_KEY)
        key_event(p.scancode, down);
}

bool is_wait(const step& p) { return p.kind == STEP_WAIT_SCREEN || p.kind == STEP_WAIT_TEXT; }

const char* wanted(const step& p) { return p.kind == STEP_WAIT_SCREEN ? front_screen_name(p.screen) : p.text; }

// Whether the program shows p's screen (kind STEP_WAIT_SCREEN) or text.
bool shows(const step& p, int32_t kind)
{
    return kind == STEP_WAIT_SCREEN ? front_screen_current() == p.screen : dlg_text_shown(p.text) != 0;
}

// A script that cannot go on ends the run at once, so that an automated run
// fails with this line instead of idling till it is killed.
[[noreturn]] void give_up(const step& p, int32_t f)
{
    fprintf(stderr, "kx5 host: KX5_KEYS: gave up at frame %d waiting for %s %s (the screen is %s)\n", f,
            p.kind == STEP_WAIT_SCREEN ? "screen" : "text", wanted(p), front_screen_name(front_screen_current()));
    fflush(stderr);
    exit(GAVE_UP_EXIT);
}

// A wait is looked at once a script frame, since a text is looked for
// through every window.
void await(step& p, int32_t f)
{
    const uint32_t now = win32_keys_wall_clock();
    if (shows(p, p.kind)) {
        p.state = STEP_DONE;
        k.part_start[++k.met] = f;
        if (settings_bool("debug.keys_log", 0))
            fprintf(stderr, "kx5 host: wait for %s %s met at frame %d\n",
                    p.kind == STEP_WAIT_SCREEN ? "screen" : "text", wanted(p), f);
    } else if (int64_t(uint32_t(now - p.started_ms)) * SCRIPT_FPS >= int64_t(p.hold) * 1000) {
        give_up(p, f);
    }
}

void schedule(int32_t f)
{
    const bool look = f >= k.checked;
    if (look)
        k.checked = f + 1;
    for (int i = 0; i < k.nstep && k.steps[i].part <= k.met; i++) {
        step& p = k.steps[i];
        bool fresh = false;
        if (p.state == STEP_PENDING && int64_t(k.part_start[p.part]) + p.frame <= f) {
            p.state = STEP_ACTIVE;
            p.started = f;
            p.started_ms = win32_keys_wall_clock();
            fresh = true;
            if (!is_wait(p))
                act(p, true);
        }
        if (p.state != STEP_ACTIVE)
            continue;
        if (is_wait(p)) {
            if (look || fresh)
                await(p, f);
        } else if (p.until ? look && f > p.started && shows(p, p.until) // down a frame at least, seen pressed
                           : int64_t(f) >= int64_t(p.started) + p.hold) {
            p.state = STEP_DONE;
            act(p, false);
        }
    }
}

void shot(int32_t f)
{
    if (k.shot_every < 1 || f / k.shot_every == k.last_shot / k.shot_every)
        return;
    k.last_shot = f;
    save_shot(f - f % k.shot_every);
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
    if (k.nstep)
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
    win32_keys_wall_clock = clock_ms;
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
