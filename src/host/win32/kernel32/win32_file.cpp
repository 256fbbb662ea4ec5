#include "host/win32/kernel32/win32_file.h"

#include "host/os/os_file.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_kernel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t PATH_BUF = 1024;
// Longest game path read from guest memory; anything longer cannot fit the
// host path buffer anyway.
constexpr size_t NAME_MAX_READ = 4096;

constexpr uint32_t GENERIC_WRITE = 0x40000000;
constexpr uint32_t GENERIC_READ = 0x80000000;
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

// The game's path text at a guest address; false when it is longer than any
// host path could hold.
bool guest_path(uint32_t a, std::string& text)
{
    text = g_str(a, NAME_MAX_READ);
    return text.size() < NAME_MAX_READ;
}

// The host path of the guest path at a for the file functions: false when
// the path is refused (climbs out, or does not fit and would name another
// file), which they report as a file that cannot be found.
bool file_path(uint32_t a, char* out)
{
    std::string name;
    if (a && !guest_path(a, name)) {
        out[0] = 0;
        return false;
    }
    bool whole;
    w32_host_path_whole(a ? name.c_str() : nullptr, out, PATH_BUF, &whole);
    return whole && out[0] != 0;
}

// The standard handles the game holds: -10, -11, -12 and 16, 17, 18.
int std_fd(uint32_t h)
{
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

char w32_cd_letter()
{
    const char* s = settings_str("debug.cd_letter", "D");
    return char(toupper((unsigned char)(s && s[0] ? s[0] : 'D')));
}

uint64_t w32_create_file(const uint32_t* w, int n)
{
    uint32_t name = rt_arg(w, n, 0), access = rt_arg(w, n, 1);
    char host[PATH_BUF];
    bool usable = file_path(name, host);

    int flags = OS_READ;
    if (n >= 2 && (access & GENERIC_WRITE))
        flags = (access & GENERIC_READ) ? OS_READ_WRITE : OS_WRITE;
    if (n >= 5) {
        switch (rt_arg(w, n, 4)) {
        case CREATE_NEW:
            flags |= OS_CREATE | OS_EXCLUSIVE;
            break;
        case CREATE_ALWAYS:
            flags |= OS_CREATE | OS_TRUNCATE;
            break;
        case OPEN_ALWAYS:
            flags |= OS_CREATE;
            break;
        case TRUNCATE_EXISTING:
            flags |= OS_TRUNCATE;
            break;
        }
    }
    int fd = usable ? os_open(host, flags) : OS_NOT_FOUND;
    bool not_found = fd == OS_NOT_FOUND;
    bool is_dir = fd >= 0 && os_is_folder(fd);
    if (is_dir) {
        os_close(fd);
        fd = -1;
    }
    if (settings_bool("debug.trace_files", 0)) {
        std::string shown;
        if (name)
            guest_path(name, shown);
        fprintf(stderr, "kx5: CreateFileA %s -> %s %s\n", shown.c_str(), host, fd >= 0 ? "ok" : "FAILED");
    }
    if (fd < 0) {
        w32_last_error = is_dir || !not_found ? W32_ERROR_ACCESS_DENIED : W32_ERROR_FILE_NOT_FOUND;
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
    // A failed read reports the bytes that came before it, as a short read.
    int64_t got = g_read_fd(fd, rt_arg(w, n, 1), rt_arg(w, n, 2));
    put_out(w, n, 3, uint32_t(std::max<int64_t>(got, 0)));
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
    std::span<const uint8_t> from = g_span(buffer, std::min<uint64_t>(rt_arg(w, n, 2), g_room(buffer)));
    int64_t r = os_write(fd, from.data(), from.size());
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
    int64_t distance = int32_t(rt_arg(w, n, 1));
    int whence = SEEK_SET;
    if (n >= 4)
        whence = w[3] == 0 ? SEEK_SET : w[3] == 1 ? SEEK_CUR : SEEK_END;
    int64_t at = os_seek(fd, distance, whence);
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
    int64_t length = fd < 0 ? -1 : os_file_size(fd);
    if (length < 0)
        return 0xffffffff;
    uint64_t size = uint64_t(length);
    put_out(w, n, 1, uint32_t(size >> 32));
    return uint32_t(size);
}

uint64_t w32_get_file_type(const uint32_t* w, int n)
{
    uint32_t h = rt_arg(w, n, 0);
    int fd = std_fd(h);
    if (fd >= 0)
        return os_is_terminal(fd) ? FILE_TYPE_CHAR : FILE_TYPE_DISK;
    auto* f = static_cast<w32_file*>(w32_handle_get(h, W32_FILE));
    if (!f)
        return FILE_TYPE_UNKNOWN;
    return f->fd >= 0 && f->fd <= 2 && os_is_terminal(f->fd) ? FILE_TYPE_CHAR : FILE_TYPE_DISK;
}

uint64_t w32_delete_file(const uint32_t* w, int n)
{
    char host[PATH_BUF];
    if (!file_path(rt_arg(w, n, 0), host))
        return 0;
    return os_unlink(host) == 0 ? 1 : 0;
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
    if (c == w32_cd_letter())
        return DRIVE_CDROM;
    return c == 'C' ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

uint64_t w32_get_std_handle(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0);
}

uint64_t w32_set_std_handle(const uint32_t*, int)
{
    return 1;
}

uint64_t w32_write_console(const uint32_t* w, int n)
{
    uint32_t buffer = rt_arg(w, n, 1), count = rt_arg(w, n, 2);
    std::span<const uint8_t> text = g_span(buffer, std::min<uint64_t>(count, g_room(buffer)));
    fwrite(text.data(), 1, text.size(), stderr);
    put_out(w, n, 3, count);
    return 1;
}

uint64_t w32_read_console_input(const uint32_t* w, int n)
{
    put_out(w, n, 3, 0);
    return 0;
}

uint64_t w32_get_console_mode(const uint32_t*, int)
{
    return 0;
}

uint64_t w32_set_console_mode(const uint32_t*, int)
{
    return 0;
}

uint64_t w32_set_console_ctrl_handler(const uint32_t*, int)
{
    return 1;
}

RT_BIND_TABLE(win32_file)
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
