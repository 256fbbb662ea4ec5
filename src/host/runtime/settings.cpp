/*
 * Answers settings by key: an environment variable comes first, then the settings file, then the
 * caller's fallback. The first lookup loads the file through ensure_loaded, writing one with the
 * defaults when none can be opened, and settings_parse appends its lines to a shared list that
 * settings_str searches from the end. Numbers and switches also pass through the range table,
 * which replaces unusable values and logs that once per key. The qol_ functions keep their answers
 * in caches, so a changed variable is not noticed until settings_reset clears them.
 */
#include "host/runtime/settings.h"

#include "host/os/os.h"
#include "host/os/os_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Mirrors display_aspect: 0 until display_load has run, and 0 after it when the picture stays 4:3.
double view_widescreen_aspect;

namespace {

// The order here is the order of the default file.
const setting_key keys[] = {
    {"display.fullscreen", "KX5_FULLSCREEN", SETTING_VALUE, "0",
     "1: full screen (the desktop's resolution, the picture scaled to fit)"},
    {"display.scale", "KX5_SCALE", SETTING_VALUE, "2",
     "window size as a whole multiple of the game's resolution (1, 2, 3, ...)"},
    {"display.window_width", "KX5_WINDOW_WIDTH", SETTING_VALUE, "0",
     "window size in pixels instead of the scale (0: use the scale)"},
    {"display.window_height", "KX5_WINDOW_HEIGHT", SETTING_VALUE, "0",
     "window height in pixels instead of the scale (0: use the scale)"},
    {"display.vsync", "KX5_VSYNC", SETTING_VALUE, "1", "1: present in step with the display's refresh"},
    {"display.widescreen", "KX5_WIDESCREEN", SETTING_VALUE, "0",
     "1: show more of the arena left and right on wide screens (0: 4:3 as the original)"},
    {"display.internal_scale", "KX5_INTERNAL_SCALE", SETTING_VALUE, "1",
     "the 3D view drawn at this multiple of the game's resolution (1: as the original)"},
    {"display.skip_movies", "KX5_SKIP_MOVIES", SETTING_VALUE, "0",
     "1: skip the movies (logo, intro, endings) (0: play them as the original)"},
    {"audio.sound", "KX5_NOSOUND", SETTING_INVERTED, "1", "0: no sound at all (no effects, no CD music)"},
    {"audio.master_volume", "KX5_VOLUME", SETTING_VALUE, "100",
     "0..100, applied on top of the game's own volume settings"},
    {"audio.effects_volume", "KX5_SFX_VOLUME", SETTING_VALUE, "100", "0..100, the sound effects"},
    {"audio.music_volume", "KX5_MUSIC_VOLUME", SETTING_VALUE, "100", "0..100, the CD music"},
    {"paths.data", "KX5_DATA", SETTING_VALUE, "",
     "the folder with the game's files (KX5.EXE, SINTAB.DAT, ...). Empty: data/ beside Pellvane, else data/ in "
     "this folder"},
    {"paths.cd_image", "KX5_CDIMAGE", SETTING_VALUE, "",
     "the disc image's .cue for the music (empty: the first .cue in the data folder, else its parent)"},
    {"paths.registry", "KX5_REGISTRY", SETTING_VALUE, "",
     "the file with the game's saved settings (empty: registry.txt in this folder)"},
    {"input.controller", "KX5_NOJOY", SETTING_INVERTED, "1",
     "1: game controllers work as joysticks, and the game uses a connected one without a visit to its input "
     "screen first\n; 0: no controllers"},
    {"net.port", "KX5_NET_PORT", SETTING_VALUE, "27420",
     "the UDP port network play listens on (the next free one when it is taken, up to 9 more);\n; LAN games "
     "are looked for on this port and the next 3"},
    {"net.join", "KX5_NET_JOIN", SETTING_VALUE, "",
     "a host to look for sessions at directly, host:port (a name or an address; empty: the local network only)"},
    {"net.lan", "KX5_NET_LAN", SETTING_VALUE, "1",
     "1: look for sessions on the local network (a broadcast while the join screen is open)"},
    {"net.announce", "KX5_NET_ANNOUNCE", SETTING_VALUE, "",
     "the announce server internet sessions are listed and introduced through, host:port (empty: none,\n; LAN "
     "and [net] join only)"},
    {"net.public", "KX5_NET_PUBLIC", SETTING_VALUE, "1",
     "1: a session this machine hosts is announced on that server (anyone can see and join it; a\n; password "
     "still applies); 0: not announced"},
    {"net.timeout", "KX5_NET_TIMEOUT", SETTING_VALUE, "10",
     "seconds without a word from another machine before it is dropped from the session"},
    {"net.session_name", "KX5_NET_SESSION_NAME", SETTING_VALUE, "",
     "the name of a game you host (empty: what you typed last in the game)"},
    {"player.name", "KX5_PLAYER_NAME", SETTING_VALUE, "",
     "your player name in network play (empty: what you typed last in the game)"},
    {"player.alias", "KX5_PLAYER_ALIAS", SETTING_VALUE, "",
     "your call sign in network play (empty: what you typed last in the game)"},
    {"gameplay.loop_music", "KX5_LOOP_MUSIC", SETTING_VALUE, "0",
     "1: a level's CD track starts again at once when it ends (the original's CD monitor restarts it after up "
     "to 3 seconds of silence)"},
    {"gameplay.fix_crashes", "KX5_FIX_CRASHES", SETTING_VALUE, "0",
     "1: guard the original's own crash / hang bugs (docs/QOL.md lists them); 0: as the original"},
    {"gameplay.unlock_hidden_cars", "KX5_UNLOCK_HIDDEN_CARS", SETTING_VALUE, "0",
     "1: the two hidden cars (Brindlewick and Gulvet) can be picked on the car select without their typed "
     "codes; 0: as the original, with the codes typed there"},
    {"gameplay.play_morrowgast", "KX5_PLAY_MORROWGAST", SETTING_VALUE, "0",
     "1: Morrowgast on his own car select slot after Gulvet, shrunk to a car's size; where he has no art or "
     "ending of his own he uses Brindlewick's (docs/QOL.md). Network machines must agree. 0: as the original, "
     "Morrowgast is only the boss"},
    {"gameplay.hidden_arenas", "KX5_HIDDEN_ARENAS", SETTING_VALUE, "0",
     "1: the network host screen's arena arrows also reach the hidden arenas (two hidden arenas and the "
     "rooftop of the Vorrhal 1 game) without the typed debug codes; 0: as the original, with the codes typed in "
     "a network session"},
    {"gameplay.net_drop_stale", "KX5_NET_DROP_STALE", SETTING_VALUE, "0",
     "1: network play drops another car's state packet that arrives after a newer one (0: as DirectPlay, late "
     "packets snap the car back)"},
    {"debug.keep_active", "KX5_KEEP_ACTIVE", SETTING_FLAG, "0",
     "1: the game never sees the window deactivate (the original pauses)"},
    {"debug.keys", "KX5_KEYS", SETTING_VALUE, "",
     "scripted key presses and clicks, comma separated: frame:KEY[:hold] (KEY as SDL names it, or RETURN, ESC,\n; "
     "UP, DOWN, LEFT, RIGHT, SPACE, TAB, SHIFT, CTRL, ALT) or frame:click/x/y[:hold];\n; "
     "frame:move/x/y moves the mouse to x, y of the game picture with no button down;\n; "
     "frame:shot takes a screenshot into shot_dir, named by its script frame;\n; "
     "frame:wait/screen/NAME[:timeout] or frame:wait/text/TEXT[:timeout] holds the later steps till it shows;\n; "
     "frame:KEY:until/screen/NAME or frame:KEY:until/text/TEXT holds the key down till it shows"},
    {"debug.keys_log", "KX5_KEYS_LOG", SETTING_FLAG, "0",
     "1: log every scripted key press and click, each screen and each wait met on stderr"},
    {"debug.frame_clock", "KX5_FRAME_CLOCK", SETTING_FLAG, "0",
     "1: the game's clocks follow the presented frames (1/60 s each), not real time, so that two runs with the "
     "same keys play the same"},
    {"debug.frame_log", "KX5_FRAME_LOG", SETTING_VALUE, "",
     "a file that gets one line per presented frame: its number, the picture's hash, the game's random state and "
     "the cars' poses"},
    {"debug.net_lockstep", "KX5_NET_LOCKSTEP", SETTING_VALUE, "",
     "the other program's host:port (its net.port): both programs pace their network by frames, so that with "
     "frame_clock on what each game sees of the other is the same in every run; this program binds exactly "
     "net.port and talks to nothing else (set net.lan 0, the member net.join to the host)"},
    {"debug.shot_every", "KX5_SHOT_EVERY", SETTING_VALUE, "0", "a screenshot every n frames into shot_dir"},
    {"debug.shot_dir", "KX5_SHOT_DIR", SETTING_VALUE, "shots", "the folder of the shot_every screenshots"},
    {"debug.shot", "KX5_SHOT", SETTING_VALUE, "", "one screenshot into this file at shot_frame"},
    {"debug.shot_frame", "KX5_SHOT_FRAME", SETTING_VALUE, "100", "the frame of the one screenshot"},
    {"debug.pixel", "KX5_PIXEL", SETTING_VALUE, "565", "the 16 bit pixel format the DirectDraw host offers (565 or 555)"},
    {"debug.bpp", "KX5_BPP", SETTING_VALUE, "16", "the desktop depth GetDeviceCaps answers"},
    {"debug.vblank", "KX5_VBLANK", SETTING_VALUE, "1", "0: WaitForVerticalBlank does not wait"},
    {"debug.cd_letter", "KX5_CD", SETTING_VALUE, "D", "the CD drive letter the game sees"},
    {"debug.cmdline", "KX5_CMDLINE", SETTING_VALUE, "", "arguments after KX5.EXE on the game's command line"},
    {"debug.msgbox", "KX5_MSGBOX", SETTING_VALUE, "", "every MessageBox answers this button id"},
    {"debug.debug", "KX5_DEBUG", SETTING_VALUE, "0",
     "1: the game's debug prints on stderr, and the host's notes that are no news to a player (a device the game\n; "
     "asks for in vain, the controllers found)"},
    {"debug.dx_log", "KX5_DX_LOG", SETTING_VALUE, "0",
     "1: every DirectX emulation message on stderr each time (0: each one once)"},
    {"debug.cd_log", "KX5_CD_LOG", SETTING_VALUE, "0",
     "1: the CD music's log (disc image, MCI commands, plays, volume) on stderr"},
    {"debug.net_log", "KX5_NET_LOG", SETTING_VALUE, "0",
     "1: the network provider's log (sessions, peers, players, refused packets) on stderr"},
    {"debug.mixer_log", "KX5_MIXER_LOG", SETTING_VALUE, "0",
     "1: the game's mixer volume changes and the mixer controls it asks for in vain, on stderr"},
    {"debug.trace_files", "KX5_TRACE_FILES", SETTING_FLAG, "0",
     "1: every file the game opens, with the host path and the result, on stderr"},
    {"debug.pad", "KX5_PAD", SETTING_VALUE, "",
     "the virtual pad's script, comma separated: read:control[=value][:hold], counted in reads of the pad\n; "
     "(controls a b x y back guide start ls rs lb rb up down left right lx ly rx ry lt rt;\n; "
     "value 32767 when left out; hold 0 or left out: for good; read:unplug pulls the pad out)"},
    {"debug.pad_log", "KX5_PAD_LOG", SETTING_FLAG, "0", "1: log every step of the virtual pad's script on stderr"},
    {"debug.virtual_pad", "KX5_VIRTUAL_PAD", SETTING_VALUE, "0", "1: attach a scripted virtual controller"},
};

// What an integer or switch key can take, and what a value outside that
// becomes: the caller's fallback, the nearer end, or on (any number but 0 is
// on for a switch).
enum class outside { fallback, nearest, on };

// Both ends belong to the range. The replacement named by becomes applies to numbers only; text
// that holds no number gives the caller's fallback whatever stands here.
struct key_range {
    const char* key;
    int lo, hi;
    outside becomes;
};

// A key without a row here takes any number unchecked. The rows from INT_MIN to INT_MAX refuse no
// number, but they still get text without a number reported.
const key_range ranges[] = {
    {"display.fullscreen", 0, 1, outside::on},
    {"display.scale", 1, INT_MAX, outside::fallback},
    {"display.window_width", 0, INT_MAX, outside::fallback},
    {"display.window_height", 0, INT_MAX, outside::fallback},
    {"display.vsync", 0, 1, outside::on},
    {"display.internal_scale", 1, 4, outside::nearest},
    {"display.skip_movies", 0, 1, outside::on},
    {"audio.sound", 0, 1, outside::on},
    {"audio.master_volume", 0, 100, outside::nearest},
    {"audio.effects_volume", 0, 100, outside::nearest},
    {"audio.music_volume", 0, 100, outside::nearest},
    {"input.controller", 0, 1, outside::on},
    {"net.port", 1, 65535, outside::fallback},
    {"net.lan", 0, 1, outside::on},
    {"net.public", 0, 1, outside::on},
    // Below 2 seconds the link time-out is 2 seconds; a day keeps it in milliseconds within an int.
    {"net.timeout", 2, 86400, outside::nearest},
    {"gameplay.loop_music", 0, 1, outside::on},
    {"gameplay.fix_crashes", 0, 1, outside::on},
    {"gameplay.unlock_hidden_cars", 0, 1, outside::on},
    {"gameplay.play_morrowgast", 0, 1, outside::on},
    {"gameplay.hidden_arenas", 0, 1, outside::on},
    {"gameplay.net_drop_stale", 0, 1, outside::on},
    {"debug.keep_active", 0, 1, outside::on},
    {"debug.keys_log", 0, 1, outside::on},
    {"debug.frame_clock", 0, 1, outside::on},
    {"debug.shot_every", 0, INT_MAX, outside::fallback},
    {"debug.shot_frame", INT_MIN, INT_MAX, outside::fallback},
    {"debug.pixel", INT_MIN, INT_MAX, outside::fallback},
    {"debug.bpp", INT_MIN, INT_MAX, outside::fallback},
    {"debug.vblank", 0, 1, outside::on},
    {"debug.debug", 0, 1, outside::on},
    {"debug.dx_log", 0, 1, outside::on},
    {"debug.cd_log", 0, 1, outside::on},
    {"debug.net_log", 0, 1, outside::on},
    {"debug.mixer_log", 0, 1, outside::on},
    {"debug.trace_files", 0, 1, outside::on},
    {"debug.pad_log", 0, 1, outside::on},
    {"debug.virtual_pad", 0, 1, outside::on},
};

// The name must equal the part of the keys before the dot, or write_defaults finds no keys for the
// section.
struct setting_section {
    const char* name;
    const char* description;
};

// Sections are written in this order. A key whose section has no row here would be missing from
// the default file, though it could still be read.
const setting_section sections[] = {
    {"display", "The window"},
    {"audio", "Sound"},
    {"paths", "Where things are"},
    {"input", "Controllers"},
    {"net", "Network play (Multi Player)"},
    {"player", "Your names in network play"},
    {"gameplay", "Changes to the original game, each off by default"},
    {"debug", "Tests and diagnosis (remove the ; to use one)"},
};

const char default_header[] = "; Pellvane settings. Written with the defaults on the first run; edit freely.\n"
                              "; Environment variables (KX5_SCALE=3, ...) override what is here.\n"
                              "; With every value as written here Pellvane plays like the 1997 PC game.\n";

// The key is the full lower-case "section.name". The value is trimmed and may be empty, which
// settings_str treats as not set.
struct entry {
    std::string key;
    std::string value;
};

// The character limits leave out the terminating null. A line longer than 2047 characters reaches
// settings_parse in pieces, each handled as a line of its own.
constexpr int LINE_MAX_CHARS = 2047;
constexpr int SECTION_MAX_CHARS = 63;
constexpr int KEY_MAX_CHARS = 199;
constexpr int ENV_NAME_MAX_CHARS = 95;
constexpr int FIXED_NAMES = 32;
// A hair above 4:3, so that 4:3 itself, with its rounding, does not count as wide.
constexpr double WIDE_MIN = 4.0 / 3.0 + 0.000001;
// Wider pictures are held to this: 32:9 is about 3.56 and becomes 2.5.
constexpr double WIDE_MAX = 2.5;

// A deque, so the texts handed out stay where they are while entries are added.
// It lives for the program's life, never destroyed: threads that read settings
// (the network engine's) may still run while the process exits.
std::deque<entry>& entries = *new std::deque<entry>;
// Held for the first load and for a reset. Readers that already see loaded as true go on without
// it.
std::mutex load_lock;
std::atomic<bool> loaded;
char dir_path[1024];
char file_path[1100];

// Guards registry_formed and registry_path, and is held while the path is worked out.
std::mutex registry_lock;
bool registry_formed;
char registry_path[1200];

// In these caches -1 means not read yet; the values kept are 0 or above, so a negative number
// can't be mistaken for one.
int cached_controller = -1;
int cached_fix_crashes = -1;
int cached_hidden_arenas = -1;
int cached_unlock_hidden_cars = -1;
int cached_play_morrowgast = -1;
int cached_loop_music = -1;
int cached_effects = -1;
int cached_music = -1;

// Set once display_load has filled the two values below; until then they hold the 4:3, unscaled
// picture.
bool display_loaded;
double display_aspect;
int display_scale = 1;

// Guards the list of keys whose unusable value has already been logged.
std::mutex unusable_lock;
std::vector<std::string> unusable_keys;

std::mutex fixed_lock;
std::string fixed_names[FIXED_NAMES];
int fixed_count;

// Each hook may be null, and settings_reset leaves them as they are.
settings_count_fn joy_count_hook;
settings_gain_fn effects_gain_hook, music_gain_hook;

// Callers end the format with a newline themselves; only the program's name is put in front.
__attribute__((format(printf, 1, 2))) void settings_log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    os_stream_lock(stderr); // one whole line, whichever thread logs
    fputs("pellvane: ", stderr);
    vfprintf(stderr, format, args);
    os_stream_unlock(stderr);
    va_end(args);
}

bool set_and_not_empty(const char* text)
{
    return text && *text;
}

// Compares without regard to case. Null means an unknown key, which is no error: settings_str then
// derives a variable name from the key itself.
const setting_key* find_key(const char* key)
{
    for (const setting_key& k : keys)
        if (os_strcasecmp(k.key, key) == 0)
            return &k;
    return nullptr;
}

// Leading and trailing white space, then one pair of matching quotes.
char* trim(char* s)
{
    while (isspace(static_cast<unsigned char>(*s)))
        s++;
    // The end is cut in place, so the text must be writable, and the result points into the
    // caller's buffer.
    size_t n = strlen(s);
    while (n > 0 && isspace(static_cast<unsigned char>(s[n - 1])))
        s[--n] = 0;
    // At least two characters, so that a lone quote is not taken for its own partner. White space
    // inside the quotes stays, which lets a value begin or end with a space.
    if (n >= 2 && (s[0] == '"' || s[0] == '\'') && s[n - 1] == s[0]) {
        s[n - 1] = 0;
        s++;
    }
    return s;
}

// Copies at most max characters of text into out (which holds max + 1).
void copy_cut(char* out, size_t max, const char* text)
{
    size_t n = std::min(strlen(text), max);
    memcpy(out, text, n);
    out[n] = 0;
}

// Knows the words only; digits are left to the callers.
bool says_yes(const char* text)
{
    return os_strcasecmp(text, "on") == 0 || os_strcasecmp(text, "yes") == 0 || os_strcasecmp(text, "true") == 0;
}

bool says_no(const char* text)
{
    return os_strcasecmp(text, "off") == 0 || os_strcasecmp(text, "no") == 0 || os_strcasecmp(text, "false") == 0;
}

// The variable of a known key, as the setting's text; null when it does not count.
const char* env_text(const setting_key& k)
{
    const char* v = getenv(k.env);
    if (!v)
        return nullptr;
    switch (k.kind) {
    // Being set is enough here, even to an empty text or to "no"; only exactly "0" turns the flag
    // off.
    case SETTING_FLAG:
        return strcmp(v, "0") == 0 ? "0" : "1";
    // The variable says the opposite of the setting: KX5_NOSOUND=1 gives "0" for audio.sound and
    // KX5_NOSOUND=0 gives "1". Only the first character is tested for the digit, so "10" counts as
    // 1 too.
    case SETTING_INVERTED:
        if (!*v)
            return nullptr;
        return v[0] == '1' || says_yes(v) ? "0" : "1";
    case SETTING_VALUE:
        break;
    }
    // An empty variable counts as unset, so the file's value is used.
    return *v ? v : nullptr;
}

// Makes every folder on the way to path, then path itself; failures are left
// for the file's own open to report.
void make_folders(const char* path)
{
    char prefix[sizeof dir_path];
    copy_cut(prefix, sizeof prefix - 1, path);
    // Starts at 1 so that the slash of an absolute path does not leave an empty prefix. For
    // "/home/u/.config" the calls are /home, /home/u and, after the loop, the whole path.
    for (size_t i = 1; prefix[i]; i++) {
        if (prefix[i] != '/')
            continue;
        prefix[i] = 0;
        os_mkdir(prefix);
        prefix[i] = '/';
    }
    os_mkdir(prefix);
}

// The first of APPDATA, XDG_CONFIG_HOME and HOME that is not empty decides, with the current
// folder as the last resort. The folder is made even when KX5_SETTINGS names a file elsewhere,
// since the registry file goes here by default.
void form_dir()
{
    const char* appdata = getenv("APPDATA");
    const char* xdg = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    if (set_and_not_empty(appdata))
        snprintf(dir_path, sizeof dir_path, "%s/Pellvane", appdata);
    else if (set_and_not_empty(xdg))
        snprintf(dir_path, sizeof dir_path, "%s/Pellvane", xdg);
    else
        snprintf(dir_path, sizeof dir_path, "%s/.config/Pellvane", set_and_not_empty(home) ? home : ".");
    make_folders(dir_path);
}

// Each key's own variable, since not every name is KX5_ and the key's name.
void env_comment(FILE* f, const setting_key& k)
{
    switch (k.kind) {
    case SETTING_VALUE:
        fprintf(f, "; environment variable: %s\n", k.env);
        break;
    case SETTING_INVERTED:
        fprintf(f, "; environment variable: %s, the opposite (%s=1 means 0 here)\n", k.env, k.env);
        break;
    case SETTING_FLAG:
        fprintf(f, "; environment variable: %s (set means 1, %s=0 means 0)\n", k.env, k.env);
        break;
    }
}

void write_defaults(const char* path)
{
    // Exclusive creation: a file that exists but cannot be read is never overwritten.
    FILE* f = fopen(path, "wx");
    if (!f) {
        settings_log("cannot write %s: %s\n", path, strerror(errno));
        return;
    }
    fputs(default_header, f);
    for (const setting_section& s : sections) {
        fprintf(f, "\n; %s\n[%s]\n", s.description, s.name);
        size_t len = strlen(s.name);
        bool commented = strcmp(s.name, "debug") == 0;
        for (const setting_key& k : keys) {
            // The dot must follow the section's name directly; otherwise a section "net" would
            // also take the keys of one called "network".
            if (strncmp(k.key, s.name, len) != 0 || k.key[len] != '.')
                continue;
            // A help text that runs over several lines carries its own "\n; ", so that each line
            // of it stays a comment in the file.
            if (k.help)
                fprintf(f, "; %s\n", k.help);
            env_comment(f, k);
            // Debug keys are written behind a semicolon, as in "; shot_dir = shots", and have no
            // effect until it is removed. An empty default leaves nothing after the equals sign,
            // which reads back as not set.
            fprintf(f, "%s%s =%s%s\n", commented ? "; " : "", k.key + len + 1, *k.def ? " " : "", k.def);
        }
    }
    // ferror tells of writes that failed before, and fclose of those that fail when the buffer is
    // flushed. errno is saved in between because fclose may change it.
    int failed = ferror(f);
    int err = errno;
    if (fclose(f) != 0 && !failed) {
        failed = 1;
        err = errno;
    }
    if (failed)
        settings_log("cannot write %s: %s\n", path, strerror(err));
    else
        settings_log("wrote the default settings to %s\n", path);
}

// Runs with load_lock held, so nothing called from here may use settings_str or another function
// that reaches ensure_loaded: the mutex is not recursive.
void load()
{
    form_dir();
    // Read straight from the environment, because the file's own place can't come from the file.
    const char* named = getenv("KX5_SETTINGS");
    if (set_and_not_empty(named))
        snprintf(file_path, sizeof file_path, "%s", named);
    else
        snprintf(file_path, sizeof file_path, "%s/pellvane.ini", dir_path);
    FILE* f = fopen(file_path, "r");
    // The new file is opened and parsed like an existing one, so a first run takes the same path
    // as later ones.
    if (!f) {
        write_defaults(file_path);
        f = fopen(file_path, "r");
    }
    // Without a file the entries stay empty, and ensure_loaded still marks the load as done;
    // lookups then rest on the environment and the callers' fallbacks.
    if (!f)
        return;
    settings_parse(f, file_path);
    fclose(f);
}

void ensure_loaded()
{
    // Pairs with the release store below: a thread that sees true also sees the finished entries
    // and paths, without taking the lock.
    if (loaded.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> hold(load_lock);
    // Another thread may have done the load while this one waited for the lock; a second load
    // would append every entry again.
    if (loaded.load(std::memory_order_relaxed))
        return;
    load();
    // Must come after load, or other threads could read the list while it is still growing.
    loaded.store(true, std::memory_order_release);
}

// The fallback when the text holds no number.
int read_number(const char* text, int fallback, bool* is_number = nullptr)
{
    if (is_number)
        *is_number = true;
    if (says_yes(text))
        return 1;
    if (says_no(text))
        return 0;
    char* end = nullptr;
    // Base 0 takes the C prefixes, so "0x10" is 16 and "010" is 8. Text after the number is
    // ignored: "60 fps" gives 60.
    long v = strtol(text, &end, 0);
    if (end == text) {
        if (is_number)
            *is_number = false;
        return fallback;
    }
    // Where long is wider than int, a plain cast could turn 4294967297 into 1; clamping gives
    // INT_MAX, which the range check can then judge.
    return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// Null means that the key has no range and usable_number takes its value as it is.
const key_range* find_range(const char* key)
{
    for (const key_range& r : ranges)
        if (os_strcasecmp(r.key, key) == 0)
            return &r;
    return nullptr;
}

// Words the range for the log: net.port gives "a whole number from 1 to 65535", display.scale "a
// whole number from 1 up".
std::string range_text(const key_range& r)
{
    if (r.becomes == outside::on)
        return "0 or 1";
    if (r.lo == INT_MIN && r.hi == INT_MAX)
        return "a whole number";
    if (r.hi == INT_MAX)
        return "a whole number from " + std::to_string(r.lo) + " up";
    return "a whole number from " + std::to_string(r.lo) + " to " + std::to_string(r.hi);
}

// Once per key: the value is read again and again, by every frame or query.
void report_unusable(const key_range& r, const char* text, int used)
{
    std::lock_guard<std::mutex> hold(unusable_lock);
    for (const std::string& k : unusable_keys)
        if (os_strcasecmp(k.c_str(), r.key) == 0)
            return;
    // The table's spelling of the key is stored, so asking in another case does not log the value
    // twice.
    unusable_keys.push_back(r.key);
    const setting_key* k = find_key(r.key);
    // The environment wins over the file in settings_str, so when the variable counts, it is where
    // the refused text came from, and the message names it.
    std::string from = k && env_text(*k) ? std::string(" (from ") + k->env + ")" : "";
    settings_log("%s = \"%s\"%s cannot be used (%s); %d is used instead\n", r.key, text, from.c_str(),
                 range_text(r).c_str(), used);
}

// The text's number when the key can take it; else what is used instead, said once.
int usable_number(const char* key, const char* text, int fallback)
{
    bool is_number = false;
    const int v = read_number(text, fallback, &is_number);
    const key_range* r = find_range(key);
    // A value in range is returned as read, and so is anything for a key without a range,
    // including the fallback when the text holds no number.
    if (!r || (is_number && v >= r->lo && v <= r->hi))
        return v;
    // The kinds side by side: display.internal_scale 9 becomes 4, display.fullscreen 2 becomes 1,
    // and net.port 70000 becomes the caller's fallback.
    int used = fallback;
    if (is_number && r->becomes == outside::nearest)
        used = std::clamp(v, r->lo, r->hi);
    else if (is_number && r->becomes == outside::on)
        used = 1;
    report_unusable(*r, text, used);
    return used;
}

// settings_bool returns 0 or 1, so one call fills the cache and later calls skip the lookup until
// settings_reset puts -1 back.
int cached_bool(int& cache, const char* key)
{
    if (cache < 0)
        cache = settings_bool(key, 0);
    return cache;
}

// "21:9" is a ratio; a single number whose integer part is 1 means 16:9;
// another number above 4:3 is the aspect itself.
double widescreen_aspect(const char* text)
{
    double a = 0, b = 0;
    // Both numbers must be there for a ratio. "21:9" gives about 2.333, "32:9" is held to 2.5, and
    // "4:3" gives 0, which means not wide.
    if (sscanf(text, "%lf:%lf", &a, &b) == 2) {
        double ratio = a / b;
        return a > 0 && b > 0 && ratio > WIDE_MIN ? std::min(ratio, WIDE_MAX) : 0;
    }
    // Only the integer part counts, so "1", "1.5" and "1.78" all give 16:9, about 1.778.
    if (strtol(text, nullptr, 10) == 1)
        return 16.0 / 9.0;
    // Text without a number gives 0 here and leaves widescreen off; "2.35" is kept as it is.
    double v = atof(text);
    return v > 1 && v > WIDE_MIN ? std::min(v, WIDE_MAX) : 0;
}

// Each function that answers from the display values calls this first. The settings are read once,
// so a later change shows only after settings_reset.
void display_load()
{
    if (display_loaded)
        return;
    display_aspect = widescreen_aspect(settings_str("display.widescreen", "0"));
    display_scale = std::clamp(settings_int("display.internal_scale", 1), 1, 4);
    view_widescreen_aspect = display_aspect;
    // Logs only when the picture differs from the original's; the plain 4:3 view at scale 1 says
    // nothing.
    if (display_aspect > 0)
        settings_log("display: widescreen %s (%.3f), internal scale %d\n", "on", display_aspect, display_scale);
    else if (display_scale >= 2)
        settings_log("display: widescreen %s (%.3f), internal scale %d\n", "off", 4.0 / 3.0, display_scale);
    display_loaded = true;
}

int volume_base(const char* own)
{
    unsigned master = unsigned(std::clamp(settings_int("audio.master_volume", 100), 0, 100));
    unsigned volume = unsigned(std::clamp(settings_int(own, 100), 0, 100));
    // Two percentages become one gain in which 256 is full volume: 100 and 100 give 256, 50 and 50
    // give 64, and 80 and 70 give 143 after rounding down. The largest product, 2560000, fits
    // easily.
    return int(master * volume * 256u / 10000u);
}

// Brings the older host's registry file over to a new path, when there is one.
void copy_old_registry(const char* to)
{
    char from[1200];
    const char* xdg = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    if (set_and_not_empty(xdg))
        snprintf(from, sizeof from, "%s/openkx5/registry.txt", xdg);
    else
        snprintf(from, sizeof from, "%s/.config/openkx5/registry.txt", set_and_not_empty(home) ? home : ".");
    // No older file is the usual case on a new machine, so it is passed over without a message.
    FILE* in = fopen(from, "rb");
    if (!in)
        return;
    // Exclusive creation leaves an existing file alone. It also means that out is set only when
    // this call made the file, so the removal after a failure can't delete one that was there
    // before.
    FILE* out = fopen(to, "wbx");
    bool failed = !out;
    char buf[4096];
    size_t n;
    while (!failed && (n = fread(buf, 1, sizeof buf, in)) > 0)
        failed = fwrite(buf, 1, n, out) != n;
    failed = failed || ferror(in);
    // Saved before the closing calls, which may change errno, so that the message gives the first
    // failure.
    int err = errno;
    if (out && fclose(out) != 0 && !failed) {
        failed = true;
        err = errno;
    }
    fclose(in);
    if (!failed) {
        settings_log("the game's saved settings copied from %s to %s\n", from, to);
        return;
    }
    // A half copy would pass for the whole file at the next start.
    if (out)
        remove(to);
    settings_log("cannot write %s: %s\n", to, strerror(err));
}

} // namespace

// Appends to entries and neither clears them nor takes a lock; load calls it with load_lock held.
// A null stream is ignored, and file serves only to name the source in messages.
void settings_parse(FILE* in, const char* file)
{
    if (!in)
        return;
    if (!file)
        file = "";
    char line[LINE_MAX_CHARS + 1];
    char section[SECTION_MAX_CHARS + 1] = "";
    int number = 0;
    while (fgets(line, sizeof line, in)) {
        number++;
        // White space only: a line that starts and ends with a quote is a
        // quoted key and a quoted value, not one quoted text.
        char* t = line;
        while (isspace(static_cast<unsigned char>(*t)))
            t++;
        size_t n = strlen(t);
        while (n > 0 && isspace(static_cast<unsigned char>(t[n - 1])))
            t[--n] = 0;
        // A comment must fill its own line: a semicolon after a value becomes part of the value.
        if (!*t || *t == ';' || *t == '#')
            continue;
        if (*t == '[') {
            // A missing bracket is forgiven: "[audio" opens the section audio just the same.
            char* close = strchr(t + 1, ']');
            if (close)
                *close = 0;
            copy_cut(section, SECTION_MAX_CHARS, trim(t + 1));
            continue;
        }
        // The first equals sign divides the line, so a value may contain more of them.
        char* eq = strchr(t, '=');
        if (!eq) {
            settings_log("%s:%d: not a setting: %s\n", file, number, t);
            continue;
        }
        *eq = 0;
        // Both sides are trimmed on their own, so "scale" = "3" under [display] becomes
        // display.scale with the value 3. A key above the first section header gets a name that
        // starts with a dot.
        std::string full = std::string(section) + "." + trim(t);
        if (full.size() > size_t(KEY_MAX_CHARS))
            full.resize(KEY_MAX_CHARS);
        for (char& c : full)
            c = char(tolower(static_cast<unsigned char>(c)));
        // An unknown key earns a message but stays in the list, where settings_str can still find
        // it by its name.
        if (!find_key(full.c_str()))
            settings_log("%s:%d: unknown setting %s (kept)\n", file, number, full.c_str());
        // Added at the end, so a repeated key overrides its earlier lines, as settings_str
        // searches backwards.
        entries.push_back({full, trim(eq + 1)});
    }
}

// Hands out the static table itself, in the order of the default file; the caller must not free
// it.
const setting_key* settings_keys(int* count)
{
    *count = int(sizeof keys / sizeof keys[0]);
    return keys;
}

// The next lookup loads everything afresh. Texts that settings_str returned from the file are
// destroyed here, so no caller may still hold one.
void settings_reset()
{
    // Taken together with deadlock avoidance, because settings_registry_file holds registry_lock
    // while its lookup may wait for load_lock.
    std::scoped_lock hold(load_lock, registry_lock, fixed_lock);
    entries.clear();
    loaded.store(false, std::memory_order_release);
    dir_path[0] = file_path[0] = registry_path[0] = 0;
    registry_formed = false;
    cached_controller = cached_fix_crashes = cached_hidden_arenas = cached_unlock_hidden_cars = -1;
    cached_play_morrowgast = cached_loop_music = cached_effects = cached_music = -1;
    display_loaded = false;
    display_aspect = 0;
    display_scale = 1;
    view_widescreen_aspect = 0;
    for (std::string& name : fixed_names)
        name.clear();
    fixed_count = 0;
    // Can be taken while the others are held: report_unusable, which also locks it, takes none of
    // those three.
    std::lock_guard<std::mutex> hold_unusable(unusable_lock);
    unusable_keys.clear();
}

// The result belongs to the environment, the entry list or the caller, and must not be freed. The
// table's own default is not consulted, so without a value the caller gets exactly the fallback it
// passed.
const char* settings_str(const char* key, const char* fallback)
{
    ensure_loaded();
    if (!key)
        return fallback;
    if (const setting_key* k = find_key(key)) {
        if (const char* v = env_text(*k))
            return v;
    } else {
        // An unknown key still gets a variable, formed from the part after its last dot:
        // "video.gamma_level" is looked up as KX5_GAMMA_LEVEL. Overlong names are cut to fit the
        // buffer.
        const char* dot = strrchr(key, '.');
        char name[ENV_NAME_MAX_CHARS + 1] = "KX5_";
        copy_cut(name + 4, ENV_NAME_MAX_CHARS - 4, dot ? dot + 1 : key);
        for (char* c = name + 4; *c; c++)
            *c = char(toupper(static_cast<unsigned char>(*c)));
        const char* v = getenv(name);
        if (set_and_not_empty(v))
            return v;
    }
    // From the end, so the last line for a key wins. An empty last line ends the search with the
    // fallback, even when an earlier one had a value.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (os_strcasecmp(it->key.c_str(), key) == 0)
            return it->value.empty() ? fallback : it->value.c_str();
    return fallback;
}

int settings_int(const char* key, int fallback)
{
    // The null fallback tells a missing setting from one with text, so that only real text is
    // checked and reported.
    const char* text = settings_str(key, nullptr);
    if (!text)
        return fallback;
    return usable_number(key, text, fallback);
}

int settings_bool(const char* key, int fallback)
{
    // Brought down to 0 or 1 first, so the result is 0 or 1 whichever way it is reached.
    int fb = fallback != 0;
    const char* text = settings_str(key, nullptr);
    if (!text)
        return fb;
    return usable_number(key, text, fb) != 0;
}

const char* settings_dir()
{
    ensure_loaded();
    return dir_path;
}

// The path is there even when the file could neither be opened nor written.
const char* settings_file()
{
    ensure_loaded();
    return file_path;
}

const char* settings_registry_file()
{
    std::lock_guard<std::mutex> hold(registry_lock);
    if (registry_formed)
        return registry_path;
    // Looks up a setting with registry_lock held, so load_lock is taken second here; code under
    // load_lock must not call this function.
    const char* named = settings_str("paths.registry", nullptr);
    if (named)
        snprintf(registry_path, sizeof registry_path, "%s", named);
    else
        snprintf(registry_path, sizeof registry_path, "%s/registry.txt", settings_dir());
    // Only a missing file is filled from the older host's copy, and this holds for a path named in
    // the settings too.
    if (!os_exists(registry_path))
        copy_old_registry(registry_path);
    registry_formed = true;
    return registry_path;
}

int qol_controller_default()
{
    // The hook is asked only when the setting is on, and its answer is kept. A first call before
    // settings_set_joy_count therefore caches 0, and a controller connected later does not change
    // it.
    if (cached_controller < 0)
        cached_controller = settings_bool("input.controller", 1) && joy_count_hook && joy_count_hook() > 0;
    return cached_controller;
}

int qol_fix_crashes()
{
    return cached_bool(cached_fix_crashes, "gameplay.fix_crashes");
}

// Logs each name the first time it comes in, so a guard that acts again and again does not flood
// the log.
void qol_fixed(const char* name)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> hold(fixed_lock);
    for (int i = 0; i < fixed_count; i++)
        if (fixed_names[i] == name)
            return;
    settings_log("fix_crashes: %s\n", name);
    // When all 32 slots are taken, a new name is still logged but no longer remembered.
    if (fixed_count < FIXED_NAMES)
        fixed_names[fixed_count++] = name;
}

double qol_display_aspect()
{
    display_load();
    return display_aspect;
}

int qol_display_scale()
{
    display_load();
    return display_scale;
}

// True when either the width or the scale differs from the original picture.
int qol_display_active()
{
    display_load();
    return display_aspect > 0 || display_scale > 1;
}

int qol_display_wide_width(int width, int height)
{
    display_load();
    // Only a picture of exactly 4:3 is widened; others keep their width. The products are 64-bit
    // so that large sizes can't overflow.
    if (display_aspect <= 0 || width <= 0 || height <= 0 || 3 * int64_t(width) != 4 * int64_t(height))
        return width;
    // Half the width is rounded and then doubled, so the result is even: 640x480 at 16:9 gives
    // 426.67, then 427, then 854.
    return int(2 * lround(height * display_aspect * 0.5));
}

int qol_hidden_arenas()
{
    return cached_bool(cached_hidden_arenas, "gameplay.hidden_arenas");
}

int qol_unlock_hidden_cars()
{
    return cached_bool(cached_unlock_hidden_cars, "gameplay.unlock_hidden_cars");
}

int qol_play_morrowgast()
{
    return cached_bool(cached_play_morrowgast, "gameplay.play_morrowgast");
}

int qol_loop_music()
{
    return cached_bool(cached_loop_music, "gameplay.loop_music");
}

// The volume from the settings is cached, but the mixer is asked on each call, so its changes
// count at once. Without a hook it counts as 256, which leaves the volume as it is; 128 from each
// side gives 64.
int qol_effects_gain()
{
    if (cached_effects < 0)
        cached_effects = volume_base("audio.effects_volume");
    int mixer = effects_gain_hook ? effects_gain_hook() : 256;
    return cached_effects * mixer / 256;
}

int qol_music_gain()
{
    if (cached_music < 0)
        cached_music = volume_base("audio.music_volume");
    int mixer = music_gain_hook ? music_gain_hook() : 256;
    return cached_music * mixer / 256;
}

// Must run before the first qol_controller_default, because setting the hook does not clear the
// cached answer.
void settings_set_joy_count(settings_count_fn fn)
{
    joy_count_hook = fn;
}

// Can be called at any time, since the gains are asked for on each query; a null hook means full
// mixer volume.
void settings_set_mixer_gains(settings_gain_fn effects, settings_gain_fn music)
{
    effects_gain_hook = effects;
    music_gain_hook = music;
}
