/*
 * Emulates the Windows registry calls a guest program imports, holding keys and values in memory
 * and mirroring them to a text file. An entry point takes reg_lock and the guest calls that need
 * the contents run load(), which reads the file once and then adds defaults and settings
 * overrides. An open key is a handle owning a heap string with the full path, and values are found
 * by that path and their name, ignoring case. Creating a key or setting a value rewrites the whole
 * file through save().
 */
#include "host/win32/advapi32/win32_registry.h"

#include "host/os/os_file.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_file.h"
#include "host/win32/kernel32/win32_handles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Longest file name and key path kept; longer ones are cut, not refused.
constexpr size_t PATH_MAX_CHARS = 1023;

// Full paths in the order they were added. key_add keeps them unique ignoring case, and the first
// spelling stays.
std::vector<std::string> keys;
std::vector<reg_value> vals;
// Set by the first load() and cleared only by reg_reset(). keep() also uses it to tell whether
// there is anything worth saving.
bool loaded;
std::string file;
// These three limit their messages to one per run, or until reg_reset().
bool save_failed_logged;
bool bad_hex_logged;
bool unsafe_logged;
// Held by every entry point: a signal's end saves the registry from another
// thread, never in the middle of a change.
std::mutex reg_lock;

bool same_text(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
    for (size_t i = 0; i < a.size(); i++)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

bool key_exists(const std::string& path)
{
    for (const std::string& k : keys)
        if (same_text(k, path))
            return true;
    return false;
}

void key_add(const std::string& path)
{
    if (!key_exists(path))
        keys.push_back(path);
}

// The pointer is into vals, so it is good only until something is added there. With equal entries
// the first one answers.
reg_value* find_value(const std::string& key, const std::string& name)
{
    for (reg_value& v : vals)
        if (same_text(v.key, key) && same_text(v.name, name))
            return &v;
    return nullptr;
}

// Returns 0 to 15, or -1 for a character that is no digit, in either case of letter.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(tolower((unsigned char)c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Two hexadecimal digits per byte; false when any pair does not parse.
bool parse_hex(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2)
        return false;
    // out is already resized and partly filled when a bad pair is found, so its content counts
    // only on true. Empty text is valid and gives empty data.
    out.resize(text.size() / 2);
    for (size_t i = 0; i < out.size(); i++) {
        int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

// Takes one line without its line end, at least one character long. A key is "K", path; a value is
// "V", path, name, decimal type, hex data, parted by tabs. "V\tHKLM\\A\tN\t4\t02000000" becomes a
// value N of type 4 with the bytes 2, 0, 0, 0.
void parse_line(const char* line, size_t len)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // Running to len inclusive closes the last field. Empty fields are kept, so a value without a
    // name or without data still has its five fields.
    for (size_t i = 0; i <= len; i++)
        if (i == len || line[i] == '\t') {
            fields.emplace_back(line + start, i - start);
            start = i + 1;
        }
    if (fields.size() < 2)
        return;
    if (line[0] == 'K') {
        key_add(fields[1]);
    } else if (line[0] == 'V' && fields.size() >= 5) {
        reg_value v{fields[1], fields[2], uint32_t(strtoull(fields[3].c_str(), nullptr, 10)), {}};
        // Data that is not whole hexadecimal bytes would give made-up bytes,
        // so the line counts as absent.
        if (!parse_hex(fields[4], v.data)) {
            if (!bad_hex_logged)
                fprintf(stderr, "kx5 host: registry: value %s\\%s has data that is not hexadecimal; skipped\n",
                        v.key.c_str(), v.name.c_str());
            bad_hex_logged = true;
            return;
        }
        // A value line brings its key into being, even when the file has no K line for it.
        key_add(v.key);
        vals.push_back(std::move(v));
    }
}

// Adds the value only where none exists, so what the file held wins. The number is stored low byte
// first: 2 becomes 2, 0, 0, 0.
void dword_default(const char* name, uint32_t value)
{
    if (find_value(REG_GAME_KEY, name))
        return;
    vals.push_back({REG_GAME_KEY, name, W32_REG_DWORD,
                    {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}});
}

// The opposite of dword_default: a setting that is present and not empty replaces the stored
// value, type included.
void setting_override(const char* setting, const char* name)
{
    const char* text = settings_str(setting, nullptr);
    if (!text || !text[0])
        return;
    // The added 1 takes in the terminating zero, which belongs to string data in the registry: a
    // three-letter name gives four bytes.
    std::vector<uint8_t> data(text, text + strlen(text) + 1);
    if (reg_value* v = find_value(REG_GAME_KEY, name)) {
        v->type = W32_REG_SZ;
        v->data = std::move(data);
    } else {
        vals.push_back({REG_GAME_KEY, name, W32_REG_SZ, std::move(data)});
    }
}

// Has to run after the file is parsed, since the defaults look for existing values and the
// overrides must have the last word.
void seed_defaults()
{
    for (const char* k : {"HKLM", "HKLM\\Software", "HKLM\\Software\\Quistmoor", "HKLM\\Software\\Quistmoor\\Vorrhal 2",
                          REG_GAME_KEY})
        key_add(k);
    dword_default("InputDeviceStatus", 1);
    dword_default("InputKeyboardStatus", 1);
    dword_default("InputJoystickStatus", 2);
    dword_default("InputMouseStatus", 2);
    setting_override("player.name", "NetPlayerName");
    setting_override("player.alias", "NetPlayerCallsign");
    setting_override("net.session_name", "NetSessionName");
}

void parse_text(const char* text, size_t len)
{
    size_t start = 0;
    while (start < len) {
        const char* line = text + start;
        const char* nl = static_cast<const char*>(memchr(line, '\n', len - start));
        size_t line_len = nl ? size_t(nl - line) : len - start;
        // Steps past the newline too. For a last line without one this lands beyond len and ends
        // the loop.
        start += line_len + 1;
        // A line ends at its first '\r' or '\n' (and at a stray 0 byte).
        size_t cut = 0;
        while (cut < line_len && line[cut] != '\r' && line[cut] != 0)
            cut++;
        // Blank lines stop here, because parse_line looks at the first character unchecked.
        if (cut > 0)
            parse_line(line, cut);
    }
}

// The caller holds reg_lock. A missing or unreadable file is no error: the registry then starts
// from the defaults alone.
void load()
{
    if (loaded)
        return;
    // Set before reading, so a file that cannot be opened is tried once and not on every call.
    loaded = true;
    if (file.empty()) {
        const char* f = settings_registry_file();
        file.assign(f ? f : "");
        if (file.size() > PATH_MAX_CHARS)
            file.resize(PATH_MAX_CHARS);
    }
    if (FILE* in = file.empty() ? nullptr : fopen(file.c_str(), "rb")) {
        std::string text;
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, in)) > 0)
            text.append(buf, got);
        fclose(in);
        parse_text(text.data(), text.size());
    }
    seed_defaults();
}

// A tab or line end inside a path or name would break the file's lines apart.
bool fits_file(const std::string& s)
{
    return s.find_first_of("\t\r\n") == std::string::npos;
}

// Reads errno, so it must be called before any other call can change it.
void save_failed(const char* what)
{
    if (!save_failed_logged)
        fprintf(stderr, "kx5 host: registry: cannot save %s (%s: %s); changes are kept for this run only\n",
                file.c_str(), what, strerror(errno));
    save_failed_logged = true;
}

// The whole file goes to a temporary file beside it, which then replaces the
// old one, so a crash or a full disk mid-write leaves the last good file.
void save()
{
    // Built before any file is opened. The caller already holds reg_lock.
    std::string text = reg_file_text();
    if (file.empty()) {
        // No system call has failed here, so errno is given a value for the message to show.
        errno = ENOENT;
        save_failed("open");
        return;
    }
    std::string tmp = file + ".tmp";
    int fd = os_open(tmp.c_str(), OS_WRITE | OS_CREATE | OS_TRUNCATE | OS_NO_FOLLOW);
    if (fd < 0) {
        save_failed("open");
        return;
    }
    size_t done = 0;
    // A write may take only part of the text, so the loop goes on from what was accepted.
    while (done < text.size()) {
        int64_t r = os_write(fd, text.data() + done, text.size() - done);
        if (r <= 0) {
            // A write of nothing sets no error, so it is reported as a full disk; without the
            // break the loop would never end.
            if (r == 0)
                errno = ENOSPC;
            break;
        }
        done += size_t(r);
    }
    bool ok = done == text.size();
    if (!ok)
        save_failed("write");
    else if (os_sync(fd) != 0) {
        // The sync comes before the rename, so that the final name does not come to point at data
        // not yet on disk.
        save_failed("sync");
        ok = false;
    }
    // The close runs whatever happened before, to free the descriptor, but its failure is reported
    // only when it is the first.
    if (os_close(fd) != 0 && ok) {
        save_failed("close");
        ok = false;
    }
    if (ok && rename(tmp.c_str(), file.c_str()) != 0) {
        save_failed("rename");
        ok = false;
    }
    // After a failure the old file is still in place, and only the partial temporary one goes.
    if (!ok)
        os_unlink(tmp.c_str());
}

// Predefined roots are fixed numbers rather than handles from the table. Null means that key is
// none of them.
const char* root_name(uint32_t key)
{
    switch (key) {
    case W32_HKEY_CLASSES_ROOT:
        return "HKCR";
    case W32_HKEY_CURRENT_USER:
        return "HKCU";
    case W32_HKEY_LOCAL_MACHINE:
        return "HKLM";
    case W32_HKEY_USERS:
        return "HKU";
    case W32_HKEY_CURRENT_CONFIG:
        return "HKCC";
    }
    return nullptr;
}

// The path of a root or an open key; false for any other value.
bool key_text(uint32_t key, std::string& out)
{
    if (const char* root = root_name(key)) {
        out = root;
        return true;
    }
    if (auto* path = static_cast<std::string*>(w32_handle_get(key, W32_REGKEY))) {
        out = *path;
        return true;
    }
    return false;
}

void strip_trailing(std::string& path)
{
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
}

// Shared by open and create. Returns a Win32 error code and writes the outputs only on success; a
// zero output address is skipped.
uint32_t open_key(uint32_t key, uint32_t subkey, uint32_t result_out, bool create, uint32_t disposition_out)
{
    load();
    std::string path;
    if (!key_text(key, path))
        return W32_ERROR_INVALID_HANDLE;
    std::string sub = g_str(subkey, GUEST_SIZE);
    // An empty subkey reopens the key itself under a new handle.
    if (!sub.empty())
        path += "\\" + sub;
    // Stored paths have no trailing backslash, so "Software\\A\\" under HKLM must become
    // "HKLM\\Software\\A" to be found.
    strip_trailing(path);
    if (path.size() > PATH_MAX_CHARS) {
        path.resize(PATH_MAX_CHARS);
        // The cut may fall just behind a backslash, so the end is stripped again.
        strip_trailing(path);
    }
    uint32_t disposition = W32_REG_OPENED_EXISTING_KEY;
    if (!key_exists(path)) {
        if (!create)
            return W32_ERROR_FILE_NOT_FOUND;
        // Adds the parents first: creating "HKLM\\A\\B" adds "HKLM", then "HKLM\\A", then the key
        // itself.
        for (size_t i = path.find('\\'); i != std::string::npos; i = path.find('\\', i + 1))
            key_add(path.substr(0, i));
        key_add(path);
        // Only a new key changes the file; opening an existing one does not write.
        save();
        disposition = W32_REG_CREATED_NEW_KEY;
    }
    // The handle owns this string until w32_reg_close_key deletes it. Without an output address no
    // handle is made, so nothing is left unowned.
    if (result_out)
        g_wr32(result_out, w32_handle_new(W32_REGKEY, new std::string(path)));
    if (disposition_out)
        g_wr32(disposition_out, disposition);
    return W32_ERROR_SUCCESS;
}

// A signal's end writes the file once more from what the registry holds.
void keep()
{
    std::lock_guard<std::mutex> hold(reg_lock);
    // Saving before a load would replace the user's file with an empty registry.
    if (loaded)
        save();
}
// A namespace-scope constant, so that its initializer registers keep() during start-up.
const int keep_registered = rt_register_keep(keep);

} // namespace

// Adds to what is held, without clearing it, setting loaded or seeding defaults. A later load()
// still reads the file on top.
void reg_parse(const char* text, size_t len)
{
    std::lock_guard<std::mutex> hold(reg_lock);
    parse_text(text, len);
}

// Writes the format parse_line reads, keys before values. It takes no lock: save() calls it with
// reg_lock held, and locking that mutex twice in one thread is not allowed.
std::string reg_file_text()
{
    std::string out;
    bool skipped = false;
    for (const std::string& k : keys) {
        // An entry that does not fit is left out of the text but stays usable in memory.
        if (!fits_file(k)) {
            skipped = true;
            continue;
        }
        out += "K\t" + k + "\n";
    }
    static const char digits[] = "0123456789abcdef";
    for (const reg_value& v : vals) {
        if (!fits_file(v.key) || !fits_file(v.name)) {
            skipped = true;
            continue;
        }
        out += "V\t" + v.key + "\t" + v.name + "\t" + std::to_string(v.type) + "\t";
        for (uint8_t b : v.data) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        out += "\n";
    }
    if (skipped && !unsafe_logged) {
        fprintf(stderr, "kx5 host: registry: a key or value name holds a tab or line end; it is not saved\n");
        unsafe_logged = true;
    }
    return out;
}

const std::vector<std::string>& reg_keys()
{
    return keys;
}

const std::vector<reg_value>& reg_values()
{
    return vals;
}

// Forgets the file name too, so the next load() asks the settings for it again. Key handles
// already open keep their paths.
void reg_reset()
{
    std::lock_guard<std::mutex> hold(reg_lock);
    keys.clear();
    vals.clear();
    loaded = false;
    file.clear();
    save_failed_logged = bad_hex_logged = unsafe_logged = false;
}

uint64_t w32_reg_open_key(const uint32_t* w, int n)
{
    std::lock_guard<std::mutex> hold(reg_lock);
    return open_key(rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), false, 0);
}

uint64_t w32_reg_open_key_ex(const uint32_t* w, int n)
{
    std::lock_guard<std::mutex> hold(reg_lock);
    // The Ex form has options and access rights before the result address, hence argument 4 where
    // the plain form has 2.
    return open_key(rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 4), false, 0);
}

uint64_t w32_reg_create_key_ex(const uint32_t* w, int n)
{
    std::lock_guard<std::mutex> hold(reg_lock);
    // Argument 7 receives the handle, and 8 whether the key was created or already there.
    return open_key(rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 7), true, rt_arg(w, n, 8));
}

// Follows the Win32 protocol: a call without a buffer learns the type and size, and a second one
// fetches the data. The controller override at the end changes only the guest's copy, so the
// stored value stays as it was.
uint64_t w32_reg_query_value_ex(const uint32_t* w, int n)
{
    std::lock_guard<std::mutex> hold(reg_lock);
    load();
    std::string key;
    if (!key_text(rt_arg(w, n, 0), key))
        return W32_ERROR_INVALID_HANDLE;
    std::string name = g_str(rt_arg(w, n, 1), GUEST_SIZE);
    const reg_value* v = find_value(key, name);
    if (!v)
        return W32_ERROR_FILE_NOT_FOUND;
    // w[3] is read directly below, so shorter argument lists stop here.
    if (n < 4)
        return W32_ERROR_SUCCESS;
    if (w[3])
        g_wr32(w[3], v->type);
    uint32_t size = rt_arg(w, n, 5);
    uint64_t capacity = 0;
    if (n >= 6 && size) {
        // The capacity must be read before the same guest word is overwritten with the real size.
        capacity = g_rd32(size);
        g_wr32(size, uint32_t(v->data.size()));
    }
    uint32_t data = rt_arg(w, n, 4);
    if (!data)
        return W32_ERROR_SUCCESS;
    // The size has been written by now, so the caller knows how much to allocate. Without a size
    // address the capacity is 0, and any data that is not empty ends here.
    if (capacity < v->data.size())
        return W32_ERROR_MORE_DATA;
    if (!v->data.empty())
        g_write(data, v->data.data(), v->data.size());
    // A connected controller is used at once, whatever the game stored.
    if (v->data.size() == 4 && same_text(name, "InputJoystickStatus") && qol_controller_default())
        g_wr32(data, 1);
    return W32_ERROR_SUCCESS;
}

// Creates the value if needed, replaces its type and data and saves at once. It returns success
// even when the file cannot be written, since the change still holds in memory.
uint64_t w32_reg_set_value_ex(const uint32_t* w, int n)
{
    std::lock_guard<std::mutex> hold(reg_lock);
    load();
    std::string key;
    if (!key_text(rt_arg(w, n, 0), key))
        return W32_ERROR_INVALID_HANDLE;
    std::string name = g_str(rt_arg(w, n, 1), GUEST_SIZE);
    reg_value* v = find_value(key, name);
    if (!v) {
        vals.push_back({key, name, 0, {}});
        // Taken after the push, which may move the whole vector.
        v = &vals.back();
    }
    if (n < 4) {
        v->type = 0;
        v->data.clear();
        save();
        return W32_ERROR_SUCCESS;
    }
    uint32_t type = w[3], data = rt_arg(w, n, 4);
    uint64_t size = n >= 6 ? w[5] : 0;
    // Lengths come from the game: every copy is cut at the end of the block.
    std::vector<uint8_t> bytes;
    if (type == W32_REG_SZ || type == W32_REG_EXPAND_SZ) {
        // A size of 0 lifts the limit to GUEST_SIZE instead of storing an empty string.
        std::string text = g_str(data, size == 0 ? GUEST_SIZE : size);
        bytes.assign(text.begin(), text.end());
        // The terminator is added here, so stored strings end in a zero even when the given size
        // left it out.
        bytes.push_back(0);
    } else {
        // A null data address has no room, so the value is stored empty whatever size was passed.
        uint64_t room = data ? g_room(data) : 0;
        uint64_t len = size < room ? size : room;
        bytes.resize(size_t(len));
        if (len)
            g_read(data, bytes.data(), size_t(len));
    }
    v->type = type;
    v->data = std::move(bytes);
    save();
    return W32_ERROR_SUCCESS;
}

// Roots and unknown handles also return success, with nothing done. For a real key the string goes
// first, then the handle that named it.
uint64_t w32_reg_close_key(const uint32_t* w, int n)
{
    std::lock_guard<std::mutex> hold(reg_lock);
    uint32_t key = rt_arg(w, n, 0);
    if (auto* path = static_cast<std::string*>(w32_handle_get(key, W32_REGKEY))) {
        delete path;
        w32_handle_free(key);
    }
    return W32_ERROR_SUCCESS;
}

// Imports have no fixed guest address: each binds under both spellings of
// the DLL name, and rt_bind_import skips the one the game does not use.
RT_BIND_TABLE(win32_reg)
{
    rt_bind_import("ADVAPI32.dll!RegOpenKeyA", w32_reg_open_key);
    rt_bind_import("ADVAPI32.DLL!RegOpenKeyA", w32_reg_open_key);
    rt_bind_import("ADVAPI32.dll!RegOpenKeyExA", w32_reg_open_key_ex);
    rt_bind_import("ADVAPI32.DLL!RegOpenKeyExA", w32_reg_open_key_ex);
    rt_bind_import("ADVAPI32.dll!RegCreateKeyExA", w32_reg_create_key_ex);
    rt_bind_import("ADVAPI32.DLL!RegCreateKeyExA", w32_reg_create_key_ex);
    rt_bind_import("ADVAPI32.dll!RegQueryValueExA", w32_reg_query_value_ex);
    rt_bind_import("ADVAPI32.DLL!RegQueryValueExA", w32_reg_query_value_ex);
    rt_bind_import("ADVAPI32.dll!RegSetValueExA", w32_reg_set_value_ex);
    rt_bind_import("ADVAPI32.DLL!RegSetValueExA", w32_reg_set_value_ex);
    rt_bind_import("ADVAPI32.dll!RegCloseKey", w32_reg_close_key);
    rt_bind_import("ADVAPI32.DLL!RegCloseKey", w32_reg_close_key);
}
