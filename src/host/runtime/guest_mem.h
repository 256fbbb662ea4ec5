// Guest memory: one 64 MB block holding the game's image, heap, frames and
// the fake area, reached by 32-bit guest addresses.
#pragma once
#include <cstddef>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

constexpr uint32_t GUEST_SIZE = 0x4000000;
constexpr uint32_t GUEST_MASK = 0x3ffffff;

constexpr uint32_t GUEST_IMAGE_BASE = 0x400000;
constexpr uint32_t GUEST_HEAP_BASE = 0x1000000;
constexpr uint32_t GUEST_HEAP_END = 0x3000000;
constexpr uint32_t GUEST_SLICES_LO = 0x3000000;
constexpr uint32_t GUEST_SLICE_SIZE = 0x80000;
constexpr uint32_t GUEST_MAIN_STACK_LO = 0x3700000;
constexpr uint32_t GUEST_FAKE_BASE = 0x3f00000;

// Host address of the block; null while no block is reserved. Only the
// runtime makes pointers of it; other code goes through the calls below.
extern uint8_t* rt_base;

// Reserves the zeroed block and sets heap, fake area, slices and the calling
// thread's frames to their initial state. 0, or -1 when it cannot be had.
int rt_mem_reserve();
// Releases the block; rt_base becomes null.
void rt_mem_release();

// A frame of len bytes (rounded up to 16), zeroed; popped with the same len.
// The test build follows each frame with a red zone of rt_frame_red_zone()
// bytes (0 in the product), checked at the pop: a write past the frame stops
// the program with the running binding's name and the offset.
uint32_t rt_frame_push(uint32_t len);
void rt_frame_pop(uint32_t len);
uint32_t rt_frame_red_zone();
// The calling thread's current frame top (0 before its first frame).
uint32_t rt_frame_top();
// Moves the calling thread's frame top back up to a top it had before (a
// long jump giving back the frames taken since).
void rt_frame_set_top(uint32_t top);
// Marks the calling thread as a game thread other than the main one and
// gives it a slice of the frame area; no slice left stops the program.
void rt_thread_begin();
// True on a thread that rt_thread_begin marked, even once it has ended.
bool rt_on_game_thread();
// Gives the calling game thread's slice back for a later thread; the thread
// pushes no frame after it. Nothing happens on a thread without a slice.
void rt_thread_end();
uint32_t rt_heap_grow(uint32_t len);
uint32_t rt_fake_alloc(uint32_t len);
void* rt_mem_cb(void* user, uint32_t address);
int rt_is_host_ptr(uint64_t value);

// Bounds-checked access. Outside the runtime, guest memory is reached only
// through these calls, so nothing outside the block is ever touched, whatever
// address or length the game or a file supplies.

// True while the block is reserved.
inline bool rt_mem_reserved() { return rt_base != nullptr; }
// Bytes from a guest address to the end of the block (addresses wrap modulo 64 MB).
inline size_t g_room(uint32_t a) { return GUEST_SIZE - (a & GUEST_MASK); }
// The len bytes at a as host memory; empty with a null data() when they would
// run past the end of the block or no block is reserved.
inline std::span<uint8_t> g_span(uint32_t a, uint64_t len)
{
    if (!rt_base || len > g_room(a))
        return {};
    return {rt_base + (a & GUEST_MASK), size_t(len)};
}

// Copies cut at the end of the block; they return the bytes copied.
size_t g_read(uint32_t a, void* dst, size_t len);
size_t g_write(uint32_t a, const void* src, size_t len);
size_t g_move(uint32_t dst, uint32_t src, size_t len);
size_t g_fill(uint32_t a, int value, size_t len);

// A record copied whole from or to a; false, and nothing copied, when it
// would run past the end of the block.
template <class T> bool g_get(uint32_t a, T& out)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::span<uint8_t> s = g_span(a, sizeof(T));
    if (s.empty())
        return false;
    memcpy(&out, s.data(), sizeof(T));
    return true;
}
template <class T> bool g_put(uint32_t a, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::span<uint8_t> s = g_span(a, sizeof(T));
    if (s.empty())
        return false;
    memcpy(s.data(), &value, sizeof(T));
    return true;
}

// Reads from a host descriptor into the len bytes at a, cut at the end of the
// block, until they are full, the file ends or a read fails. The bytes read,
// or -1 when a read failed before any byte came.
int64_t g_read_fd(int fd, uint32_t a, uint64_t len);

namespace guest_detail {
uint64_t rd_wrapped(uint32_t a, int bytes);
void wr_wrapped(uint32_t a, uint64_t v, int bytes);

template <class T> T rd(uint32_t a)
{
    if (g_room(a) < sizeof(T)) [[unlikely]]
        return T(rd_wrapped(a, int(sizeof(T))));
    T v;
    memcpy(&v, rt_base + (a & GUEST_MASK), sizeof(T));
    return v;
}

template <class T> void wr(uint32_t a, T v)
{
    if (g_room(a) < sizeof(T)) [[unlikely]]
        wr_wrapped(a, v, int(sizeof(T)));
    else
        memcpy(rt_base + (a & GUEST_MASK), &v, sizeof(T));
}
} // namespace guest_detail

// Little-endian words; a word that straddles the end wraps byte by byte.
inline uint8_t g_rd8(uint32_t a) { return rt_base[a & GUEST_MASK]; }
inline uint16_t g_rd16(uint32_t a) { return guest_detail::rd<uint16_t>(a); }
inline uint32_t g_rd32(uint32_t a) { return guest_detail::rd<uint32_t>(a); }
inline uint64_t g_rd64(uint32_t a) { return guest_detail::rd<uint64_t>(a); }
inline void g_wr8(uint32_t a, uint8_t v) { rt_base[a & GUEST_MASK] = v; }
inline void g_wr16(uint32_t a, uint16_t v) { guest_detail::wr(a, v); }
inline void g_wr32(uint32_t a, uint32_t v) { guest_detail::wr(a, v); }
inline void g_wr64(uint32_t a, uint64_t v) { guest_detail::wr(a, v); }
// The game's single and double floats, stored as their bits.
inline float g_rdf(uint32_t a) { return std::bit_cast<float>(g_rd32(a)); }
inline void g_wrf(uint32_t a, float f) { g_wr32(a, std::bit_cast<uint32_t>(f)); }
inline double g_rdd(uint32_t a) { return std::bit_cast<double>(g_rd64(a)); }

// Length of the text at a, stopping at max or at the end of the block.
size_t g_strnlen(uint32_t a, size_t max);
// The text at a, at most max bytes, up to its terminator or the end of the
// block; "" for the null address 0, which every caller takes as no text.
std::string g_str(uint32_t a, size_t max);
// Copies the text at a into out (always terminated when size > 0); returns its length.
size_t g_strget(uint32_t a, char* out, size_t size);
// Writes s and its terminator at a, cut to fit max bytes and the block; returns
// the characters written, terminator excluded.
size_t g_strput(uint32_t a, const char* s, size_t max);
