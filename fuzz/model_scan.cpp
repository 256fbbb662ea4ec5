// The hierarchy scan over trees of any bytes: it ends, keeps its node stack
// and matrix stack within the room the engine gives them, and reports only
// through its callback. Colour-table registration reads the same nodes.
#include "game/engine/texture_pages.h"
#include "game/render/colour_animation.h"
#include "game/render/placement_scan.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstdlib>

void rt_bind_core();

namespace {

constexpr uint32_t TREE = 0x1000000, STACK = 0x2000000, SLOTS = 0x2100000, FRAME = 0x2200000;
constexpr uint32_t PER_OBJECT = 0x44f20c;
constexpr uint32_t GUARD = 64;
constexpr uint32_t STACK_ROOM = scan_entry::size * (HS_LAST + 1), SLOT_ROOM = HS_SLOT_SIZE * (HS_LAST + 1);

uint64_t nothing(const uint32_t*, int)
{
    return 0;
}

bool guarded(uint32_t at)
{
    for (uint32_t i = 0; i < GUARD; i++)
        if (g_rd8(at + i) != 0xcc)
            return false;
    return true;
}

void no_bad_node(void*, uint8_t) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        if (rt_mem_reserve() != 0)
            return false;
        rt_bind_core();
        rt_bind(gf::mesh_set_prim_quadrants, nothing, "fuzz_meshSetPrimQuadrants");
        rt_bind(gf::anim_register, nothing, "fuzz_animRegister");
        rt_bind(PER_OBJECT, nothing, "fuzz_worldLoadObject");
        return true;
    }();
    if (!ready || size < 1)
        return 0;
    // The bytes are the tree; its pointers reach anything near it.
    g_fill(TREE, 0, 0x10000);
    g_write(TREE, data + 1, std::min<size_t>(size - 1, 0x10000));
    g_fill(STACK + STACK_ROOM, 0xcc, GUARD);
    g_fill(SLOTS + SLOT_ROOM, 0xcc, GUARD);
    scan_stack = STACK;
    scan_slots = SLOTS;
    const rt_callbacks cb = rt_callbacks_for(FRAME);
    dbscan_hierarchy(&cb, TREE, data[0] & 31, PER_OBJECT);
    if (!guarded(STACK + STACK_ROOM) || !guarded(SLOTS + SLOT_ROOM))
        abort();
    clut_ctx ctx{CLUT_DEFINITIONS, CLUT_SLOTS, EN_TEXTURE_PAGES, int32_t(data[0] % 26) - 1, no_bad_node, nullptr};
    en_clut_register(&ctx, TREE, data[0] & 3);
    en_clut_update(&ctx);
    if (ctx.last > CLUT_DEFINITION_COUNT - 1)
        abort();
    return 0;
}
