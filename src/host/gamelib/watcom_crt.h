// The game compiler's runtime library where it touches the host: the game's
// heaps, operator new, exception-frame registration, program start, library
// slots, setjmp/longjmp of the quit point and the formatter (table watcom_crt).
#pragma once
#include "host/gamelib/crt_records.h"
#include "host/runtime/game_functions.h"
#include <csetjmp>
#include <cstdint>
#include <vector>

// Guest words of the game's runtime.
constexpr uint32_t CRT_HEAP_CHAIN = 0x4e8e34; // the game's first heap
constexpr uint32_t CRT_EH_HEAD = 0xc8b9c0;    // head of the exception-frame chain
constexpr uint32_t CRT_NEW_HANDLER = 0xc8b9dc; // (size) -> non-zero to retry
constexpr uint32_t CRT_NEW_HANDLER2 = 0xc8b9d8; // () ; always retries
constexpr uint32_t CRT_HOOK_FIRST = 0x4e89c4;
constexpr uint32_t CRT_HOOK_LAST = 0x4e8a04;

constexpr int CRT_MAX_HEAPS = 64;
constexpr uint32_t CRT_HEAP_FIRST_SIZE = 0x1800000;
constexpr uint32_t CRT_HEAP_LATER_SIZE = 0x100000;
// An array descriptor of this kind stops the array initialiser.
constexpr uint8_t CRT_DESC_KIND_REFUSED = 4;

constexpr uint32_t CRT_JMP_BUF_SIZE = 48;

// One free run of a heap.
struct crt_run {
    uint32_t address;
    uint32_t size;
};

// One heap: guest range and its free runs, sorted by address.
struct crt_heap {
    uint32_t base;
    uint32_t end;
    std::vector<crt_run> runs;
};

int crt_heap_count();
const crt_heap* crt_heap_at(int i);
// Forgets the heaps, the last operator new and the quit point.
void crt_reset();

// What the last operator new returned and its count and descriptor words,
// which an array initialiser called without them takes.
struct crt_new_record {
    uint32_t last;
    uint32_t edx;
    uint32_t ebx;
};
const crt_new_record* crt_new_last();

// The quit point's host side. A long jump comes back into the host frame that
// armed the quit point, so that frame takes the host context itself and then
// calls the game's setjmp, which adopts it:
//
//     crt_quit_host host;   // lives as long as the quit point may be used
//     uint32_t r;
//     CRT_QUIT_SETJMP(host, r, rt_call(0x4c47e8, words, 1));
//
// r is 0 after the call, or the value of a long jump that came back. Locals of
// that frame changed after the macro and read after a jump must be volatile
// (or live in guest memory). When the frame returns, the quit point goes with
// it: a later long jump stops as one to a point nobody armed.
struct crt_quit_host {
    jmp_buf env;
    int depth = 0; // the dispatcher's depth where the jump lands
    crt_quit_host() = default;
    crt_quit_host(const crt_quit_host&) = delete;
    crt_quit_host& operator=(const crt_quit_host&) = delete;
    ~crt_quit_host();
};
// Offers the host context to the next setjmp of the game (null withdraws it).
void crt_quit_offer(crt_quit_host* host);
// The value of the long jump that came back.
uint32_t crt_jump_value();

#define CRT_QUIT_SETJMP(host, result, call)                                   \
    do {                                                                       \
        if (setjmp((host).env) == 0) {                                         \
            crt_quit_offer(&(host));                                           \
            (result) = uint32_t(call);                                         \
            crt_quit_offer(nullptr);                                           \
        } else {                                                               \
            (result) = crt_jump_value();                                       \
        }                                                                      \
    } while (0)

// The formatter's argument function: reads the guest word at the guest
// address held in *state (a uint32_t) and advances it by 4.
uint32_t crt_va_next(void* state);

// The bound functions; argument words in the game's register order.
uint64_t c_setjmp(const uint32_t* w, int n);
uint64_t c_longjmp(const uint32_t* w, int n);
uint64_t c_heap_grow(const uint32_t* w, int n);
uint64_t c_heap_alloc(const uint32_t* w, int n);
uint64_t c_heap_free(const uint32_t* w, int n);
uint64_t c_heap_nomem(const uint32_t* w, int n);
uint64_t c_new(const uint32_t* w, int n);
uint64_t c_eh_push(const uint32_t* w, int n);
uint64_t c_eh_pop(const uint32_t* w, int n);
uint64_t c_eh_array_frame(const uint32_t* w, int n);
uint64_t c_app_init(const uint32_t* w, int n);
uint64_t c_app_argc(const uint32_t* w, int n);
uint64_t c_app_argv(const uint32_t* w, int n);
uint64_t c_lib_load(const uint32_t* w, int n);
uint64_t c_lib_free(const uint32_t* w, int n);
uint64_t c_vformat(const uint32_t* w, int n);

// The table's function, registered as area watcom_crt.
void rt_bind_watcom_crt();
