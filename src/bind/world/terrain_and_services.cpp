// The world table: the arenas' terrain loaders and the world's small services.
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "bind/guest_call.h"
#include "game/engine/clock.h"
#include "game/terrain/arena_files.h"
#include "game/world/services.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <cstring>

namespace {

// The frame is the path buffer rounded up to a multiple of 16, so 300 bytes take 304.
constexpr uint32_t PATH_BYTES = 300, PATH_FRAME = 304;

// A host text in a guest frame of its length and terminator, rounded up to 16.
uint32_t frame_bytes(const char* s) { return uint32_t((strlen(s) + 1 + 15) & ~size_t(15)); }

// Lets the game's own path builder work on host strings: both texts are copied into guest frames,
// and the path is copied back afterwards. The caller's path must have room for 300 bytes, as the
// whole buffer is read and written whatever the text's length.
int32_t cb_build_path(void*, char* path, const char* name, int32_t kind)
{
    // The length includes the terminator before rounding: a 15-character name takes 16 bytes, a
    // 16-character one 32.
    const uint32_t name_len = frame_bytes(name);
    const uint32_t buf = rt_frame_push(PATH_FRAME);
    const uint32_t text = rt_frame_push(name_len);
    // The old contents go in first, so bytes that the game leaves alone come back unchanged.
    g_write(buf, path, PATH_BYTES);
    // The zero fill supplies the terminator, because the write after it copies only the
    // characters.
    g_fill(text, 0, name_len);
    g_write(text, name, strlen(name));
    const int32_t r = int32_t(game_call(gf::file_build_path, buf, text, uint32_t(kind)));
    g_read(buf, path, PATH_BYTES);
    // Forces an end inside the buffer whatever the game wrote, which leaves at most 299
    // characters.
    path[PATH_BYTES - 1] = 0;
    // The frames come off in the reverse of the order they went on, each with the size it was
    // pushed with.
    rt_frame_pop(name_len);
    rt_frame_pop(PATH_FRAME);
    return r;
}

// Only the path is copied into a guest frame. The destination is translated to its guest address
// and the game loads straight into it, so dest has to point into guest memory.
int32_t cb_load_resource(void*, uint8_t* dest, const char* path)
{
    const uint32_t len = frame_bytes(path);
    const uint32_t text = rt_frame_push(len);
    g_fill(text, 0, len);
    g_write(text, path, strlen(path));
    const int32_t r = int32_t(game_call(gf::file_load, bind::car::guest_of(dest), text));
    rt_frame_pop(len);
    return r;
}

// Gathers the loaders' view of the terrain words and blocks. It is built anew for each load,
// because the scratch address is read from a game word that may have changed since the last one. A
// scratch word of 0 gives a null buffer.
terrain_load_ctx ctx()
{
    using bind::car::view;
    // Read once, so the test for 0 and the address used come from the same value.
    const uint32_t scratch = terrain_scratch;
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

// A is the arena's number from 0 to 10, not a game address as in the preset wrappers elsewhere.
// The guest's words are ignored, and the context lives on the stack just for the call.
template <uint32_t A> uint64_t b_terrain_rmp(const uint32_t*, int)
{
    const terrain_load_ctx c = ctx();
    world_terrain_load_rmp(A, &c);
    return 0;
}

// The counterpart for the second file type, with the same arena numbers and the same context.
template <uint32_t A> uint64_t b_terrain_grp(const uint32_t*, int)
{
    const terrain_load_ctx c = ctx();
    world_terrain_load_grp(A, &c);
    return 0;
}

// The route's speed limit steps by the frame's ticks.
struct ticks_synced {
    // Creating the object is what copies the game's tick word into the math library; it holds no
    // state of its own.
    ticks_synced() { kx5_set_frame_ticks60(clock_words::ticks60); }
};

// The guest gives only the section. The list is fixed here, which is why this needs a wrapper of
// its own instead of bind::call.
uint64_t b_section_poly_reset(const uint32_t* w, int n)
{
    world_section_list_remove(world::SPAWN_LIST, int32_t(rt_arg(w, n, 0)));
    return 0;
}

} // namespace

// The two runs of terrain loaders use the same arena order, 0 to 10, so a number must agree with
// its row's name in both. The scope type in a bind::call row states what the function needs
// beforehand: guest_calls for the callback table, ticks_synced for the current ticks.
RT_BIND_TABLE(world)
{
    rt_bind(0x4125b0, bind::call<world_landmark_tower_reset, bind::guest_calls>, "landmarkTowerReset");
    rt_bind(0x413960, bind::call<world_missiles_create, bind::guest_calls>, "missilesCreateObjects");
    rt_bind(0x415b3c, bind::call<world_missile_record>, "fxRecordGet");
    rt_bind(0x430414, bind::call<world_ai_route_speed_limit, ticks_synced>, "aiRouteSpeedLimit");
    rt_bind(0x430b5c, bind::call<world_fx_random_debris_burst, bind::guest_calls>, "fxRandomDebrisBurst");
    rt_bind(0x4325c8, bind::call<world_ai_route_patch_landmark_tower>, "aiRoutePatchLandmarkTower");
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
    rt_bind(0x43bd74, b_section_poly_reset, "worldSectionPolyReset");
    rt_bind(0x451458, bind::call<world_fx_sprites_reset>, "fxSpritesReset");
    rt_bind(0x451604, bind::call<world_debris_animation_store, bind::guest_calls>, "explodeStoreDebrisAnimation");
    rt_bind(0x453e90, bind::call<world_slam_claw_register, bind::guest_calls>, "slamClawRegister");
    rt_bind(0x457398, bind::call<world_fx_target_hit_at, bind::guest_calls>, "fxTargetHitAt");
    rt_bind(0x45b488, bind::call<world_ai_difficulty_speed_scale>, "aiDifficultySpeedScale");
    rt_bind(0x45ba64, bind::call<world_player_car_reset, bind::guest_calls>, "playerCarReset");
    rt_bind(0x45c350, bind::call<world_demo_watch_next, bind::guest_calls>, "demoWatchNextAiCar");
    rt_bind(0x47070c, bind::call<world_scene_choice_step>, "sceneChoiceStep");
}
