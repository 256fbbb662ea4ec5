// The level's object list as a loaded level image gives it (any bytes at the
// image): the count and the entries are relocated in place and walked, and a
// list that reaches past the image's file or an entry past the guest block is
// refused before any tree there is touched.
#include "game/combat/level_objects.h"
#include "host/runtime/guest_mem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint32_t IMAGE = 0x1100000;
constexpr size_t MAX_BYTES = 0x10000;

uint32_t tree_call(void*, uint32_t address, const uint32_t* words, int count)
{
    if ((address == gf::dpc_relocate_tree || address == gf::dbscan_hierarchy) && (count < 1 || words[0] >= GUEST_SIZE))
        abort();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = rt_mem_reserve() == 0;
    if (!ready || size > MAX_BYTES)
        return 0;
    g_fill(IMAGE, 0, MAX_BYTES);
    g_write(IMAGE, data, size);
    const cb_env e = {tree_call, nullptr};
    uint64_t beyond = 0;
    const uint64_t end = IMAGE + size;
    const level_tree_head head{IMAGE};
    if (!cb_level_objects_load(&e, IMAGE, head.file_base(), head.shift(), end, &beyond) && beyond <= end)
        abort();
    return 0;
}
