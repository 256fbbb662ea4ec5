/*
 * Passes host buffers to game functions that can only address guest memory. Every entry point ends
 * in xcall_n, which sorts the arguments into plain words, memory already in the guest block, and
 * memory outside it. Only the last kind needs the temporary frame, which holds a working copy for
 * the callee and an untouched copy to compare with after the call. u_call and u_call_n add an
 * argument limit and the shape used for imports before they go the same way.
 */
#include "game/net/host_memory_calls.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/guest_record.h"
#include "host/runtime/loader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The limit covers the whole stretch from the lowest buffer to the end of the highest, and so
// bounds the size of the frame.
constexpr uintptr_t MAX_APART = 64 * 1024;
constexpr int MAX_ARGS = U_CALL_MAX_ARGS;

// The guest address of host memory inside the guest block, or 0.
uint32_t guest_of(const void* p, size_t size)
{
    const std::span<uint8_t> block = g_span(0, GUEST_SIZE);
    const uintptr_t at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(block.data());
    if (!block.data() || at < base || at - base + size > GUEST_SIZE)
        return 0;
    return uint32_t(at - base);
}

uint32_t xcall_n(uint32_t function, const xarg* list, size_t size)
{
    uint32_t words[MAX_ARGS] = {};
    const int count = int(std::min<size_t>(size, MAX_ARGS));
    uintptr_t lo = UINTPTR_MAX, hi = 0;
    for (int i = 0; i < count; i++) {
        const xarg& a = list[i];
        if (!a.host || guest_of(a.host, a.size))
            continue;
        lo = std::min(lo, reinterpret_cast<uintptr_t>(a.host));
        hi = std::max(hi, reinterpret_cast<uintptr_t>(a.host) + a.size);
    }
    // lo is still at its start value when no argument needs copying, so the call goes straight
    // through without a frame.
    if (lo == UINTPTR_MAX) {
        for (int i = 0; i < count; i++) {
            const xarg& a = list[i];
            words[i] = a.host ? guest_of(a.host, a.size) : a.word;
        }
        return uint32_t(rt_call(function, words, count));
    }
    if (hi - lo > MAX_APART)
        rt_stop("host locals too far apart", uint32_t(hi - lo));
    // Only the caller's own buffers are copied, so no byte between them is
    // read or written; the second frame keeps what the callee was given.
    const uint32_t span = uint32_t(hi - lo);
    // Rounded up to a multiple of 16: a span of 20 gives (20 + 15) & ~15 = 32, so 64 bytes are
    // pushed for the two copies.
    const uint32_t room = (span + 15) & ~15u;
    const uint32_t frame = rt_frame_push(2 * room);
    const uint32_t given = frame + room;
    g_fill(frame, 0, 2 * room);
    for (int i = 0; i < count; i++) {
        const xarg& a = list[i];
        if (a.host && !guest_of(a.host, a.size)) {
            // Offsets from lo are kept, so buffers that overlap or touch on the host do so in the
            // frame too, and one passed twice gets one guest address.
            const uint32_t at = frame + uint32_t(reinterpret_cast<uintptr_t>(a.host) - lo);
            g_write(at, a.host, a.size);
            g_write(given + (at - frame), a.host, a.size);
            words[i] = at;
        } else {
            words[i] = a.host ? guest_of(a.host, a.size) : a.word;
        }
    }
    const uint32_t r = uint32_t(rt_call(function, words, count));
    for (int i = 0; i < count; i++) {
        const xarg& a = list[i];
        if (!a.host || guest_of(a.host, a.size))
            continue;
        const uint32_t at = frame + uint32_t(reinterpret_cast<uintptr_t>(a.host) - lo);
        uint8_t* out = static_cast<uint8_t*>(a.host);
        // The callee's bytes and the copy it was given, byte by byte.
        for (uint32_t k = 0; k < a.size; k++) {
            // A byte the callee left alone is not written back, so a change made to the host
            // buffer by other means during the call survives.
            const uint8_t now = guest::ref<uint8_t>(at + k), was = guest::ref<uint8_t>(given + (at - frame) + k);
            if (now != was)
                out[k] = now;
        }
    }
    rt_frame_pop(2 * room);
    return r;
}

} // namespace

uint32_t xcall(uint32_t function, std::initializer_list<xarg> args)
{
    return xcall_n(function, args.begin(), args.size());
}

uint32_t u_call_n(uint32_t function, const xarg* args, size_t count)
{
    if (count > size_t(U_CALL_MAX_ARGS))
        rt_stop("too many arguments", uint32_t(count));
    // With six words, an import receives the last two; with four or fewer it receives none.
    if (rt_import_name(function)) {
        const size_t skip = std::min<size_t>(count, 4);
        return xcall_n(function, args + skip, count - skip);
    }
    return xcall_n(function, args, count);
}

uint32_t u_call(uint32_t function, std::initializer_list<xarg> args)
{
    return u_call_n(function, args.begin(), args.size());
}
