#include "host/runtime/guest_mem.h"

#include "host/runtime/bind.h"
#include "host/os/os.h"
#include "host/os/os_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

uint8_t* rt_base = nullptr;

namespace {

uint32_t heap_top = GUEST_HEAP_BASE;
uint32_t fake_top = GUEST_FAKE_BASE;
constexpr int SLICES = int((GUEST_MAIN_STACK_LO - GUEST_SLICES_LO) / GUEST_SLICE_SIZE);
// Bit i set: the slice whose high end is 0x3700000 - i x 0x80000 is taken.
// Finished threads give theirs back, so the process may start any number of
// threads over its life, only 14 at a time.
uint32_t slices_taken;
std::mutex slice_lock;

thread_local uint32_t stack_top;
thread_local uint32_t stack_lo;
thread_local uint32_t stack_hi;
thread_local uint32_t frames_committed;
thread_local int slice_number; // 1 + the slice's bit, 0 without a slice
thread_local bool game_thread;  // a game thread other than the main one

// The host byte of a guest address; the block's own code only.
uint8_t* host_at(uint32_t a)
{
    return rt_base + (a & GUEST_MASK);
}

uint32_t round16(uint32_t len)
{
    return uint32_t((uint64_t(len) + 15) & ~uint64_t(15));
}

// The test build follows every frame with a red zone, checked when the frame
// is popped, so that a write past a frame is found where it happens rather
// than as a caller's damaged record. A push lays the zone below its frame,
// where the next frame ends; a thread's first frame ends at the top of its
// stack, which nothing follows.
#ifdef PELLVANE_RED_ZONES
constexpr uint32_t RED_ZONE = 256;
#else
constexpr uint32_t RED_ZONE = 0;
#endif
constexpr uint8_t RED = 0xfd;

void red_zone_check(uint32_t frame, uint32_t n)
{
    if constexpr (RED_ZONE == 0)
        return;
    const std::span<uint8_t> zone = g_span(frame + n, RED_ZONE);
    // Every guest call pops a frame: the whole zone is compared at once, the
    // bytes one by one only to name the first damaged one.
    static const auto reds = [] {
        std::array<uint8_t, RED_ZONE> r;
        r.fill(RED);
        return r;
    }();
    if (memcmp(zone.data(), reds.data(), zone.size()) == 0)
        return;
    for (size_t i = 0; i < zone.size(); i++)
        if (zone[i] != RED) {
            char what[160];
            snprintf(what, sizeof what, "write past the guest frame of %s at +%u of the frame",
                     rt_running_name(), unsigned(n + i));
            rt_stop(what, frame);
        }
}

} // namespace

int rt_mem_reserve()
{
    rt_mem_release();
    rt_base = static_cast<uint8_t*>(os_reserve(GUEST_SIZE));
    heap_top = GUEST_HEAP_BASE;
    fake_top = GUEST_FAKE_BASE;
    slices_taken = 0;
    stack_top = stack_lo = frames_committed = 0;
    return rt_base ? 0 : -1;
}

void rt_mem_release()
{
    if (rt_base)
        os_release(rt_base, GUEST_SIZE);
    rt_base = nullptr;
}

uint32_t rt_frame_push(uint32_t len)
{
    if (stack_top == 0) {
        stack_top = stack_hi = GUEST_FAKE_BASE;
        stack_lo = GUEST_MAIN_STACK_LO;
        frames_committed = GUEST_FAKE_BASE;
    }
    const uint32_t n = round16(len);
    // An empty frame takes nothing, not even a red zone: there is nothing to write past.
    if (n == 0)
        return stack_top;
    if (uint64_t(n) + RED_ZONE > stack_top - stack_lo)
        rt_stop("frame stack full", n);
    const uint32_t frame = stack_top - n;
    const uint32_t low = frame - RED_ZONE;
    if (low < frames_committed) {
        uint32_t from = std::max(stack_lo, low & ~0xffffu);
        if (os_commit(host_at(from), frames_committed - from) != 0)
            rt_stop("frames: out of memory", frames_committed - from);
        frames_committed = from;
    }
    memset(host_at(frame), 0, n);
    memset(host_at(low), RED, RED_ZONE);
    stack_top = low;
    return frame;
}

void rt_frame_pop(uint32_t len)
{
    const uint32_t n = round16(len);
    if (n == 0)
        return;
    const uint32_t frame = stack_top + RED_ZONE;
    if (RED_ZONE && frame + n < stack_hi)
        red_zone_check(frame, n);
    stack_top = frame + n;
}

uint32_t rt_frame_red_zone()
{
    return RED_ZONE;
}

uint32_t rt_frame_top()
{
    return stack_top;
}

void rt_frame_set_top(uint32_t top)
{
    stack_top = top;
}

void rt_thread_begin()
{
    game_thread = true;
    uint32_t hi = 0;
    {
        std::lock_guard<std::mutex> g(slice_lock);
        for (int i = 0; i < SLICES; i++) {
            if (!(slices_taken & (1u << i))) {
                slices_taken |= 1u << i;
                hi = GUEST_MAIN_STACK_LO - uint32_t(i) * GUEST_SLICE_SIZE;
                slice_number = i + 1;
                break;
            }
        }
    }
    if (hi == 0)
        rt_stop("no frame slice left for a thread", 0);
    stack_top = stack_hi = frames_committed = hi;
    stack_lo = hi - GUEST_SLICE_SIZE;
}

bool rt_on_game_thread()
{
    return game_thread;
}

void rt_thread_end()
{
    if (slice_number == 0)
        return;
    {
        std::lock_guard<std::mutex> g(slice_lock);
        slices_taken &= ~(1u << (slice_number - 1));
    }
    slice_number = 0;
    // An empty, non-zero stack: a stray push stops the program instead of
    // landing on the main thread's frames.
    stack_top = stack_lo = frames_committed = GUEST_SLICES_LO;
}

uint32_t rt_heap_grow(uint32_t len)
{
    uint64_t n = (uint64_t(len) + 15) & ~uint64_t(15); // a length near 4 GB must not round to 0
    if (heap_top + n > GUEST_HEAP_END)
        return 0;
    if (os_commit(host_at(heap_top), n) != 0)
        return 0;
    os_zero(host_at(heap_top), n);
    uint32_t at = heap_top;
    heap_top += uint32_t(n);
    return at;
}

uint32_t rt_fake_alloc(uint32_t len)
{
    uint32_t n = round16(len);
    if (uint64_t(fake_top) + n > GUEST_SIZE)
        rt_stop("fake area full", n);
    uint32_t at = fake_top;
    fake_top += n;
    return at;
}

void* rt_mem_cb(void*, uint32_t address)
{
    return host_at(address);
}

int rt_is_host_ptr(uint64_t value)
{
    return (value >> 32) != 0;
}

size_t g_read(uint32_t a, void* dst, size_t len)
{
    size_t n = std::min(len, g_room(a));
    if (n)
        memcpy(dst, host_at(a), n);
    return n;
}

size_t g_write(uint32_t a, const void* src, size_t len)
{
    size_t n = std::min(len, g_room(a));
    if (n)
        memcpy(host_at(a), src, n);
    return n;
}

size_t g_move(uint32_t dst, uint32_t src, size_t len)
{
    size_t n = std::min({len, g_room(dst), g_room(src)});
    if (n)
        memmove(host_at(dst), host_at(src), n);
    return n;
}

size_t g_fill(uint32_t a, int value, size_t len)
{
    size_t n = std::min(len, g_room(a));
    memset(host_at(a), value, n);
    return n;
}

int64_t g_read_fd(int fd, uint32_t a, uint64_t len)
{
    uint64_t want = std::min<uint64_t>(len, g_room(a)), got = 0;
    while (got < want) {
        int64_t r = os_read(fd, host_at(uint32_t(a + got)), size_t(want - got));
        if (r < 0)
            return got ? int64_t(got) : -1;
        if (r == 0)
            break;
        got += uint64_t(r);
    }
    return int64_t(got);
}

uint64_t guest_detail::rd_wrapped(uint32_t a, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= uint64_t(*host_at(a + i)) << (8 * i);
    return v;
}

void guest_detail::wr_wrapped(uint32_t a, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        *host_at(a + i) = uint8_t(v >> (8 * i));
}

size_t g_strnlen(uint32_t a, size_t max)
{
    return strnlen(reinterpret_cast<const char*>(host_at(a)), std::min(max, g_room(a)));
}

std::string g_str(uint32_t a, size_t max)
{
    if (!a)
        return {};
    return std::string(reinterpret_cast<const char*>(host_at(a)), g_strnlen(a, max));
}

size_t g_strget(uint32_t a, char* out, size_t size)
{
    if (size == 0)
        return 0;
    size_t n = g_strnlen(a, size - 1);
    memcpy(out, host_at(a), n);
    out[n] = 0;
    return n;
}

size_t g_strput(uint32_t a, const char* s, size_t max)
{
    size_t room = std::min(max, g_room(a));
    if (room == 0)
        return 0;
    size_t n = std::min(strlen(s), room - 1);
    memcpy(host_at(a), s, n);
    host_at(a)[n] = 0;
    return n;
}
