// The first gameplay table: the HUD's panels and small services, and the
// modules bound beside them.
#include "host/runtime/game_functions.h"
#include "bind/adapter.h"
#include "bind/gameplay_bridge.h"
#include "bind/host_sync.h"
#include "game/combat/landmarks.h"
#include "game/combat/spawn_points.h"
#include "game/combat/world_objects.h"
#include "game/round_view/hud.h"
#include "game/round_view/hud_panels.h"
#include "game/round_view/radar.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace
{

using bind::fresh;

// Guest functions of the spawn steps.
constexpr uint32_t SPAWN_COUNT = 0x4fe1e1;

void ca_spawn_reset(void*) { game_call(gf::start_nodes_clear_used); }
int32_t ca_count(void*) { return int32_t(game_call(gf::carsys_human_count)); }
int32_t ca_pcount(void*) { return int32_t(game_call(gf::session_player_count)); }
uint32_t ca_car(void*, int32_t index) { return game_call(gf::carsys_human_get, uint32_t(index)); }
int32_t ca_pick(void*, int32_t count) { return int32_t(game_call(gf::spawn_pick, uint32_t(count))); }
// The game function's answer is dropped; the call is made for its effect alone.
void ca_reset(void*, int32_t slot) { game_call(gf::player_id_by_slot, uint32_t(slot)); }
void ca_event(void*, int32_t a, int32_t b, int32_t c)
{
    game_call(gf::net_msg_a16_32, uint32_t(a), uint32_t(b), uint32_t(c));
}
void ca_flush(void*, int32_t a, int32_t b) { game_call(gf::net_msg_ab, uint32_t(a), uint32_t(b)); }

// Static because cars() returns its address. Both the spawn picking and the spawn events use it,
// and each call of cars() fills it again.
cars_env s_cars;

const cars_env* cars()
{
    host_sync(GAMEPLAY_TABLES_STOP);
    // The first entry is the guest address of the count, not a host pointer as in the HUD and
    // radar records below. The remaining entries are matched by position.
    s_cars = {SPAWN_COUNT, nullptr, ca_spawn_reset, ca_count, ca_pcount, ca_car, ca_pick, ca_reset, ca_event,
              ca_flush};
    return &s_cars;
}

uint64_t b_spawn_events(const uint32_t* w, int n)
{
    // The event argument is the low byte of the game's word, and the last argument is fixed at 0
    // for calls that come from the game.
    gp_cars_spawn_events(cars(), uint8_t(rt_arg(w, n, 0)), 0);
    return 0;
}

// Turns a guest address into a host pointer through mem_cb. The width has to cover every byte the
// caller will touch from that address, not just the first field.
uint8_t* host(uint32_t address, uint32_t width) { return static_cast<uint8_t*>(mem_cb(nullptr, address, width)); }

// Skips two whole anchors to reach the third, then 16 bytes into it for x; y is the next 32-bit
// word.
constexpr uint32_t ANCHOR2_X = HUD_ANCHORS + 2 * HUD_ANCHOR_SIZE + 16, ANCHOR2_Y = ANCHOR2_X + 4;

int32_t hu_split(void*) { return int32_t(game_call(gf::camera_variant)); }

uint32_t hu_image_load(void*, uint32_t image, uint32_t rects, int32_t count)
{
    return game_call(gf::sprite_parse_2d, image, rects, uint32_t(count));
}

uint32_t hu_images(void*, uint32_t image, uint8_t* buffer, uint32_t rects, int32_t count)
{
    // With no guest address for the rectangles but a host buffer, the buffer takes their place as
    // an out-buffer of 8 bytes for each one: 3 give 24 bytes. A count of 0 still reserves 8, so
    // the buffer must have room for at least that.
    if (rects == 0 && buffer)
        return uint32_t(gp_run(gf::sprite_parse_2d, image,
                                    gp_out{buffer, std::max(8u, 8 * uint32_t(count))}, uint32_t(count)));
    // Reached when a guest address is given, or when there is no buffer either; in that second
    // case the game receives 0 for the rectangles.
    return game_call(gf::sprite_parse_2d, image, rects, uint32_t(count));
}

hud_panel_env panel_env()
{
    // The view starts one word before the two panels and the pointer is then moved forward by 4,
    // so it points at the first panel while the word at offset -4 stays inside the requested
    // range. Dropping the 4 from the width would cut off the end of the second panel.
    return {host(HUD_PANELS - 4, 2 * HUD_PANEL_SIZE + 4) + 4,
            reinterpret_cast<int32_t*>(host(ANCHOR2_X, 4)),
            reinterpret_cast<int32_t*>(host(ANCHOR2_Y, 4)),
            nullptr,
            hu_split,
            hu_image_load,
            hu_images};
}

// The owner is answered with the result of cars_alive_count, the same game function that dm_alive
// calls for car damage.
int32_t mi_owner(void*) { return int32_t(game_call(gf::cars_alive_count)); }
uint32_t mi_multi(void*) { return game_call(gf::net_is_multiplayer); }

misc_env misc()
{
    // The colour view runs from the first colour through the three bytes of the second, so the
    // width is their distance plus 3. Colours 4 bytes apart, for example, would need 7.
    return {reinterpret_cast<int32_t*>(host(FLASH_COUNTER, 4)),
            host(FLASH_COLOUR, FLASH_COLOUR_2 - FLASH_COLOUR + 3),
            host(HUD_MESSAGE, 20),
            nullptr,
            mi_owner,
            mi_multi};
}

uint64_t b_hud_dash(const uint32_t* w, int n)
{
    const hud_panel_env env = panel_env();
    const uint32_t descriptor = rt_arg(w, n, 0);
    // A descriptor of 0 is passed on as a null pointer instead of being turned into a host
    // address; a nonzero one is viewed as 40 bytes.
    gp_hud_dash_icons(&env, descriptor ? host(descriptor, 40) : nullptr);
    return 0;
}

uint64_t b_hud_color(const uint32_t* w, int n)
{
    const misc_env env = misc();
    // The second word is a guest address, and gp_hud_color works directly on the 8 bytes there.
    gp_hud_color(&env, rt_arg(w, n, 0), host(rt_arg(w, n, 1), 8));
    return 0;
}

// The first anchor, with the same offsets inside it as ANCHOR2_X and ANCHOR2_Y use for the third.
constexpr uint32_t ANCHOR0_X = HUD_ANCHORS + 16, ANCHOR0_Y = ANCHOR0_X + 4;

int32_t ra_split(void*) { return int32_t(game_call(gf::camera_variant)); }
uint32_t ra_wide(void*) { return game_call(gf::hw3d_flag); }
uint32_t ra_begin(void*) { return game_call(gf::rt_cur_buffer); }
void ra_prim(void*, uint32_t packet) { game_call(gf::AddPrim, packet); }

radar_env radar()
{
    // The records and arrows are given twice, as host pointers here and as guest addresses further
    // down. Code on the host works through the pointers, while ra_prim needs a guest address to
    // hand a packet to AddPrim. The arrow view spans 24 * 2 + 48 * 3 = 192 bytes.
    return {host(RADAR_RECORDS, 2 * RADAR_SIZE),
            reinterpret_cast<int32_t*>(host(ANCHOR0_X, 4)),
            reinterpret_cast<int32_t*>(host(ANCHOR0_Y, 4)),
            nullptr,
            ra_split,
            ra_wide,
            host(RADAR_ARROWS, 24 * 2 + 48 * 3),
            host(HUD_ARROWS, 16 * 4),
            RADAR_RECORDS,
            RADAR_ARROWS,
            ra_begin,
            ra_prim};
}

uint64_t b_radar_draw(const uint32_t* w, int n)
{
    const radar_env env = radar();
    // Only the second of the row's two words is used; the first is ignored.
    gp_radar_draw(&env, int32_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_radar_blip(const uint32_t* w, int n)
{
    const radar_env env = radar();
    // The view covers two 32-bit coordinates, 8 bytes, not the three that position_at gives.
    const int32_t* position = reinterpret_cast<const int32_t*>(host(rt_arg(w, n, 1), 8));
    gp_radar_blip(&env, int32_t(rt_arg(w, n, 0)), position, int32_t(rt_arg(w, n, 2)), int32_t(rt_arg(w, n, 3)));
    return 0;
}

void lm_section(void*, int32_t id) { game_call(gf::carsys_world_section_disable, uint32_t(id)); }

uint32_t lm_jitter(void*, uint32_t point, int32_t dx, int32_t dy, int32_t dz)
{
    // The point is already a guest address and goes as it is; the answer is the game's word,
    // unchanged.
    return game_call(gf::math_jitter_pos, point, uint32_t(dx), uint32_t(dy), uint32_t(dz));
}

// The effect the module names (its declaration holds the words).
void lm_fx(void*, uint32_t function, uint32_t a, uint32_t b) { game_call_at(function, {a, b}); }

void lm_sound(void*, int32_t kind, int32_t index, int32_t step, int32_t d)
{
    game_call(gf::obj_registry_set_step, uint32_t(kind), uint32_t(index), uint32_t(step), uint32_t(d));
}

void lm_flash(void*, int32_t a, int32_t b, int32_t c, int32_t d)
{
    game_call(gf::screen_flash_start, uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(d));
}

void lm_place(void*, uint32_t object, uint32_t position, uint32_t direction, uint32_t spin, uint32_t offset,
              int32_t duration, int32_t a, int32_t b, int32_t flag)
{
    // The same game function as dm_burst in the car damage table, but every array is already a
    // guest address here, so a plain call is enough and nothing is copied.
    game_call(gf::debris_burst_at, object, position, direction, spin, offset, uint32_t(duration), uint32_t(a),
              uint32_t(b), uint32_t(flag));
}

int32_t lm_split(void*) { return int32_t(game_call(gf::camera_variant)); }
// The positioning returns nothing; its result is left for lm_volume and lm_pan, which have to be
// read before another positioning replaces it.
void lm_locate(void*, uint32_t point) { game_call(gf::listener_locate, point); }
void lm_locate_split(void*, uint32_t point, int32_t b) { game_call(gf::listener_locate_with, point, uint32_t(b)); }
// The listener's volume and pan after a positioning, each by the cell it lies in.
int32_t lm_volume(void*) { return int32_t(game_call(gf::listener_volume)); }
int32_t lm_pan(void*) { return int32_t(game_call(gf::listener_pan)); }

void lm_play(void*, int32_t id, int32_t volume, int32_t pan, int32_t priority)
{
    game_call(gf::sound_play, uint32_t(id), uint32_t(volume), uint32_t(pan), uint32_t(priority));
}

void lm_topple_a(void*) { game_call(gf::carsys_landmark_tower_fallen_surfaces); }
void lm_topple_b(void*) { game_call(gf::ai_route_patch_landmark_tower); }

int32_t lm_zone(void*, int32_t x, int32_t y, int32_t z)
{
    return int32_t(game_call(gf::grp_find_zone, uint32_t(x), uint32_t(y), uint32_t(z)));
}

landmark_env landmarks()
{
    host_sync(GAMEPLAY_TABLES_STOP);
    // Built by value for each call, after the tables are brought up to date. The order must match
    // the fields: lm_sound, lm_flash and lm_play share one signature, as do the two topple calls,
    // so a swap would compile unnoticed.
    return {nullptr,   lm_section,      lm_jitter, lm_fx,  lm_sound, lm_flash,    lm_place,    lm_split,
            lm_locate, lm_locate_split, lm_volume, lm_pan, lm_play,  lm_topple_a, lm_topple_b, lm_zone};
}

// Views three 32-bit coordinates in guest memory without copying them, so the pointer follows
// later changes there.
const int32_t* position_at(uint32_t address) { return reinterpret_cast<const int32_t*>(host(address, 12)); }

uint64_t b_lm_a_add(const uint32_t* w, int n)
{
    const landmark_env env = landmarks();
    // Bound by hand because the second word is the address of a position and has to become a host
    // pointer; the first and third go through as numbers. The other landmark functions that take a
    // position are wrapped for the same reason.
    gp_landmark_a_add(&env, rt_arg(w, n, 0), position_at(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)));
    return 0;
}

uint64_t b_lm_a_blast(const uint32_t* w, int n)
{
    const landmark_env env = landmarks();
    gp_landmark_a_blast(&env, position_at(rt_arg(w, n, 0)));
    return 0;
}

uint64_t b_lm_b_blast(const uint32_t* w, int n)
{
    const landmark_env env = landmarks();
    gp_landmark_b_blast(&env, position_at(rt_arg(w, n, 0)));
    return 0;
}

uint64_t b_burn_set(const uint32_t* w, int n)
{
    const landmark_env env = landmarks();
    gp_burn_set(&env, rt_arg(w, n, 0), position_at(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_burn_point(const uint32_t* w, int n)
{
    const landmark_env env = landmarks();
    // Here the position comes first and the number second, the other way round from burn_set.
    gp_burn_point_set(&env, position_at(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_debris_point(const uint32_t* w, int n)
{
    const landmark_env env = landmarks();
    gp_debris_point_set(&env, position_at(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)));
    return 0;
}

// The row answers 0, not the count the service returns.
uint64_t b_area_nodes_remove(const uint32_t* w, int n)
{
    // Needs no record, so neither landmarks() nor its host_sync runs for this row.
    gp_area_nodes_remove(int32_t(rt_arg(w, n, 0)));
    return 0;
}

} // namespace

// Rows that share a builder in fresh see the same record layout, so a change to landmarks(),
// misc(), panel_env() or radar() affects all of its rows and the b_ functions that call it. Rows
// without a builder pass the game's words alone.
RT_BIND_TABLE(gameplay)
{
    rt_bind(0x410700, bind::call<gp_landmarks_reset, fresh<landmarks>>, "landmarks_reset", 0);
    rt_bind(0x4107f4, b_lm_a_add, "landmark_a_add", 3);
    rt_bind(0x410878, bind::call<gp_landmark_a_addr>, "landmark_a_addr", 1);
    rt_bind(0x410890, b_lm_a_blast, "landmark_a_blast", 1);
    rt_bind(0x410b34, bind::call<gp_landmark_a_break, fresh<landmarks>>, "landmark_a_break", 1);
    rt_bind(0x410df4, bind::call<gp_landmark_a_update, fresh<landmarks>>, "landmark_a_update", 0);
    rt_bind(0x411270, bind::call<gp_landmark_b_mark, fresh<landmarks>>, "landmark_b_mark", 0);
    rt_bind(0x4112a4, bind::call<gp_landmark_b_add, fresh<landmarks>>, "landmark_b_add", 3);
    rt_bind(0x411334, b_lm_b_blast, "landmark_b_blast", 1);
    rt_bind(0x4114c0, bind::call<gp_landmark_b_break, fresh<landmarks>>, "landmark_b_break", 1);
    rt_bind(0x4116b0, bind::call<gp_landmark_b_update, fresh<landmarks>>, "landmark_b_update", 0);
    rt_bind(0x4119e4, b_burn_set, "burn_set", 2);
    rt_bind(0x411b30, bind::call<gp_burn_countdown, fresh<landmarks>>, "burn_countdown", 1);
    rt_bind(0x411b48, bind::call<gp_burn_update, fresh<landmarks>>, "burn_update", 0);
    rt_bind(0x411dc8, b_burn_point, "burn_point_set", 2);
    rt_bind(0x411de8, b_debris_point, "debris_point_set", 2);
    rt_bind(0x411fcc, bind::call<gp_mount_update, fresh<landmarks>>, "mount_update", 0);
    rt_bind(0x412564, bind::call<gp_mount_set, fresh<landmarks>>, "mount_set", 1);
    rt_bind(0x4125a8, bind::call<gp_mount_part_set, fresh<landmarks>>, "mount_part_set", 2);
    // The contrail's caller takes the stored address back as the result.
    rt_bind(0x412638, bind::call<gp_trail_frames_set, fresh<landmarks>, bind::answer::first_word>, "trail_frames_set",
            1);
    rt_bind(0x412d58, bind::call<gp_effects_reset_all, fresh<misc>>, "effects_reset_all", 0);
    rt_bind(0x412dac, bind::call<gp_effects_reset, fresh<misc>>, "effects_reset", 0);
    rt_bind(0x415c8c, bind::call<gp_flash_fade, fresh<misc>>, "flash_fade", 0);
    rt_bind(0x422e04, bind::call<gp_car_bind_human_slot_stub, bind::no_scope, bind::answer::first_word>,
            "car_bind_human_slot_stub", 1);
    rt_bind(0x42a018, bind::call<gp_car_bind_ai_slot_stub, bind::no_scope, bind::answer::first_word>,
            "car_bind_ai_slot_stub", 1);
    rt_bind(0x42f520, b_area_nodes_remove, "area_nodes_remove", 1);
    rt_bind(0x42f7d0, bind::call<gp_zone_tiles_raise>, "zone_tiles_raise", 2);
    rt_bind(0x42f850, bind::call<gp_zone_tiles_set>, "zone_tiles_set", 2);
    // Uses the same builder as the spawn events in the next row, which call cars() themselves
    // because they also narrow a word and add a fixed one.
    rt_bind(0x4327fc, bind::call<gp_cars_pick_spawns, fresh<cars>>, "cars_pick_spawns", 0);
    rt_bind(0x432838, b_spawn_events, "cars_spawn_events", 1);
    rt_bind(0x435934, b_hud_dash, "hud_dash_icons", 1);
    rt_bind(0x435c50, bind::call<gp_hud_nullsub, bind::no_scope, bind::answer::first_word>,
            "hud_nullsub", 0);
    rt_bind(0x435c54, bind::call<gp_hud_panels_init, fresh<panel_env>>, "hud_panels_init", 0);
    rt_bind(0x435e78, bind::call<gp_hud_mirror_init, fresh<panel_env>>, "hud_mirror_init", 0);
    rt_bind(0x436010, bind::call<gp_hud_msg_reset, fresh<misc>>, "hud_msg_reset", 0);
    rt_bind(0x436040, bind::call<gp_hud_msg_post, fresh<misc>>, "hud_msg_post", 2);
    rt_bind(0x436120, b_hud_color, "hud_color", 2);
    rt_bind(0x4361d4, b_radar_draw, "radar_draw", 2);
    rt_bind(0x4367f4, bind::call<gp_radar_init, fresh<radar>>, "radar_init", 0);
    rt_bind(0x436a40, b_radar_blip, "radar_blip", 4);
    rt_bind(0x436f60, bind::call<gp_toggle_a, fresh<misc>>, "toggle_a", 1);
    rt_bind(0x436f80, bind::call<gp_toggle_b, fresh<misc>>, "toggle_b", 1);
    rt_bind(0x436f98, bind::call<gp_cycle, fresh<misc>>, "cycle", 1);
    rt_bind(0x436ff4, bind::call<gp_hud_radar_arrows, fresh<panel_env>>, "hud_radar_arrows", 2);
}
