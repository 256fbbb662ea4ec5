/*
 * Provides the game's file calls, sorting, number parsing, memory fill and a few small library
 * objects on top of host services. Open maps a guest path to a host file and stores its descriptor
 * in a table; read, seek, length and close look the handle up there and return -1 for one that is
 * not open. Sorting calls the game's comparison function on guest addresses, and array setup falls
 * back on the record left by the last operator new.
 */
#include "host/gamelib/watcom_lib.h"

#include "host/os/os_file.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/host_path.h"
#include "host/runtime/settings.h"
#include "host/gamelib/watcom_crt.h"
#include "host/win32/kernel32/win32_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Host descriptor + 1 per game handle; 0 when free.
int fds[CRT_FDS];

constexpr size_t VFPRINTF_CAP = 2048;
constexpr size_t HOST_PATH_CAP = 1024;

// The host descriptor of a game handle, or -1.
int fd_of(uint32_t handle)
{
    // The range test comes first, since the handle is the game's value and indexes the table.
    // Entries are stored plus 1 so that host descriptor 0 differs from a free entry.
    if (handle < uint32_t(CRT_FD_FIRST) || handle >= uint32_t(CRT_FDS) || fds[handle] == 0)
        return -1;
    return fds[handle] - 1;
}

// Sorts count elements of size bytes at base: each half in its own place,
// then merged through scratch; the left one wins ties, so the sort is stable.
void merge_sort(uint32_t base, uint32_t count, uint32_t size, uint32_t cmp, std::vector<uint8_t>& scratch)
{
    if (count < 2)
        return;
    uint32_t left = count / 2;
    uint32_t mid = base + left * size;
    // Both halves are finished before the merge below starts, so one scratch buffer serves every
    // level.
    merge_sort(base, left, size, cmp, scratch);
    merge_sort(mid, count - left, size, cmp, scratch);
    uint32_t i = 0, j = left, out = 0;
    while (i < left && j < count) {
        uint32_t a = base + i * size, b = base + j * size;
        // The comparison needs guest addresses, so the elements stay in place during the merge and
        // the result is collected in scratch.
        bool take_left = int32_t(game_call_at(cmp, {a, b})) <= 0;
        g_read(take_left ? a : b, scratch.data() + size_t(out) * size, size);
        take_left ? i++ : j++;
        out++;
    }
    for (; i < left; i++, out++)
        g_read(base + i * size, scratch.data() + size_t(out) * size, size);
    for (; j < count; j++, out++)
        g_read(base + j * size, scratch.data() + size_t(out) * size, size);
    // Only now may the guest elements be overwritten; writing earlier would destroy ones still to
    // be compared.
    g_write(base, scratch.data(), size_t(count) * size);
}

} // namespace

void crt_files_reset()
{
    for (int& fd : fds) {
        if (fd > 0)
            os_close(fd - 1);
        fd = 0;
    }
}

// Stores the element count in front of the elements and has the game construct them. A null array,
// as from a failed operator new, is passed on as 0.
uint64_t l_array_init(const uint32_t* w, int n)
{
    uint32_t array = rt_arg(w, n, 0);
    if (!array)
        return 0;
    uint32_t count = rt_arg(w, n, 1), desc = rt_arg(w, n, 2);
    if (n < 3) {
        const crt_new_record* r = crt_new_last();
        // The recorded words belong to one allocation; for another array they would give a wrong
        // count and type.
        if (r->last != array)
            rt_stop("0x004ca4d3 without its count (edx) / descriptor (ebx)", array);
        count = r->edx;
        desc = r->ebx;
    }
    const crt_array_block block{array};
    block.count() = count;
    if (crt_array_descriptor{desc}.kind() == CRT_DESC_KIND_REFUSED)
        rt_stop("0x004ca4d3 kind 4 descriptor (0x004cd338) not implemented", desc);
    return game_call(gf::array_construct, block.elements(), count, desc);
}

uint64_t l_vfprintf(const uint32_t* w, int n)
{
    uint32_t format = rt_arg(w, n, 1);
    if (!format)
        return 0;
    // A local copy of the argument pointer: unlike c_vformat, the caller's word is not advanced.
    uint32_t args = g_rd32(rt_arg(w, n, 2));
    char text[VFPRINTF_CAP];
    size_t len = w32_format(text, sizeof text, g_str(format, GUEST_SIZE).c_str(), crt_va_next, &args);
    // The text goes nowhere but the debug output; the game gets its length either way.
    if (settings_bool("debug.debug", 0))
        fprintf(stderr, "kx5 debug: %s", text);
    return uint32_t(len);
}

uint64_t l_open(const uint32_t* w, int n)
{
    uint32_t path = rt_arg(w, n, 0), flags = rt_arg(w, n, 1);
    if (!path)
        return uint32_t(-1);
    std::string game = g_str(path, GUEST_SIZE);
    char host[HOST_PATH_CAP];
    w32_host_path(game.c_str(), host, sizeof host);
    // The low two bits select the access, with reading as the default; the flags below are added
    // independently of it.
    int mode = (flags & 3) == CRT_O_WRONLY ? OS_WRITE : (flags & 3) == CRT_O_RDWR ? OS_READ_WRITE : OS_READ;
    if (flags & CRT_O_APPEND)
        mode |= OS_APPEND;
    if (flags & CRT_O_CREAT)
        mode |= OS_CREATE;
    if (flags & CRT_O_TRUNC)
        mode |= OS_TRUNCATE;
    if (flags & CRT_O_EXCL)
        mode |= OS_EXCLUSIVE;
    // A host path that filled the buffer may have been cut: it would name
    // another file, so it opens nothing.
    int fd = strlen(host) + 1 < sizeof host ? os_open(host, mode) : -1;
    if (settings_bool("debug.trace_files", 0))
        fprintf(stderr, "kx5: open %s -> %s %s\n", game.c_str(), host, fd >= 0 ? "ok" : "FAILED");
    if (fd < 0)
        return uint32_t(-1);
    // Takes the lowest free handle. If none is left, the host file just opened is closed again so
    // it does not leak.
    for (int h = CRT_FD_FIRST; h < CRT_FDS; h++) {
        if (fds[h] == 0) {
            fds[h] = fd + 1;
            return uint32_t(h);
        }
    }
    os_close(fd);
    return uint32_t(-1);
}

uint64_t l_read(const uint32_t* w, int n)
{
    if (n < 3)
        return 0;
    int fd = fd_of(rt_arg(w, n, 0));
    if (fd < 0)
        return uint32_t(-1);
    return uint32_t(g_read_fd(fd, rt_arg(w, n, 1), rt_arg(w, n, 2)));
}

uint64_t l_filelength(const uint32_t* w, int n)
{
    int fd = fd_of(rt_arg(w, n, 0));
    int64_t size = fd < 0 ? -1 : os_file_size(fd);
    if (size < 0)
        return uint32_t(-1);
    return uint32_t(uint64_t(size));
}

uint64_t l_close(const uint32_t* w, int n)
{
    uint32_t h = rt_arg(w, n, 0);
    int fd = fd_of(h);
    if (fd < 0)
        return uint32_t(-1);
    os_close(fd);
    fds[h] = 0;
    return 0;
}

uint64_t l_lseek(const uint32_t* w, int n)
{
    int fd = fd_of(rt_arg(w, n, 0));
    if (fd < 0)
        return uint32_t(-1);
    uint32_t origin = rt_arg(w, n, 2);
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    // The offset is signed: 0xfffffffc with origin 2 means 4 bytes before the end. An origin other
    // than 1 or 2 counts from the start.
    int64_t at = os_seek(fd, int32_t(rt_arg(w, n, 1)), whence);
    return at < 0 ? uint32_t(-1) : uint32_t(uint64_t(at));
}

uint64_t l_qsort(const uint32_t* w, int n)
{
    if (n < 3)
        return 0;
    uint32_t base = rt_arg(w, n, 0), count = rt_arg(w, n, 1), size = rt_arg(w, n, 2);
    if (size == 0 || count < 2)
        return 0;
    // An array that runs past the end of guest memory is not the game's.
    uint64_t bytes = uint64_t(count) * size;
    // The size is a 64-bit product, as 0x10000 elements of 0x10000 bytes would come to 0 in 32
    // bits. The check also precedes the scratch allocation, so a wild count cannot ask for that
    // much host memory.
    if (g_span(base, bytes).empty())
        return 0;
    std::vector<uint8_t> scratch(bytes);
    merge_sort(base, count, size, rt_arg(w, n, 3), scratch);
    return 0;
}

uint64_t l_atoi(const uint32_t* w, int n)
{
    uint32_t text = rt_arg(w, n, 0);
    size_t len = g_strnlen(text, GUEST_SIZE);
    size_t i = 0;
    // Reads past the text yield 0, so the sign test is valid even when the text is empty or all
    // blanks.
    auto ch = [&](size_t k) { return k < len ? g_rd8(uint32_t(text + k)) : 0; };
    // The game's class table is indexed by the character plus one.
    auto cls = [](uint8_t c) { return g_rd8(CRT_CHAR_CLASS + c + 1u); };
    while (i < len && (cls(ch(i)) & CRT_CLASS_SPACE))
        i++;
    bool negative = false;
    if (ch(i) == '+' || ch(i) == '-')
        negative = ch(i++) == '-';
    uint32_t value = 0;
    // Stops at the first character that is not a digit. Unsigned arithmetic makes a number too
    // large wrap modulo 2^32.
    while (i < len && (cls(ch(i)) & CRT_CLASS_DIGIT))
        value = value * 10 + uint32_t(ch(i++) - '0');
    // Negated as unsigned, so "-12" gives 0xfffffff4.
    return negative ? uint32_t(0u - value) : value;
}

uint64_t l_fill(const uint32_t* w, int n)
{
    uint32_t a = rt_arg(w, n, 0);
    if (n < 4)
        return a;
    uint32_t v = rt_arg(w, n, 1);
    // The fill stops at the end of guest memory rather than wrap around.
    uint64_t left = std::min<uint64_t>(rt_arg(w, n, 3), g_room(a));
    // Single bytes up to a 4-byte boundary. Turning the pattern after each one keeps it in step:
    // from 0x44332211 the byte 0x11 is written and 0x11443322 is left for what follows.
    for (; (a & 3) && left > 0; left--, a++) {
        g_wr8(a, uint8_t(v));
        v = v >> 8 | v << 24;
    }
    for (; left >= 4; left -= 4, a += 4)
        g_wr32(a, v);
    const uint8_t tail[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v)};
    g_write(a, tail, size_t(left));
    return a;
}

uint64_t l_ret(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0);
}

uint64_t l_music_base_ctor(const uint32_t* w, int n)
{
    const music_object object{rt_arg(w, n, 0)};
    object.track() = 0xffffffff;
    // The object's calls go through this method table, so it must be set before one of its methods
    // is called.
    object.methods() = CRT_MUSIC_BASE_METHODS;
    return object.address();
}

uint64_t l_scene_base_set(const uint32_t* w, int n)
{
    uint32_t v = rt_arg(w, n, 0);
    g_wr32(LIB_SCENE_BASE, v);
    return v;
}

uint64_t l_joy_caps(const uint32_t*, int)
{
    return CRT_JOY_CAPS;
}

RT_BIND_TABLE(watcom_lib)
{
    rt_bind(0x4c1132, l_qsort, "crt_qsort");
    rt_bind(0x4c38f4, l_scene_base_set, "lib_set_c8b370");
    rt_bind(0x4c3913, l_vfprintf, "crt_vfprintf");
    rt_bind(0x4c5d9c, l_joy_caps, "lib_joy_caps");
    rt_bind(0x4c9f00, l_ret, "lib_music_base_open");
    rt_bind(0x4c9f04, l_music_base_ctor, "lib_music_base_ctor");
    rt_bind(0x4c9f83, l_atoi, "crt_atoi");
    rt_bind(0x4c9ff0, l_read, "crt_read");
    rt_bind(0x4ca197, l_open, "crt_open");
    rt_bind(0x4ca372, l_filelength, "crt_filelength");
    rt_bind(0x4ca3cb, l_close, "crt_close");
    rt_bind(0x4ca4d3, l_array_init, "crt_new_array_init");
    rt_bind(0x4ca4e2, l_lseek, "crt_lseek");
    rt_bind(0x4cbba0, l_fill, "crt_fill");
}
