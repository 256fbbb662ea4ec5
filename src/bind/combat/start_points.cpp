// The start points' table: the arenas' PTS loaders, the start-section
// refills and the clearing of the taken flags.
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "game/cars/spawn.h"
#include "game/combat/route_nodes.h"
#include "game/engine/files.h"
#include "host/runtime/game_functions.h"

#include <cstring>

namespace {

// One guest frame holds both strings: the built path in bytes 0 to 299 and the name in the 64
// bytes from 300, which makes 364. Changing one size means changing the others.
constexpr uint32_t BUILD_FRAME = 364, NAME_AT = 300, PATH_BYTES = 300;

// The guest can only work on its own memory, so the name is copied into a frame, the path is built
// at the frame's start and then copied out. The caller's buffer must hold PATH_BYTES.
void pts_build(void*, char* out, const char* name, int32_t kind)
{
    const uint32_t frame = rt_frame_push(BUILD_FRAME);
    g_strput(frame + NAME_AT, name, 64);
    game_call(gf::file_build_path, frame, frame + NAME_AT, uint32_t(kind));
    g_read(frame, out, PATH_BYTES);
    // Ends the string even if the guest filled all 300 bytes; such a path is cut to 299
    // characters.
    out[PATH_BYTES - 1] = 0;
    rt_frame_pop(BUILD_FRAME);
}

// The destination is already a guest address and goes straight through; only the path needs a
// frame. The result is kept before the frame is popped, and the pop must match the pushed size.
uint32_t pts_load(void*, uint32_t dest, const char* path)
{
    const uint32_t frame = rt_frame_push(PATH_BYTES);
    g_strput(frame, path, PATH_BYTES);
    const uint32_t got = game_call(gf::file_load, dest, frame);
    rt_frame_pop(PATH_BYTES);
    return got;
}

// Refilled before every call, so a moved load buffer is followed.
pts_load_ctx load_ctx()
{
    return {ROUTE_NODE_COUNT, SPAWN_TABLE, ROUTE_NODES, file_words::scratch_buffer & GUEST_MASK, pts_build, pts_load,
            nullptr};
}

template <int I> uint64_t b_load(const uint32_t*, int)
{
    const pts_load_ctx ctx = load_ctx();
    cb_pts_load(I, &ctx);
    return 0;
}

template <int I> uint64_t b_sections(const uint32_t*, int)
{
    const pts_load_ctx ctx = load_ctx();
    cb_pts_sections_setup(I, &ctx);
    return 0;
}

// The loaders' record, filled afresh for the call.
struct load_scope {
    // Built together with the scope object, and context() points into it, so the pointer must not
    // be kept once the scope is gone.
    const pts_load_ctx ctx = load_ctx();
    const pts_load_ctx* context() const { return &ctx; }
};

} // namespace

// Loaders exist for indexes 0 to 10, but section refills only for 2, 5 and 7. Where both exist,
// the two rows must keep the same index.
RT_BIND_TABLE(combat_pts)
{
    rt_bind(0x43bd60, bind::call<cb_pts_used_clear, load_scope>, "startNodesClearUsed", 0);
    rt_bind(0x43be70, b_load<0>, "terrainLoadPtsFwy", 0);
    rt_bind(0x43bffc, b_load<1>, "terrainLoadPtsDish", 0);
    rt_bind(0x43c0ec, b_sections<2>, "startSectionsIce", 0);
    rt_bind(0x43c1c4, b_load<2>, "terrainLoadPtsIce", 0);
    rt_bind(0x43c2d0, b_load<3>, "terrainLoadPtsLava", 0);
    rt_bind(0x43c470, b_load<4>, "terrainLoadPtsParis", 0);
    rt_bind(0x43c568, b_sections<5>, "startSectionsHkong", 0);
    rt_bind(0x43c634, b_load<5>, "terrainLoadPtsHkong", 0);
    rt_bind(0x43c734, b_load<6>, "terrainLoadPtsRoof", 0);
    rt_bind(0x43c824, b_sections<7>, "startSectionsDen", 0);
    rt_bind(0x43c8f8, b_load<7>, "terrainLoadPtsDen", 0);
    rt_bind(0x43c9dc, b_load<8>, "terrainLoadPtsSwamp", 0);
    rt_bind(0x43cb48, b_load<9>, "terrainLoadPtsCyb", 0);
    rt_bind(0x43ccc0, b_load<10>, "terrainLoadPtsSroof", 0);
}
