// The world table: the arenas' terrain loaders.
#include "bind/car_adapter.h"
#include "game/world/terrain_load.h"

#include <cstring>

namespace {

constexpr uint32_t EN7_FILE_BUILD_PATH = 0x499408, EN4_FILE_LOAD = 0x498d18;
// The frame is the path buffer rounded up to a multiple of 16: 300 bytes need 19 blocks of 16,
// which is 304.
constexpr uint32_t PATH_BYTES = 300, PATH_FRAME = 304;

// A host text in a guest frame of its length and terminator, rounded up to 16.
uint32_t frame_bytes(const char* s) { return uint32_t((strlen(s) + 1 + 15) & ~size_t(15)); }

// Lets the guest's path builder work on host strings: both are copied into guest frames, the
// function is called on those, and the path is copied back. The caller's path must have room for
// PATH_BYTES bytes, as that many are read and written whatever the length of the text.
int32_t cb_build_path(void*, char* path, const char* name, int32_t kind)
{
    // The rounding counts the terminator: 15 characters take 16 bytes, while 16 characters take
    // 32.
    const uint32_t name_len = frame_bytes(name);
    const uint32_t buf = rt_frame_push(PATH_FRAME);
    const uint32_t text = rt_frame_push(name_len);
    g_write(buf, path, PATH_BYTES);
    // The write below copies strlen bytes without a terminator; this zero fill provides it.
    g_fill(text, 0, name_len);
    g_write(text, name, strlen(name));
    const uint32_t w[3] = {buf, text, uint32_t(kind)};
    const int32_t r = int32_t(rt_call(EN7_FILE_BUILD_PATH, w, 3));
    g_read(buf, path, PATH_BYTES);
    // Ends the text inside the buffer even if the guest filled all 300 bytes.
    path[PATH_BYTES - 1] = 0;
    // Frames are popped in the reverse order of their pushes, each with the size it was pushed
    // with.
    rt_frame_pop(name_len);
    rt_frame_pop(PATH_FRAME);
    return r;
}

int32_t cb_load_resource(void*, uint8_t* dest, const char* path)
{
    const uint32_t len = frame_bytes(path);
    const uint32_t text = rt_frame_push(len);
    g_fill(text, 0, len);
    g_write(text, path, strlen(path));
    // dest must lie inside the guest block, because the guest function is given its guest address.
    // The buffers that ctx sets up come from guest memory.
    const uint32_t w[2] = {bind::car::guest_of(dest), text};
    const int32_t r = int32_t(rt_call(EN4_FILE_LOAD, w, 2));
    rt_frame_pop(len);
    return r;
}

terrain_load_ctx ctx()
{
    using bind::car::view;
    // The word holds a guest address; zero gives a null scratch pointer. ctx is built again on
    // each load, so a buffer the game has moved since is picked up.
    const uint32_t scratch = g_rd32(TERRAIN_SCRATCH_WORD);
    // The buffer must hold the larger file's copy; one that would not fit in the block is none.
    return {view<int32_t>(TERRAIN_TILE_COUNT),
            view<int32_t>(TERRAIN_EXTRA_TILES),
            bind::car::record(TERRAIN_TILES, RMP_BYTES),
            view<int32_t>(TERRAIN_ZONE_COUNT),
            bind::car::record(TERRAIN_GRP, GRP_BYTES),
            scratch ? g_span(scratch & GUEST_MASK, RMP_BYTES).data() : nullptr,
            cb_build_path,
            cb_load_resource,
            nullptr};
}

// The arena's number is fixed at compile time because the game has a separate loader address for
// each arena and the row's words are ignored. The table below pairs each address with its number,
// 0 to 10, which must stay in step with the numbering of the terrain code.
template <uint32_t A> uint64_t b_terrain_rmp(const uint32_t*, int)
{
    const terrain_load_ctx c = ctx();
    world_terrain_load_rmp(A, &c);
    return 0;
}

template <uint32_t A> uint64_t b_terrain_grp(const uint32_t*, int)
{
    const terrain_load_ctx c = ctx();
    world_terrain_load_grp(A, &c);
    return 0;
}

} // namespace

RT_BIND_TABLE(world)
{
    rt_bind(0x43b4c0, b_terrain_rmp<0>, "terrainLoadRmpFwy");
    rt_bind(0x43b528, b_terrain_rmp<1>, "terrainLoadRmpDish");
    rt_bind(0x43b590, b_terrain_rmp<2>, "terrainLoadRmpIce");
    rt_bind(0x43b5f8, b_terrain_rmp<3>, "terrainLoadRmpLava");
    rt_bind(0x43b660, b_terrain_rmp<4>, "terrainLoadRmpParis");
    rt_bind(0x43b6c8, b_terrain_rmp<5>, "terrainLoadRmpHkong");
    rt_bind(0x43b730, b_terrain_rmp<6>, "terrainLoadRmpRoof");
    rt_bind(0x43b798, b_terrain_rmp<7>, "terrainLoadRmpDen");
    rt_bind(0x43b800, b_terrain_rmp<8>, "terrainLoadRmpSwamp");
    rt_bind(0x43b868, b_terrain_rmp<9>, "terrainLoadRmpCyb");
    rt_bind(0x43b8d0, b_terrain_rmp<10>, "terrainLoadRmpSroof");
    rt_bind(0x43b940, b_terrain_grp<0>, "terrainLoadGrpFwy");
    rt_bind(0x43b9a0, b_terrain_grp<1>, "terrainLoadGrpDish");
    rt_bind(0x43ba00, b_terrain_grp<2>, "terrainLoadGrpIce");
    rt_bind(0x43ba60, b_terrain_grp<3>, "terrainLoadGrpLava");
    rt_bind(0x43bac0, b_terrain_grp<4>, "terrainLoadGrpParis");
    rt_bind(0x43bb20, b_terrain_grp<5>, "terrainLoadGrpHkong");
    rt_bind(0x43bb80, b_terrain_grp<6>, "terrainLoadGrpRoof");
    rt_bind(0x43bbe0, b_terrain_grp<7>, "terrainLoadGrpDen");
    rt_bind(0x43bc40, b_terrain_grp<8>, "terrainLoadGrpSwamp");
    rt_bind(0x43bc9c, b_terrain_grp<9>, "terrainLoadGrpCyb");
    rt_bind(0x43bcf8, b_terrain_grp<10>, "terrainLoadGrpSroof");
}
