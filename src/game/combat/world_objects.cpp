/*
 * Dispatches an object of the level by its type number to the part of the game that keeps it, and
 * edits terrain tiles and route links by zone. world_load_object is one long chain of tests in
 * which the first match wins; helpers take the car, pickup, target and effect types, and a loader
 * passes their calls to the game through env. Load order matters, since running counters number
 * pickups and targets and one kind of car part refers to the last car loaded. The zone functions
 * work directly on the tables in guest memory.
 */
#include "game/combat/world_objects.h"

#include "game/cars/spawn.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/route_node.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <initializer_list>

namespace
{

struct loader {
    const world_object_env* env;

    // The game address A is part of f's type, so a caller names the function and gives only its
    // words, whose number the constraint checks at compile time.
    template <uint32_t A, int... C, class... W>
        requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
    uint32_t call(game_fn<A, C...> f, W... words) const
    {
        const auto w = game_args(f, words...);
        return env->call(env->user, A, w.data(), w.count);
    }
    // A scene object on the draw list with the node's model; 0 when the pool is spent.
    uint32_t new_object(uint32_t node) const
    {
        const uint32_t object = call(gf::cs_alloc);
        if (!object)
            return 0;
        call(gf::cs_list_add, object);
        call(gf::cs_set_model, object, node);
        return object;
    }
    void registry(uint32_t node, int32_t type) const { call(gf::obj_registry_add, node, uint32_t(type), 0); }
};

bool one_of(int32_t t, std::initializer_list<int32_t> list)
{
    return std::find(list.begin(), list.end(), t) != list.end();
}

// Splits t into a car in the high four bits and a part in the low four: 178 is 0xb2, part 2 of car
// 176. A low digit of 0 is the car itself.
void car_kinds(const loader& l, int32_t t, uint32_t n)
{
    const int32_t low = t & 15, high = t & 0xf0;
    if (low == 0) {
        if (const uint32_t object = l.new_object(n))
            l.call(gf::car_register_model, object, uint32_t(t));
        if (t == 160)
            l.call(gf::weapon_asset_bind, n, 160);
        // The boss car's model is not a car the player can take.
        if (t != 240)
            world_last_car = n;
        return;
    }
    if (low == 2) {
        switch (high) {
        case 32: l.call(gf::car_part_object_register_a, n); break;
        case 176: l.call(gf::car_part_object_register_e, n); break;
        case 192: l.call(gf::car_part_object_register_c, n); break;
        case 224: l.call(gf::car_part_object_register_b, n); break;
        case 240: l.call(gf::car_part_object_register_d, n); break;
        default: l.call(gf::obj_registry_scene_choice_add, n); break;
        }
        return;
    }
    // 201, 202 and 249 have low digits 9 and 10, which the switch below does not handle, so they
    // are picked out by their full number.
    if (t == 201) {
        l.call(gf::slam_arm_register, n);
        return;
    }
    if (t == 202) {
        l.call(gf::slam_claw_register, n);
        return;
    }
    if (t == 249) {
        l.call(gf::weapon_asset_bind, n, 249);
        world_last_car = n;
        return;
    }
    switch (low) {
    case 3:
        l.call(gf::carsys_body_object_register, uint32_t(t), n);
        break;
    case 4:
    case 6:
        l.registry(n, t);
        break;
    case 5:
        l.call(gf::car_object_register, uint32_t(t), n);
        break;
    case 7:
        // Uses the car remembered from an earlier node, so the car's own node has to be loaded
        // before its part 7.
        l.call(gf::car_choice_build, uint32_t(t), world_last_car.get());
        break;
    case 8:
        l.call(gf::clut_anim_register, n, 2);
        break;
    default:
        break;
    }
}

// Numbers a pickup group and enters it under that number; a node that is neither kind of group is
// skipped and uses up no number.
void pickup(const loader& l, int32_t t, uint32_t n, uint32_t p)
{
    // A group keeps its child count and number at +20 and +22, an offset
    // group at +18 and +16.
    const uint8_t kind = dpc_node(n).kind();
    if (kind != 1 && kind != 4)
        return;
    const guest::ref<uint8_t> children = kind == 1 ? dpc_group(n).count() : dpc_offset(n).count();
    const guest::ref<uint16_t> number = kind == 1 ? dpc_group(n).collision_code() : dpc_offset(n).collision_code();
    // In game mode 4 a 418 group is emptied by setting its child count to 0, and the counter stays
    // where it was.
    if (l.call(gf::carsys_game_mode) == 4 && t == 418) {
        children = 0;
        return;
    }
    // With the counter at 7 the group and the level entity both get 7, and the next pickup gets 8.
    const uint32_t count = world_pickups;
    number = uint16_t(count);
    l.call(gf::level_entity_add, p, uint32_t(t), count);
    world_pickups = count + 1;
    l.call(gf::obj_registry_pickup_add, n, uint32_t(t));
}

// Every target type takes the next number, even when it has no further step below or finds the
// object pool spent.
void target(const loader& l, int32_t t, uint32_t n, uint32_t p)
{
    const world_node node{n};
    // Kept because the next line overwrites it and type 510 still needs the number the node was
    // loaded with.
    const int16_t old = node.number();
    node.number() = int16_t(world_targets.get());
    l.registry(n, t);
    l.call(gf::target_register, uint32_t(t), node.number_word().get(), p);
    world_targets = world_targets + 1;
    if (t == 506 || t == 507) {
        if (const uint32_t object = l.new_object(n))
            l.call(gf::world_track_vehicle_attach, object, t == 506 ? 0 : 1);
    } else if (t == 508) {
        l.call(gf::target_timed_event_init, n);
    } else if (t == 509) {
        l.call(gf::target_level_event_init);
    } else if (t == 510) {
        l.call(gf::target_player_event_init, n, uint32_t(int32_t(old)));
    }
}

// The node stored as the effect animation of its kind; false for a kind that is none.
bool effect_store(const loader& l, int32_t t, uint32_t n)
{
    // True ends the caller's chain in an empty branch. False lets its later tests run, which is
    // how 669 reaches its own branch.
    switch (t) {
    case 650: l.call(gf::explode_store_flame_animation, n); return true;
    case 652: l.call(gf::explode_store_contrail_animation, n); return true;
    case 653: l.call(gf::explode_store_spark_animation, n); return true;
    case 654: l.call(gf::explode_store_explosion_animation, n); return true;
    case 656: l.call(gf::explode_store_ricochet_animation, n); return true;
    case 658: l.call(gf::explode_store_lightning_animation, n); return true;
    case 660: l.call(gf::explode_store_smoke_a_animation, n); return true;
    case 661: l.call(gf::explode_store_smoke_b_animation, n); return true;
    case 662: l.call(gf::explode_store_smoke_c_animation, n); return true;
    case 663: l.call(gf::explode_store_smoke_burst_animation, n); return true;
    case 664: l.call(gf::explode_store_freeze_animation, n); return true;
    case 665: l.call(gf::explode_store_puff_animation, n); return true;
    case 687: l.call(gf::explode_store_blast_animation, n); return true;
    default: return false;
    }
}

void world_model(const loader& l, int32_t t, uint32_t n)
{
    l.registry(n, t);
    l.call(gf::carsys_world_model_remove, n);
    l.call(gf::carsys_world_model_add, n);
}

} // namespace

// A type that no test matches is ignored. t is the type and n the guest address of its node; p is
// passed on unread to the calls that take it.
void world_load_object(const world_object_env* env, int32_t t, uint32_t n, uint32_t p)
{
    const loader l{env};
    if (t > 8999) {
        l.call(gf::scene_event_dispatch, n);
    } else if (t == 1) {
        // Only the first type 1 node becomes the root's model; later ones are ignored while the
        // flag stands.
        if (!world_root_loaded) {
            l.call(gf::cs_set_model, l.call(gf::cs_get_root), n);
            world_root_loaded = 1;
        }
    } else if (t == 2) {
        // Allocated directly rather than through new_object, so it is not put on the draw list
        // here.
        if (const uint32_t object = l.call(gf::cs_alloc)) {
            l.call(gf::cs_set_model, object, n);
            l.call(gf::view_set_viewer0, object);
            scene_object(object).solid() = 0;
        }
    } else if (t == 3) {
        if (const uint32_t object = l.new_object(n)) {
            scene_object(object).depth() = 4094;
            scene_object(object).solid() = 0;
        }
    } else if (t == 12) {
        l.registry(n, 12);
    } else if (t >= 16 && t <= 255) {
        car_kinds(l, t, n);
    } else if (one_of(t, {401, 403, 404, 406, 411, 413, 417, 418, 419, 430})) {
        pickup(l, t, n, p);
    } else if ((t >= 500 && t <= 510) || t == 519 || t == 520) {
        target(l, t, n, p);
    } else if (t == 514 || t == 516 || t == 517) {
        l.registry(n, t);
        l.call(gf::target_actor_spawn, uint32_t(t), uint32_t(int32_t(world_node(n).number())), n);
    } else if (effect_store(l, t, n)) {
    } else if (t == 669) {
        if (const uint32_t object = l.new_object(n))
            l.call(gf::fx_set_target_hit_object, object);
        l.registry(n, 669);
    } else if (t >= 670 && t <= 673) {
        l.call(gf::explode_store_debris_animation, uint32_t(t), n);
    } else if (t == 681) {
        // Five objects share the node's model, each registered under its own index; when the pool
        // is spent that index is not registered.
        for (uint32_t i = 0; i < 5; i++)
            if (const uint32_t object = l.new_object(n))
                l.call(gf::fx_pool_object_register, object, i);
    } else if (t == 683 || t == 685 || t == 690) {
        if (t == 683)
            l.call(gf::fx_register_splash_object, n);
        else if (t == 685)
            l.call(gf::fx_register_blast_object, n);
        else
            l.call(gf::fx_register_object4_b, n);
    } else if (t == 688) {
        l.call(gf::level_object_nop);
    } else if (t == 692) {
        l.call(gf::obj_registry_set_car_template, n);
    } else if (t == 693) {
        l.call(gf::world_warp_objects_create, n);
    } else if (t == 1260) {
        l.call(gf::hud_dash_icons, n);
    } else if (t == 1270) {
        l.call(gf::hud_nullsub);
    } else if (t >= 1290 && t <= 1293) {
        l.call(gf::hud_radar_arrows, uint32_t(t), n);
    } else if (one_of(t, {2209, 2210, 2212, 2214, 2217, 2323})) {
        l.call(gf::weapon_asset_bind, n, uint32_t(t));
    } else if (one_of(t, {2201, 2202, 2208, 2301, 2321, 2322, 2326})) {
        // 2208 lies inside the range 2203 to 2216 that is tested next and does nothing, as do
        // 2209, 2210, 2212 and 2214 above, so both lists must stay ahead of it.
        l.call(gf::proj_store_model, n, uint32_t(t));
    } else if (t >= 2203 && t <= 2216) {
        // Nothing for the other weapon parts.
    } else if (one_of(t, {2324, 3004, 3005, 3101, 3200, 4000, 4005})) {
        l.registry(n, t);
    } else if (t == 2325) {
        l.call(gf::weapon_asset_bind, n, 2325);
        l.registry(n, 2325);
    } else if (t == 3003) {
        l.registry(n, 3003);
        l.call(gf::burn_point_set, p, uint32_t(int32_t(world_node(n).number())));
    } else if (t == 3006) {
        l.call(gf::burn_set, n, p);
    } else if (t == 3100) {
        l.call(gf::world_collapse_register, n);
    } else if (t == 3103) {
        if (const uint32_t object = l.new_object(n))
            l.call(gf::world_word_set, object);
        world_model(l, t, n);
    } else if (one_of(t, {684, 686, 689, 691})) {
        world_model(l, t, n);
    } else if (t == 3201) {
        l.call(gf::mount_set, n);
    } else if (t >= 3202 && t <= 3204) {
        // 3202 to 3204 become parts 0 to 2.
        l.call(gf::mount_part_set, n, uint32_t(t - 3202));
    } else if (t == 3503 || t == 3504) {
        l.new_object(n);
        l.call(gf::target_event_nop);
    } else if (t >= 4001 && t <= 4004) {
        // 4001 to 4004 and, in the next branch, 4006 to 4009 both become 1 to 4.
        l.call(gf::landmark_a_add, n, p, uint32_t(t - 4000));
    } else if (t >= 4006 && t <= 4009) {
        l.call(gf::landmark_b_add, n, p, uint32_t(t - 4005));
    } else if (t == 5000 || t == 5001) {
        l.call(gf::clut_anim_register, n, t == 5000 ? 0 : 3);
    } else if (t == 5100) {
        l.call(gf::clut_anim_register, n, 1);
        // Only a node of kind 0 is read as a mesh here, so other kinds set no debris point.
        if (dpc_node(n).kind() == 0)
            l.call(gf::debris_point_set, p, uint32_t(dpc_mesh(n).clut_key()));
    }
}

namespace
{

// Each ramp tile of the zone, within the tile table, its corners changed by edit.
template <class Edit> void zone_tiles(int32_t zone, Edit edit)
{
    if (zone < 0 || zone >= grp_data::zones)
        return;
    const grp_data ground{TERRAIN_GRP};
    const uint32_t first = ground.first_tiles()[size_t(zone)];
    // Held to the table's last entry; when the first tile lies past the last, the loop does not
    // run.
    const uint32_t last = std::min<uint32_t>(ground.last_tiles()[size_t(zone)], RMP_TILES_MAX - 1);
    for (uint32_t i = first; i <= last; i++) {
        // The range may hold tiles of other zones; the tile's own zone number decides.
        const rmp_tile tile = guest::element<rmp_tile>(TERRAIN_TILES, int32_t(i));
        if (tile.zone() != zone)
            continue;
        for (size_t c = 0; c < 4; c++)
            tile.heights()[c] = int16_t(edit(tile.heights()[c]));
    }
}

// A node's links and the spawn list's entries are packed. A count byte above
// the most a list can hold, or one that reads negative, is taken as the most.
constexpr uint32_t LINKS_MAX = 6, SPAWNS_MAX = 15;

// A count byte of -1 widens to 0xffffffff, so the smaller value is most, 6 for links.
uint32_t packed(int8_t count, uint32_t most) { return std::min<uint32_t>(uint32_t(int32_t(count)), most); }

// Entry j of a packed list of count leaves; the later ones move down.
template <class List> void drop_entry(List list, uint32_t j, uint32_t count)
{
    // Dropping entry 0 of 4, 9, 2 leaves 9, 2, 2: the last slot keeps a stale copy until the
    // caller lowers the count.
    for (uint32_t m = j; m + 1 < count; m++)
        list[m] = list[m + 1];
}

// A route-node index leaves the spawn list; an equal entry moved into its place is not looked at again.
void spawn_list_remove(int32_t index)
{
    const spawn_table_record spawns{SPAWN_TABLE};
    const auto list = spawns.nodes();
    uint32_t count = packed(spawns.count(), SPAWNS_MAX);
    for (uint32_t j = 0; j < count; j++) {
        if (list[j] != index)
            continue;
        drop_entry(list, j, count);
        count--;
        spawns.count() = int8_t(count);
    }
}

} // namespace

void gp_zone_tiles_set(int32_t zone, int16_t height)
{
    zone_tiles(zone, [height](int32_t) { return int32_t(height); });
}

void gp_zone_tiles_raise(int32_t zone, int16_t step)
{
    zone_tiles(zone, [step](int32_t h) { return h + step; });
}

// Unhooks an area's nodes by going through every node's links and the spawn list for their
// indexes. The nodes themselves stay in the table under their old indexes, so no remaining link
// needs renumbering. Returns the stored count as found, before any clamping.
int32_t gp_area_nodes_remove(int32_t area)
{
    const int32_t stored = route_node_count;
    // Links are 16-bit node indexes: no more nodes than they can name.
    const int32_t count = std::clamp<int32_t>(stored, 0, 0x8000);
    for (int32_t i = 0; i < count; i++) {
        // The area is compared as one byte, so 259 means zone 3.
        if (route_node_record::at(i).zone() != uint8_t(area))
            continue;
        for (int32_t k = 0; k < count; k++) {
            const route_node_record node = route_node_record::at(k);
            const auto links = node.links();
            uint32_t n = packed(node.link_count(), LINKS_MAX);
            for (uint32_t j = 0; j < n; j++) {
                if (links[j] != i)
                    continue;
                drop_entry(links, j, n);
                n--;
                node.link_count() = int8_t(n);
            }
        }
        spawn_list_remove(i);
    }
    return stored;
}

// Both bodies are empty, so a call to either has no effect.
void gp_car_bind_human_slot_stub() {}
void gp_car_bind_ai_slot_stub() {}
