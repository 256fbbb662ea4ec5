/*
 * Serves the game's file, drive and console calls with POSIX descriptors, resolving file names
 * under the data folder. A name goes from guest memory through file_path to host_path, which looks
 * up one component at a time among the folder's real entries, since the disk may spell it in
 * another case. w32_create_file puts the opened descriptor in a w32_file behind a W32_FILE handle;
 * reading, writing, seeking and sizing turn the handle back into a descriptor with handle_fd,
 * which also knows the standard handles. Transfers between a descriptor and guest memory are first
 * cut to g_room. w32_bind_files registers the functions under their import names.
 */
#include "host/win32/kernel32/win32_file.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_kernel.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// file_path writes up to this many bytes without being told the buffer's size, so its callers must
// declare their buffers with PATH_BUF. The terminator counts too: the longest host path is 1023
// bytes.
constexpr size_t PATH_BUF = 1024;
// Longest game path read from guest memory; anything longer cannot fit the
// host path buffer anyway.
constexpr size_t NAME_MAX_READ = 4096;

constexpr uint32_t GENERIC_WRITE = 0x40000000;
constexpr uint32_t GENERIC_READ = 0x80000000;
// OPEN_EXISTING (3) has no constant because w32_create_file adds no open flag for it: a plain open
// already fails when the file is missing.
constexpr uint32_t CREATE_NEW = 1;
constexpr uint32_t CREATE_ALWAYS = 2;
constexpr uint32_t OPEN_ALWAYS = 4;
constexpr uint32_t TRUNCATE_EXISTING = 5;

constexpr uint32_t FILE_TYPE_UNKNOWN = 0;
constexpr uint32_t FILE_TYPE_DISK = 1;
constexpr uint32_t FILE_TYPE_CHAR = 2;

constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
constexpr uint32_t DRIVE_FIXED = 3;
constexpr uint32_t DRIVE_CDROM = 5;

// Appends '/' and name when the result and its terminator fit in size bytes.
bool append(char* out, size_t size, const char* name, size_t len)
{
    size_t have = strlen(out);
    // The two ones are the slash and the terminator. With size 1024 and 1000 bytes in out, a
    // 22-byte name just fits (1000 + 1 + 22 + 1 = 1024) and a 23-byte one is refused, leaving out
    // unchanged.
    if (have + 1 + len + 1 > size)
        return false;
    out[have] = '/';
    memcpy(out + have + 1, name, len);
    out[have + 1 + len] = 0;
    return true;
}

// b is a piece of a longer path with no terminator of its own, so its length comes in len and a
// must have exactly that length.
bool same_name(const char* a, const char* b, size_t len, bool dash_is_underscore)
{
    if (strlen(a) != len)
        return false;
    for (size_t i = 0; i < len; i++) {
        // The casts keep bytes above 127 from reaching tolower as negative values, which it does
        // not accept.
        char x = char(tolower((unsigned char)a[i])), y = char(tolower((unsigned char)b[i]));
        if (dash_is_underscore) {
            if (x == '-')
                x = '_';
            if (y == '-')
                y = '_';
        }
        if (x != y)
            return false;
    }
    return true;
}

// One reading of the folder: the first entry equal to the component ignoring
// case, else (when the component has '-' or '_') the first one equal with '-'
// and '_' taken as the same. Returns false when the folder cannot be read.
bool find_entry(const char* dir, const char* comp, size_t len, std::string& found)
{
    DIR* d = opendir(dir);
    if (!d)
        return false;
    // Without '-' or '_' in the component the loose comparison could match nothing that the strict
    // one misses, so it is skipped.
    bool dashes = memchr(comp, '-', len) || memchr(comp, '_', len);
    std::string loose;
    bool exact = false;
    // Names are copied into strings because readdir's entry does not outlive the next readdir or
    // closedir. A loose match does not end the search, since a strict one may follow: "intro-1"
    // settles for "INTRO_1" only when no "Intro-1" turns up.
    while (dirent* e = readdir(d)) {
        if (same_name(e->d_name, comp, len, false)) {
            found = e->d_name;
            exact = true;
            break;
        }
        if (dashes && loose.empty() && same_name(e->d_name, comp, len, true))
            loose = e->d_name;
    }
    closedir(d);
    if (!exact)
        found = loose;
    // True with an empty found means that the folder was read but holds no such entry.
    return true;
}

char* host_path(const char* path, char* out, size_t size, bool* whole)
{
    *whole = true;
    if (size == 0)
        return out;
    // A buffer too small for the data folder holds "": the folder's path cut
    // short would name a folder above it.
    if (strlen(data_dir()) >= size) {
        out[0] = 0;
        *whole = false;
        return out;
    }
    snprintf(out, size, "%s", data_dir());
    if (!path)
        return out;
    // The drive letter is dropped, so "C:\a.dat" and "D:\a.dat" name the same file in the data
    // folder.
    if (isalpha((unsigned char)path[0]) && path[1] == ':')
        path += 2;
    while (*path == '\\' || *path == '/')
        path++;
    while (path[0] == '.' && (path[1] == '\\' || path[1] == '/'))
        path += 2;
    // Length of out before each component taken so far, for "..".
    std::vector<size_t> taken;
    const char* p = path;
    while (*p) {
        while (*p == '\\' || *p == '/')
            p++;
        const char* start = p;
        while (*p && *p != '\\' && *p != '/')
            p++;
        size_t len = size_t(p - start);
        if (len == 0 || (len == 1 && start[0] == '.'))
            continue;
        if (len == 2 && start[0] == '.' && start[1] == '.') {
            // Climbing above the data folder is refused, so no game path,
            // registry value or movie name reaches a file outside it.
            if (taken.empty()) {
                // whole stays true here; the empty string alone marks the refusal, which is why
                // file_path tests both.
                out[0] = 0;
                return out;
            }
            // With the data folder "/g", "save\..\a.dat" first gives "/g/save" with 2 noted in
            // taken; ".." cuts the text back to 2 bytes, "/g", and the result is "/g/a.dat".
            out[taken.back()] = 0;
            taken.pop_back();
            continue;
        }
        if (len > 255)
            len = 255;
        // Noted before the append, so a component that does not fit has its entry too and a later
        // ".." still pairs with it.
        taken.push_back(strlen(out));
        std::string found;
        bool ok;
        // A component with no match, or in a folder that cannot be read, is added as the game
        // spelled it. That lets w32_create_file create new files.
        if (find_entry(out, start, len, found) && !found.empty())
            ok = append(out, size, found.c_str(), found.size());
        else
            ok = append(out, size, start, len);
        // The loop goes on after a component that did not fit, so out may then name a different
        // file; whole is what tells the caller.
        if (!ok)
            *whole = false;
    }
    return out;
}

// The game's path text at a guest address; false when it is longer than any
// host path could hold.
bool guest_path(uint32_t a, std::string& text)
{
    size_t len = g_strnlen(a, NAME_MAX_READ);
    // A length equal to the limit means that no terminator was found within it.
    if (len >= NAME_MAX_READ)
        return false;
    text.assign(reinterpret_cast<const char*>(g_span(a, len)), len);
    return true;
}

// The host path of the guest path at a for the file functions: false when
// the path is refused (climbs out, or does not fit and would name another
// file), which they report as a file that cannot be found.
bool file_path(uint32_t a, char* out)
{
    std::string name;
    // Address 0 skips the reading and resolves to the data folder itself, which w32_create_file
    // then turns down as a directory.
    if (a && !guest_path(a, name)) {
        out[0] = 0;
        return false;
    }
    bool whole;
    host_path(a ? name.c_str() : nullptr, out, PATH_BUF, &whole);
    return whole && out[0] != 0;
}

// The standard handles the game holds: -10, -11, -12 and 16, 17, 18.
int std_fd(uint32_t h)
{
    // 0xfffffff6 is -10 as an unsigned word, and the next two cases are -11 and -12. These are the
    // values w32_get_std_handle hands back.
    switch (h) {
    case 0xfffffff6:
    case 16:
        return 0;
    case 0xfffffff5:
    case 17:
        return 1;
    case 0xfffffff4:
    case 18:
        return 2;
    }
    return -1;
}

// The host descriptor behind a standard or file handle, or -1.
int handle_fd(uint32_t h)
{
    int fd = std_fd(h);
    if (fd >= 0)
        return fd;
    auto* f = static_cast<w32_file*>(w32_handle_get(h, W32_FILE));
    return f && f->fd >= 0 ? f->fd : -1;
}

// Writes a guest word when the pointer was passed and is not 0.
void put_out(const uint32_t* w, int n, int i, uint32_t value)
{
    uint32_t a = rt_arg(w, n, i);
    if (a)
        g_wr32(a, value);
}

} // namespace

// Gives up the whole flag: a caller sees a refused climb as "", but cannot tell that a component
// was left out for lack of room. The file functions here go through file_path for that reason.
char* w32_host_path(const char* path, char* out, size_t size)
{
    bool whole;
    return host_path(path, out, size, &whole);
}

const char* w32_data_root()
{
    return data_dir();
}

char w32_cd_letter()
{
    const char* s = settings_str("debug.cd_letter", "D");
    // Only the first character counts, so "e:" gives 'E'; an empty setting gives 'D'.
    return char(toupper((unsigned char)(s && s[0] ? s[0] : 'D')));
}

uint64_t w32_create_file(const uint32_t* w, int n)
{
    uint32_t name = rt_arg(w, n, 0), access = rt_arg(w, n, 1);
    char host[PATH_BUF];
    bool usable = file_path(name, host);

    int flags = O_RDONLY;
    if (n >= 2 && (access & GENERIC_WRITE))
        flags = (access & GENERIC_READ) ? O_RDWR : O_WRONLY;
    if (n >= 5) {
        switch (rt_arg(w, n, 4)) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        }
    }
    // ENOENT stands unless open is tried, so a refused path is reported as file not found.
    int fd = -1, err = ENOENT;
    if (usable) {
        fd = open(host, flags | O_CLOEXEC, 0644);
        // Taken at once, before fstat, close or the trace can change errno.
        err = errno;
    }
    bool is_dir = false;
    if (fd >= 0) {
        struct stat st;
        // POSIX opens a directory for reading without complaint, while the game expects a failure,
        // so the descriptor is closed again and the error becomes access denied.
        is_dir = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        if (is_dir) {
            close(fd);
            fd = -1;
        }
    }
    if (settings_bool("debug.trace_files", 0)) {
        std::string shown;
        if (name)
            guest_path(name, shown);
        fprintf(stderr, "kx5: CreateFileA %s -> %s %s\n", shown.c_str(), host, fd >= 0 ? "ok" : "FAILED");
    }
    if (fd < 0) {
        w32_last_error = is_dir || err != ENOENT ? W32_ERROR_ACCESS_DENIED : W32_ERROR_FILE_NOT_FOUND;
        return W32_INVALID_HANDLE;
    }
    w32_last_error = 0;
    return w32_handle_new(W32_FILE, new w32_file{fd});
}

uint64_t w32_read_file(const uint32_t* w, int n)
{
    if (n < 1) {
        w32_last_error = W32_ERROR_INVALID_HANDLE;
        return 0;
    }
    int fd = handle_fd(w[0]);
    if (fd < 0) {
        put_out(w, n, 3, 0);
        w32_last_error = W32_ERROR_INVALID_HANDLE;
        return 0;
    }
    put_out(w, n, 3, 0);
    uint32_t buffer = rt_arg(w, n, 1);
    // The read lands in guest memory only, cut at the end of the block.
    size_t count = rt_arg(w, n, 2);
    if (count > g_room(buffer))
        count = g_room(buffer);
    uint8_t* to = g_span(buffer, count);
    size_t got = 0;
    // read may deliver less than asked or be interrupted by a signal, so it is repeated until
    // count bytes or the end of the file. At the end of the file the game sees success with 0
    // bytes.
    while (got < count) {
        ssize_t r = read(fd, to + got, count - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    put_out(w, n, 3, uint32_t(got));
    return 1;
}

uint64_t w32_write_file(const uint32_t* w, int n)
{
    int fd = handle_fd(rt_arg(w, n, 0));
    if (fd < 0) {
        put_out(w, n, 3, 0);
        w32_last_error = W32_ERROR_INVALID_HANDLE;
        return 0;
    }
    uint32_t buffer = rt_arg(w, n, 1);
    size_t count = rt_arg(w, n, 2);
    if (count > g_room(buffer))
        count = g_room(buffer);
    ssize_t r = write(fd, g_span(buffer, count), count);
    if (r < 0)
        return 0;
    put_out(w, n, 3, uint32_t(r));
    return 1;
}

uint64_t w32_set_file_pointer(const uint32_t* w, int n)
{
    int fd = n >= 1 ? handle_fd(w[0]) : -1;
    if (fd < 0) {
        w32_last_error = W32_ERROR_INVALID_HANDLE;
        return W32_INVALID_HANDLE;
    }
    // The distance is signed: 0xfffffff0 is -16, which with SEEK_END lands 16 bytes before the
    // end.
    off_t distance = int32_t(rt_arg(w, n, 1));
    int whence = SEEK_SET;
    if (n >= 4)
        whence = w[3] == 0 ? SEEK_SET : w[3] == 1 ? SEEK_CUR : SEEK_END;
    off_t at = lseek(fd, distance, whence);
    if (at < 0) {
        w32_last_error = W32_ERROR_NEGATIVE_SEEK;
        return W32_INVALID_HANDLE;
    }
    if (n >= 3)
        put_out(w, n, 2, 0);
    return uint32_t(at);
}

uint64_t w32_get_file_size(const uint32_t* w, int n)
{
    int fd = handle_fd(rt_arg(w, n, 0));
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 0xffffffff;
    uint64_t size = uint64_t(st.st_size);
    // The size is split in two words: 0x140000000 bytes store 1 as the high word and return
    // 0x40000000.
    put_out(w, n, 1, uint32_t(size >> 32));
    return uint32_t(size);
}

uint64_t w32_get_file_type(const uint32_t* w, int n)
{
    uint32_t h = rt_arg(w, n, 0);
    int fd = std_fd(h);
    // Standard handles are tested first because they are plain numbers, not entries of the handle
    // table. One redirected to a file or pipe counts as a disk file.
    if (fd >= 0)
        return isatty(fd) ? FILE_TYPE_CHAR : FILE_TYPE_DISK;
    auto* f = static_cast<w32_file*>(w32_handle_get(h, W32_FILE));
    if (!f)
        return FILE_TYPE_UNKNOWN;
    return f->fd >= 0 && f->fd <= 2 && isatty(f->fd) ? FILE_TYPE_CHAR : FILE_TYPE_DISK;
}

uint64_t w32_delete_file(const uint32_t* w, int n)
{
    char host[PATH_BUF];
    if (!file_path(rt_arg(w, n, 0), host))
        return 0;
    return unlink(host) == 0 ? 1 : 0;
}

uint64_t w32_get_drive_type(const uint32_t* w, int n)
{
    uint32_t root = rt_arg(w, n, 0);
    if (!root)
        return DRIVE_NO_ROOT_DIR;
    int c = g_rd8(root);
    if (!isalpha(c))
        return DRIVE_NO_ROOT_DIR;
    c = toupper(c);
    // Tested before 'C', so a CD letter set to C makes drive C the CD drive. Both sides are upper
    // case here.
    if (c == w32_cd_letter())
        return DRIVE_CDROM;
    return c == 'C' ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

// The number asked for serves as the handle itself; std_fd later maps it to descriptor 0, 1 or 2.
uint64_t w32_get_std_handle(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0);
}

uint64_t w32_set_std_handle(const uint32_t*, int)
{
    return 1;
}

// The handle argument is not looked at: the text goes to the host's stderr.
uint64_t w32_write_console(const uint32_t* w, int n)
{
    uint32_t buffer = rt_arg(w, n, 1), count = rt_arg(w, n, 2);
    size_t len = count;
    if (len > g_room(buffer))
        len = g_room(buffer);
    fwrite(g_span(buffer, len), 1, len, stderr);
    put_out(w, n, 3, count);
    return 1;
}

uint64_t w32_read_console_input(const uint32_t* w, int n)
{
    put_out(w, n, 3, 0);
    return 0;
}

// 0 is Win32's answer for failure, so no handle passes for a console with a mode.
uint64_t w32_get_console_mode(const uint32_t*, int)
{
    return 0;
}

uint64_t w32_set_console_mode(const uint32_t*, int)
{
    return 0;
}

// Reports success without keeping the handler, so nothing here calls it.
uint64_t w32_set_console_ctrl_handler(const uint32_t*, int)
{
    return 1;
}

void w32_bind_files()
{
    static const w32_import rows[] = {
        {"CreateFileA", w32_create_file},
        {"GetDriveTypeA", w32_get_drive_type},
        {"GetFileSize", w32_get_file_size},
        {"ReadFile", w32_read_file},
        {"SetFilePointer", w32_set_file_pointer},
        {"WriteFile", w32_write_file},
        {"DeleteFileA", w32_delete_file},
        {"GetConsoleMode", w32_get_console_mode},
        {"GetFileType", w32_get_file_type},
        {"GetStdHandle", w32_get_std_handle},
        {"ReadConsoleInputA", w32_read_console_input},
        {"SetConsoleCtrlHandler", w32_set_console_ctrl_handler},
        {"SetConsoleMode", w32_set_console_mode},
        {"SetStdHandle", w32_set_std_handle},
        {"WriteConsoleA", w32_write_console},
    };
    for (const w32_import& r : rows)
        w32_bind_kernel_import(r.name, r.fn);
}
