/*
 * Serves allocations by asking the chain of heap regions one by one, and builds object arrays
 * element by element. The heap words carry state between calls: rover and hint let game_malloc
 * skip regions known to be too small, and heap_last_free often spares game_free the walk. Both
 * work between the hook lock and unlock, so a plain early return must come before the lock.
 */
#include "game/platform/heap.h"

#include "game/engine/calls.h"
#include "host/gamelib/crt_records.h"
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t MALLOC_MAX = 0xFFFFFFD4;
// A walk of the region chain ends after this many regions, should the game
// have linked one into itself.
constexpr int CHAIN_BOUND = CRT_MAX_HEAPS + 1;

constexpr guest::ref<uint32_t> first_region{CRT_HEAP_CHAIN};

uint32_t next_region(uint32_t r) { return crt_heap_region{r}.next(); }
uint32_t region_room(uint32_t r) { return crt_heap_region{r}.largest_free(); }

} // namespace

uint32_t game_malloc(const rt_callbacks* cb, uint32_t n, uint32_t w)
{
    if (n == 0 || n > MALLOC_MAX)
        return 0;
    en_call(cb, gf::crt_hook_lock);
    // Rounded up to 4 bytes with a floor of 12: 5 gives 12, 13 gives 16. Only the choice of the
    // starting region uses this; the region allocator gets the plain n.
    const uint32_t need = n < 12 ? 12 : (n + 3) & ~3u;
    bool grown = false;
    uint32_t block = 0;
    for (;;) {
        uint32_t r;
        // With a hint of 40 and a need of 64, no region before the rover can serve, so the search
        // starts at the rover.
        if (heap_hint.get() < need && heap_rover.get() != 0) {
            r = heap_rover.get();
        } else {
            heap_hint.set(0);
            r = first_region;
        }
        // Every region passed is asked, whatever its largest free size says.
        for (int i = 0; r && i < CHAIN_BOUND && !block; i++, r = next_region(r)) {
            heap_rover.set(r);
            block = en_call(cb, gf::crt_heap_alloc_in, n, w & 0xffff, r);
            if (!block && heap_hint.get() < region_room(r))
                heap_hint.set(region_room(r));
        }
        if (block)
            break;
        // One successful growth is allowed per round; a nonzero answer from crt_heap_nomem starts
        // a new round.
        if (!grown && en_call(cb, gf::crt_heap_grow, n)) {
            grown = true;
            continue;
        }
        if (!en_call(cb, gf::crt_heap_nomem, n))
            break;
        grown = false;
    }
    heap_busy.set(0);
    en_call(cb, gf::crt_hook_unlock);
    return block;
}

uint32_t game_free(const rt_callbacks* cb, uint32_t p, uint32_t w)
{
    if (!p)
        return 0;
    en_call(cb, gf::crt_hook_lock);
    uint32_t r = heap_last_free.get();
    // The last region's next is 0, so a block there fails this test and takes the walk, which
    // stops at that region.
    if (!(r != 0 && r <= p && p < next_region(r))) {
        // The region holding p, else the last one.
        r = first_region;
        for (int i = 0; r && i < CHAIN_BOUND; i++) {
            const uint32_t next = next_region(r);
            if (next == 0 || (r <= p && p < next))
                break;
            r = next;
        }
    }
    en_call(cb, gf::crt_heap_free_in, p, w & 0xffff, r);
    heap_last_free.set(r);
    // Without this, the next search could start at the rover and pass over the room just freed
    // before it.
    if (r < heap_rover.get() && heap_hint.get() < region_room(r))
        heap_hint.set(region_room(r));
    heap_busy.set(0);
    en_call(cb, gf::crt_hook_unlock);
    return 0;
}

uint32_t array_construct(const rt_callbacks* cb, uint32_t a, uint32_t count, uint32_t descriptor)
{
    if (!a)
        return 0;
    // The runtime's array record in this frame counts the elements built, so
    // an unwind destroys only those.
    const uint32_t f = cb->frame;
    const uint32_t head = en_call(cb, gf::crt_eh_array_frame, a, f);
    const crt_array_descriptor d{descriptor};
    const crt_frame frame{f};
    const uint32_t ctor = d.constructor(), size = d.element_size();
    for (uint32_t element = a; frame.state() < count; element += size) {
        en_call_at(cb, ctor, {element});
        // Counted only once the constructor has returned, so an element that fails halfway is not
        // among those destroyed.
        frame.state() += 1;
    }
    guest::ref<uint32_t>{head} = frame.previous().get();
    return frame.array();
}
