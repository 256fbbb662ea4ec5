/*
 * Keeps a free list over memory taken from the guest heap, in one array of extents ordered by
 * guest address. An allocation takes the first free extent long enough, splitting off what it does
 * not need; if none fits, the heap is grown and the search is repeated. Freeing marks the extent
 * and joins it to free neighbours. The bookkeeping lives in host memory, so guest writes past a
 * block cannot alter it.
 */
#include "host/dx/dx_mem.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t GROW_MIN = 0x100000;
constexpr int FIRST_CAPACITY = 256;

struct extent {
    uint32_t address;
    int32_t length;
    int32_t used;
};

// Sorted by guest address; neighbours that touch and are both free are merged.
extent* blk;
int nblk;
int capblk;

bool insert_at(int i, extent e)
{
    if (nblk == capblk) {
        int cap = capblk ? capblk * 2 : FIRST_CAPACITY;
        extent* grown = static_cast<extent*>(realloc(blk, size_t(cap) * sizeof(extent)));
        if (!grown)
            return false;
        blk = grown;
        capblk = cap;
    }
    memmove(blk + i + 1, blk + i, size_t(nblk - i) * sizeof(extent));
    blk[i] = e;
    nblk++;
    return true;
}

void remove_at(int i)
{
    memmove(blk + i, blk + i + 1, size_t(nblk - i - 1) * sizeof(extent));
    nblk--;
}

uint32_t take_first_fit(int32_t len)
{
    for (int i = 0; i < nblk; i++) {
        if (blk[i].used || blk[i].length < len)
            continue;
        if (blk[i].length > len) {
            // The remainder is inserted before this extent is shortened, so a failed insert leaves
            // the list as it was. Taking 32 bytes from 4096 at A leaves 4064 free at A + 32.
            extent rest{blk[i].address + uint32_t(len), blk[i].length - len, 0};
            if (!insert_at(i + 1, rest))
                return 0;
            blk[i].length = len;
        }
        blk[i].used = 1;
        g_fill(blk[i].address, 0, size_t(len));
        return blk[i].address;
    }
    return 0;
}

bool add_heap(int32_t len)
{
    uint32_t grow = uint32_t(len) > GROW_MIN ? uint32_t(len) : GROW_MIN;
    uint32_t at = rt_heap_grow(grow);
    if (at == 0)
        return false;
    int i = 0;
    while (i < nblk && blk[i].address < at)
        i++;
    // A new piece that starts where a free extent ends lengthens it, which keeps free neighbours
    // merged.
    if (i > 0 && !blk[i - 1].used && blk[i - 1].address + uint32_t(blk[i - 1].length) == at) {
        blk[i - 1].length += int32_t(grow);
        return true;
    }
    return insert_at(i, extent{at, int32_t(grow), 0});
}

} // namespace

uint32_t dx_mem_alloc(uint32_t size)
{
    // Rounds up to a multiple of 16, so 20 becomes 32. The sum is 64-bit because a size near 2^32
    // would otherwise wrap to a tiny block.
    uint64_t rounded = size == 0 ? 16 : (uint64_t(size) + 15) & ~uint64_t(15);
    if (rounded > uint64_t(GUEST_HEAP_END - GUEST_HEAP_BASE))
        return 0;
    int32_t len = int32_t(rounded);
    uint32_t at = take_first_fit(len);
    if (at != 0)
        return at;
    if (!add_heap(len))
        return 0;
    return take_first_fit(len);
}

void dx_mem_free(uint32_t address)
{
    if (address == 0)
        return;
    int i = 0;
    while (i < nblk && blk[i].address != address)
        i++;
    if (i == nblk || !blk[i].used)
        return;
    blk[i].used = 0;
    // The following extent is absorbed first, since removing i + 1 leaves i valid for the check
    // below.
    if (i + 1 < nblk && !blk[i + 1].used && blk[i].address + uint32_t(blk[i].length) == blk[i + 1].address) {
        blk[i].length += blk[i + 1].length;
        remove_at(i + 1);
    }
    if (i > 0 && !blk[i - 1].used && blk[i - 1].address + uint32_t(blk[i - 1].length) == blk[i].address) {
        blk[i - 1].length += blk[i].length;
        remove_at(i);
    }
}

void dx_mem_reset()
{
    nblk = 0;
}

RT_BIND_TABLE(host_dx_mem) {}
