/*
 * Serves the game's emulated memory, resource, string, formatting, module and clock calls.
 * Allocations are recorded in a host-side list; a freed block is only marked, and a later request
 * of similar size reuses it before the heap grows. The import functions read their arguments with
 * rt_arg and pass the work to plain helpers, and both print calls share one formatter that fetches
 * its arguments through a callback. The command line, module path and environment are built at
 * first use, and their guest addresses are kept until w32_memory_reset drops them.
 */
#include "host/win32/kernel32/win32_memory.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/os/os.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/kernel32/win32_file.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_kernel.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t HEAP_SPAN = GUEST_HEAP_END - GUEST_HEAP_BASE;
constexpr uint32_t MEM_RELEASE = 0x8000;
// One conversion gives at most this many characters.
constexpr size_t CONVERSION = 512;
// wsprintfA writes at most 1024 characters and the terminator.
constexpr size_t WSPRINTF_CAP = 1025;

// One record per heap growth since the last reset: freeing clears in_use but never removes a
// record.
std::vector<w32_alloc_block> blks;

// Guest addresses of texts built on demand; 0 means not built yet.
uint32_t cmdline;
uint32_t modname;
uint32_t envstr;
// Host copy of the module path, so later calls do not depend on what the game does to the guest
// copy.
std::string modname_text;

// Matches only the start address of a block, in use or free; an address inside a block gives null.
// The pointer goes stale when w32_alloc adds a record, since the vector may move.
w32_alloc_block* block_at(uint32_t address)
{
    for (w32_alloc_block& b : blks)
        if (b.address == address)
            return &b;
    return nullptr;
}

void put_out64(uint32_t a, uint64_t value)
{
    // A null out pointer is skipped, so the calling function still reports success.
    if (a)
        g_wr64(a, value);
}

// The game image's resource directory root, or 0 when it has none.
uint32_t rsrc_root()
{
    // The word at 0x3c gives the offset of the PE header. In a 32-bit image the data directories
    // start 0x78 into that header, and the resource directory is the third 8-byte entry: 0x78 + 2
    // x 8 = 0x88.
    uint32_t header = W32_MODULE + g_rd32(W32_MODULE + 0x3c);
    uint32_t rva = g_rd32(header + 0x88);
    return rva ? W32_MODULE + rva : 0;
}

// Formatter arguments of wsprintfA: the call's own words after the format.
struct call_words {
    const uint32_t* w;
    int n;
    int next;
};

uint32_t next_call_word(void* user)
{
    auto* c = static_cast<call_words*>(user);
    return rt_arg(c->w, c->n, c->next++);
}

// Formatter arguments of wvsprintfA: consecutive guest words.
uint32_t next_guest_word(void* user)
{
    // The caller's own variable is the cursor, so it has to outlive the whole formatting run.
    auto* a = static_cast<uint32_t*>(user);
    uint32_t v = g_rd32(*a);
    *a += 4;
    return v;
}

// Formats into a host buffer and copies the text and its 0 to the guest.
uint32_t wsprintf_to(uint32_t out, uint32_t format, w32_next_word next, void* user)
{
    char buf[WSPRINTF_CAP];
    std::string fmt = g_str(format, GUEST_SIZE);
    size_t len = w32_format(buf, sizeof buf, fmt.c_str(), next, user);
    // w32_format returns the length the full text would have, so a 1500-character result must be
    // cut to the 1024 characters that buf really holds.
    if (len > WSPRINTF_CAP - 1)
        len = WSPRINTF_CAP - 1;
    // Tested only after formatting, so with a null buffer the arguments are still read and %n
    // still stores its count.
    if (!out)
        return 0;
    size_t copied = g_write(out, buf, len);
    // The terminator is written only when g_room reports space beyond the copied text.
    if (copied < g_room(out))
        g_wr8(uint32_t(out + copied), 0);
    return uint32_t(copied);
}

// Bytes compare as unsigned, so characters above 127 sort after ASCII. When one text is the start
// of the other, the shorter comes first: "ab" against "abc" gives -1.
int compare(const std::string& a, const std::string& b, bool fold)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++) {
        int x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (fold) {
            x = tolower(x);
            y = tolower(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Width and precision above this cannot change a conversion cut at 511
// characters, and huge ones would make the host formatter fail or crawl.
int64_t clamp_field(int64_t v)
{
    // Negative values pass through, so -1 keeps its meaning of "not given"; 600 becomes 512.
    return v > int64_t(CONVERSION) ? int64_t(CONVERSION) : v;
}

} // namespace

// Drops the records and cached addresses but leaves guest memory alone. Afterwards w32_free
// ignores addresses handed out before the reset.
void w32_memory_reset()
{
    blks.clear();
    cmdline = modname = envstr = 0;
    modname_text.clear();
}

uint32_t w32_alloc(uint32_t size)
{
    // Rounded up to 16 in 64 bits: 0xfffffff8 becomes 0x100000000 and is refused below. In 32 bits
    // it would wrap to 0 and yield a 16-byte block.
    uint64_t need = (uint64_t(size) + 15) & ~uint64_t(15);
    if (need == 0)
        need = 16;
    if (need > HEAP_SPAN)
        return 0;
    // First fit among free blocks, with a limit on waste: a request of 100 needs 112 bytes and
    // accepts blocks of 112 up to 112 + 28 + 64 = 204. Larger ones stay free for larger requests.
    for (w32_alloc_block& b : blks) {
        if (!b.in_use && b.size >= need && b.size <= need + need / 4 + 64) {
            b.in_use = 1;
            // Clears the whole block, not just the requested part, because w32_alloc_size reports
            // the whole block as usable.
            g_fill(b.address, 0, b.size);
            return b.address;
        }
    }
    uint32_t a = rt_heap_grow(uint32_t(need));
    if (!a)
        return 0;
    if (blks.capacity() == 0)
        blks.reserve(256);
    blks.push_back({a, uint32_t(need), 1});
    return a;
}

// Unknown addresses, 0 included, are ignored. The contents stay until the block is reused, and
// neighbouring free blocks are not joined.
void w32_free(uint32_t address)
{
    if (w32_alloc_block* b = block_at(address))
        b->in_use = 0;
}

// Gives the block's size, not the requested one: 112 after a request for 100, or more when a
// larger block was reused. An unknown address gives 0.
uint32_t w32_alloc_size(uint32_t address)
{
    w32_alloc_block* b = block_at(address);
    return b ? b->size : 0;
}

// Searches one directory level and returns the matching entry's raw second word: an offset from
// root, with the top bit set when it leads to another directory. A key below 0x10000 is a numeric
// id; anything else is the guest address of a name, where "#123" means id 123. No match gives
// W32_RSRC_NONE.
uint32_t rsrc_find(uint32_t root, uint32_t directory, uint32_t key)
{
    bool by_id = key < 0x10000;
    uint32_t id = key;
    std::string name;
    if (!by_id) {
        name = g_str(key, GUEST_SIZE);
        if (name[0] == '#') {
            by_id = true;
            id = uint32_t(strtoul(name.c_str() + 1, nullptr, 10));
        }
    }
    // The 16-byte directory header ends with two counts, named entries and id entries; the 8-byte
    // entries of both sorts follow as one array.
    uint32_t count = uint32_t(g_rd16(directory + 12)) + g_rd16(directory + 14);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t entry = directory + 16 + 8 * i;
        uint32_t word = g_rd32(entry);
        if (by_id) {
            if (!(word & 0x80000000) && word == id)
                return g_rd32(entry + 4);
            continue;
        }
        if (!(word & 0x80000000))
            continue;
        // With the top bit set, the word is the offset of a name from the root, not from this
        // directory. The name is a 16-bit length followed by 16-bit characters without a
        // terminator.
        uint32_t stored = root + (word & 0x7fffffff);
        uint32_t len = g_rd16(stored);
        if (len != name.size())
            continue;
        bool same = true;
        for (uint32_t j = 0; j < len && same; j++)
            same = tolower(g_rd16(stored + 2 + 2 * j) & 0xff) == tolower((unsigned char)name[j]);
        if (same)
            return g_rd32(entry + 4);
    }
    return W32_RSRC_NONE;
}

// Walks the tree by type, then name, then language, and returns the guest address of the data
// entry, or 0. w32_lock_resource later reads the data's location from that entry.
uint32_t w32_find_resource(uint32_t type, uint32_t name)
{
    uint32_t root = rsrc_root();
    if (!root)
        return 0;
    uint32_t types = rsrc_find(root, root, type);
    if (types == W32_RSRC_NONE || !(types & 0x80000000))
        return 0;
    uint32_t found = rsrc_find(root, root + (types & 0x7fffffff), name);
    if (found == W32_RSRC_NONE)
        return 0;
    // Without the top bit the name leads straight to a data entry, so there is no language level
    // to walk.
    if (!(found & 0x80000000))
        return root + found;
    // The language level: its first entry, whatever its language.
    uint32_t langs = root + (found & 0x7fffffff);
    if (uint32_t(g_rd16(langs + 12)) + g_rd16(langs + 14) == 0)
        return 0;
    // Skips the 16-byte header and the first entry's id word to reach its offset word.
    uint32_t first = g_rd32(langs + 16 + 4);
    return first & 0x80000000 ? 0 : root + first;
}

// A null text is written as an empty string, and size 0 means no limit other than GUEST_SIZE.
uint32_t w32_put_str(uint32_t address, const char* text, uint32_t size)
{
    return uint32_t(g_strput(address, text ? text : "", size ? size : GUEST_SIZE));
}

uint32_t w32_static_str(const char* text)
{
    size_t len = strlen(text);
    uint32_t a = rt_fake_alloc(uint32_t(len + 1));
    g_strput(a, text, len + 1);
    return a;
}

// Returns the length of the full text even when out is too small, as snprintf does. With capacity
// 4, "hello" stores "hel" and a terminator and returns 5; with capacity 0 nothing is written to
// out.
size_t w32_format(char* out, size_t capacity, const char* format, w32_next_word next, void* user)
{
    size_t count = 0;
    // Counts every character but stores only those that leave room for the terminator.
    auto emit = [&](const char* s, size_t len) {
        for (size_t i = 0; i < len; i++, count++)
            if (capacity && count < capacity - 1)
                out[count] = s[i];
    };
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            emit(p++, 1);
            continue;
        }
        // Kept so that an unknown or cut-off conversion can be copied out exactly as written.
        const char* start = p++;
        // The conversion as the host formatter gets it: flags, then width
        // and precision as numbers, each kept within the lengths the game's
        // formatter allowed for its conversion text.
        std::string flags;
        // Counts the characters of the conversion, '%' included. Flags and digits past the limits
        // are still skipped over, so parsing stays in step with the format.
        size_t spec_len = 1;
        for (; *p && strchr("-+ #0", *p); p++)
            if (spec_len < 20) {
                flags += *p;
                spec_len++;
            }
        int64_t width = -1, precision = -1;
        if (*p == '*') {
            // A negative '*' width means left-justify with its absolute value: -8 acts like "-8"
            // in the format. The 64-bit type lets the lowest 32-bit value be negated without
            // overflow.
            int64_t v = int32_t(next(user));
            if (v < 0) {
                flags += '-';
                v = -v;
            }
            width = v;
            spec_len += std::to_string(v).size();
            p++;
        } else {
            for (; isdigit((unsigned char)*p); p++)
                if (spec_len < 24) {
                    width = (width < 0 ? 0 : width) * 10 + (*p - '0');
                    // Clamping after each digit keeps the value small: "9999" goes 9, 99, 512,
                    // 512.
                    width = clamp_field(width);
                    spec_len++;
                }
        }
        bool dot = false;
        if (*p == '.') {
            dot = true;
            spec_len++;
            p++;
            if (*p == '*') {
                int64_t v = int32_t(next(user));
                if (v < 0)
                    dot = false; // a negative precision is no precision
                else
                    precision = v;
                p++;
            } else {
                for (; isdigit((unsigned char)*p); p++)
                    if (spec_len < 28) {
                        precision = (precision < 0 ? 0 : precision) * 10 + (*p - '0');
                        precision = clamp_field(precision);
                        spec_len++;
                    }
            }
        }
        bool long_double = false;
        // Size prefixes are dropped from the host format, because integer arguments arrive as
        // 32-bit words and are passed as int or unsigned; a kept 'l' could make the host read a
        // wider type.
        for (; *p && strchr("FLNhlw", *p); p++)
            if (*p == 'L')
                long_double = true;
        char conv = *p;
        if (!conv) {
            emit(start, size_t(p - start));
            break;
        }
        p++;
        std::string conv_text = "%" + flags;
        if (width >= 0)
            conv_text += std::to_string(clamp_field(width));
        if (dot) {
            conv_text += '.';
            // A dot without digits stays a bare dot, which the host formatter takes as precision
            // 0.
            if (precision >= 0)
                conv_text += std::to_string(clamp_field(precision));
        }
        char buf[CONVERSION];
        int made = -1;
        switch (conv) {
        case '%':
            emit("%", 1);
            continue;
        case 'd':
        case 'i':
            made = snprintf(buf, sizeof buf, (conv_text + 'd').c_str(), int32_t(next(user)));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            made = snprintf(buf, sizeof buf, (conv_text + conv).c_str(), unsigned(next(user)));
            break;
        case 'c':
            made = snprintf(buf, sizeof buf, (conv_text + 'c').c_str(), int(next(user) & 0xff));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            // A double takes two argument words, low half first: 0 and 0x3ff80000 together make
            // 1.5.
            uint64_t lo = next(user);
            uint64_t hi = next(user);
            if (long_double)
                next(user);
            uint64_t bits = hi << 32 | lo;
            double d;
            memcpy(&d, &bits, sizeof d);
            made = snprintf(buf, sizeof buf, (conv_text + conv).c_str(), d);
            break;
        }
        case 's': {
            uint32_t a = next(user);
            char text[CONVERSION];
            // The argument is a guest address, so the string is copied to the host first, cut to
            // the buffer; a null address prints as "(null)".
            if (a)
                g_strget(a, text, sizeof text);
            else
                snprintf(text, sizeof text, "(null)");
            made = snprintf(buf, sizeof buf, (conv_text + 's').c_str(), text);
            break;
        }
        case 'p':
            // Flags, width and precision are ignored here: 1234 prints as 000004D2.
            made = snprintf(buf, sizeof buf, "%08X", unsigned(next(user)));
            break;
        case 'n': {
            // Stores the number of characters produced so far, including those that did not fit in
            // out.
            uint32_t a = next(user);
            if (a)
                g_wr32(a, uint32_t(count));
            continue;
        }
        default:
            emit(start, size_t(p - start));
            continue;
        }
        // snprintf reports the untruncated length, so a longer result is cut to the 511 characters
        // in buf. A failed conversion is negative and adds nothing.
        if (made > 0)
            emit(buf, size_t(made) < sizeof buf ? size_t(made) : sizeof buf - 1);
    }
    if (capacity)
        out[count < capacity - 1 ? count : capacity - 1] = 0;
    return count;
}

// Microseconds from the frame clock while it is on, otherwise from the monotonic clock since
// w32_t0, so the origin must be set before the first reading.
uint64_t w32_us()
{
    if (w32_frame_clock_on())
        return w32_frame_clock_us();
    return (os_clock_ns() - w32_t0) / 1000;
}

uint32_t w32_ms()
{
    // The 32-bit result wraps to 0 after 2^32 ms, about 49.7 days.
    return uint32_t(w32_us() / 1000);
}

// The returned handle is the block's address itself, which is why w32_global_lock can hand back
// its argument and unlocking has nothing to do.
uint64_t w32_global_alloc(const uint32_t* w, int n)
{
    return w32_alloc(rt_arg(w, n, 1));
}

uint64_t w32_global_lock(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0);
}

uint64_t w32_global_unlock(const uint32_t*, int)
{
    return 0;
}

uint64_t w32_global_free(const uint32_t* w, int n)
{
    w32_free(rt_arg(w, n, 0));
    return 0;
}

uint64_t w32_virtual_alloc(const uint32_t* w, int n)
{
    uint32_t address = rt_arg(w, n, 0);
    // Committing memory that an earlier call reserved.
    if (address && block_at(address))
        return address;
    return w32_alloc(rt_arg(w, n, 1));
}

uint64_t w32_virtual_free(const uint32_t* w, int n)
{
    // Only a release frees the block. A decommit leaves it in use, so a later commit at the same
    // address finds it again through block_at.
    if (rt_arg(w, n, 2) & MEM_RELEASE)
        w32_free(rt_arg(w, n, 0));
    return 1;
}

uint64_t w32_get_module_handle(const uint32_t* w, int n)
{
    // Only a null name, meaning the program itself, gets a module; a named module gives 0.
    return rt_arg(w, n, 0) ? 0 : W32_MODULE;
}

uint64_t w32_get_module_file_name(const uint32_t* w, int n)
{
    if (!modname) {
        char text[16];
        snprintf(text, sizeof text, "%c:\\KX5.EXE", w32_cd_letter());
        modname_text = text;
        modname = w32_static_str(text);
    }
    uint32_t buffer = rt_arg(w, n, 1), size = rt_arg(w, n, 2);
    if (!buffer || !size)
        return 0;
    return g_strput(buffer, modname_text.c_str(), size);
}

uint64_t w32_load_library(const uint32_t* w, int n)
{
    // Nothing is loaded: the handle merely owns a copy of the name, which w32_free_library or
    // w32_handles_reset deletes.
    return w32_handle_new(W32_LIBRARY, new std::string(g_str(rt_arg(w, n, 0), GUEST_SIZE)));
}

uint64_t w32_free_library(const uint32_t* w, int n)
{
    uint32_t h = rt_arg(w, n, 0);
    auto* name = static_cast<std::string*>(w32_handle_get(h, W32_LIBRARY));
    if (!name)
        return 0;
    // Freeing the entry does not free its object, so the name is deleted here. A second call with
    // the freed handle finds no library and returns 0.
    delete name;
    w32_handle_free(h);
    return 1;
}

uint64_t w32_get_proc_address(const uint32_t* w, int n)
{
    uint32_t name = rt_arg(w, n, 1);
    // Values below 0x10000 are ordinals, not name addresses, and are not looked up.
    if (name < 0x10000)
        return 0;
    std::string text = g_str(name, GUEST_SIZE);
    uint32_t slot = rt_import_slot(text.c_str());
    if (!slot)
        fprintf(stderr, "kx5: GetProcAddress(%s) not available\n", text.c_str());
    // The slot's address serves as the function address: start-up makes each import slot hold its
    // own address, so calling this value is the same as calling through the slot.
    return slot;
}

uint64_t w32_find_resource_a(const uint32_t* w, int n)
{
    // The call passes module, name, type, while the helper takes the type first.
    return w32_find_resource(rt_arg(w, n, 2), rt_arg(w, n, 1));
}

uint64_t w32_load_resource(const uint32_t* w, int n)
{
    return rt_arg(w, n, 1);
}

uint64_t w32_lock_resource(const uint32_t* w, int n)
{
    uint32_t entry = rt_arg(w, n, 0);
    // The data entry's first word is relative to the image base, unlike the directory offsets,
    // which count from the resource root.
    return entry ? W32_MODULE + g_rd32(entry) : 0;
}

uint64_t w32_free_resource(const uint32_t*, int)
{
    return 0;
}

uint64_t w32_lstrlen(const uint32_t* w, int n)
{
    uint32_t a = rt_arg(w, n, 0);
    return a ? g_strnlen(a, GUEST_SIZE) : 0;
}

uint64_t w32_lstrcpy(const uint32_t* w, int n)
{
    uint32_t dst = rt_arg(w, n, 0), src = rt_arg(w, n, 1);
    if (!dst || !src)
        return 0;
    // The extra byte carries the terminator along.
    g_move(dst, src, g_strnlen(src, GUEST_SIZE) + 1);
    return dst;
}

uint64_t w32_lstrcat(const uint32_t* w, int n)
{
    uint32_t dst = rt_arg(w, n, 0), src = rt_arg(w, n, 1);
    if (!dst || !src)
        return 0;
    uint32_t end = uint32_t(dst + g_strnlen(dst, GUEST_SIZE));
    g_move(end, src, g_strnlen(src, GUEST_SIZE) + 1);
    return dst;
}

uint64_t w32_lstrcmp(const uint32_t* w, int n)
{
    std::string a = g_str(rt_arg(w, n, 0), GUEST_SIZE), b = g_str(rt_arg(w, n, 1), GUEST_SIZE);
    // Case is ignored first and only breaks ties, so "a" sorts before "B" although its byte value
    // is higher, while "A" and "a" still differ.
    int r = compare(a, b, true);
    if (r == 0)
        r = compare(a, b, false);
    return uint32_t(r);
}

uint64_t w32_wsprintf(const uint32_t* w, int n)
{
    // Words 0 and 1 are the buffer and the format, so the formatter's arguments start at word 2.
    call_words args{w, n, 2};
    return wsprintf_to(rt_arg(w, n, 0), rt_arg(w, n, 1), next_call_word, &args);
}

uint64_t w32_wvsprintf(const uint32_t* w, int n)
{
    // Here word 2 is the guest address of the argument list, and next_guest_word advances this
    // local copy.
    uint32_t at = rt_arg(w, n, 2);
    return wsprintf_to(rt_arg(w, n, 0), rt_arg(w, n, 1), next_guest_word, &at);
}

uint64_t w32_get_command_line(const uint32_t*, int)
{
    // Built once, so a changed setting shows only after w32_memory_reset.
    if (!cmdline) {
        // The game sees itself started from its CD drive.
        const char* extra = settings_str("debug.cmdline", nullptr);
        bool has = extra && extra[0];
        char text[512];
        snprintf(text, sizeof text, "%c:\\KX5.EXE%s%s", w32_cd_letter(), has ? " " : "", has ? extra : "");
        cmdline = w32_static_str(text);
    }
    return cmdline;
}

uint64_t w32_get_environment_strings(const uint32_t*, int)
{
    if (!envstr) {
        envstr = rt_fake_alloc(16);
        // All zeros reads as an empty environment: a list that ends at once.
        g_fill(envstr, 0, 16);
    }
    return envstr;
}

uint64_t w32_get_version(const uint32_t*, int)
{
    return W32_VERSION;
}

uint64_t w32_query_performance_frequency(const uint32_t* w, int n)
{
    // Must match the microsecond unit of w32_us, which the performance counter returns; changing
    // one alone would skew the game's timing.
    put_out64(rt_arg(w, n, 0), 1000000);
    return 1;
}

uint64_t w32_query_performance_counter(const uint32_t* w, int n)
{
    put_out64(rt_arg(w, n, 0), w32_us());
    return 1;
}

uint64_t w32_co_initialize(const uint32_t*, int)
{
    return 0;
}

uint64_t w32_co_uninitialize(const uint32_t*, int)
{
    return 0;
}

uint64_t w32_rtl_unwind(const uint32_t*, int)
{
    return 0;
}

// The ole32 calls can share this table because the binder tries that prefix too. A name the game
// does not import only prints a line, and the remaining rows are still bound.
RT_BIND_TABLE(win32_memory)
{
    static const w32_import rows[] = {
        {"FindResourceA", w32_find_resource_a},
        {"FreeLibrary", w32_free_library},
        {"FreeResource", w32_free_resource},
        {"GetCommandLineA", w32_get_command_line},
        {"GlobalAlloc", w32_global_alloc},
        {"GlobalFree", w32_global_free},
        {"GlobalLock", w32_global_lock},
        {"GlobalUnlock", w32_global_unlock},
        {"LoadLibraryA", w32_load_library},
        {"LoadResource", w32_load_resource},
        {"LockResource", w32_lock_resource},
        {"QueryPerformanceCounter", w32_query_performance_counter},
        {"QueryPerformanceFrequency", w32_query_performance_frequency},
        {"lstrcatA", w32_lstrcat},
        {"lstrcmpA", w32_lstrcmp},
        {"lstrcpyA", w32_lstrcpy},
        {"lstrlenA", w32_lstrlen},
        {"GetEnvironmentStrings", w32_get_environment_strings},
        {"GetModuleFileNameA", w32_get_module_file_name},
        {"GetModuleHandleA", w32_get_module_handle},
        {"GetProcAddress", w32_get_proc_address},
        {"GetVersion", w32_get_version},
        {"RtlUnwind", w32_rtl_unwind},
        {"VirtualAlloc", w32_virtual_alloc},
        {"VirtualFree", w32_virtual_free},
        {"wsprintfA", w32_wsprintf},
        {"wvsprintfA", w32_wvsprintf},
        {"CoInitialize", w32_co_initialize},
        {"CoUninitialize", w32_co_uninitialize},
    };
    for (const w32_import& r : rows)
        w32_bind_kernel_import(r.name, r.fn);
}
