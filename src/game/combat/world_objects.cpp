#include "game/combat/world_objects.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{

constexpr uint32_t CS_ALLOC = 0x492d90, CS_LIST_ADD = 0x492c4c, CS_SET_MODEL = 0x492de4, CS_GET_ROOT = 0x492c44,
                   SCENE_EVENT_DISPATCH = 0x469b60, VIEWER0 = 0x494c3c, REGISTRY_ADD = 0x46ff40,
                   CAR_REGISTER_MODEL = 0x457428, WEAPON_ASSET_BIND = 0x447dbc, PART_A = 0x453400, PART_E = 0x4534a0,
                   PART_C = 0x453450, PART_B = 0x453428, PART_D = 0x453478, SCENE_CHOICE_ADD = 0x4706c4,
                   SLAM_ARM = 0x453e60, SLAM_CLAW = 0x453e90, BODY_OBJECT_REGISTER = 0x453c5c,
                   CAR_OBJECT_REGISTER = 0x453f50, CAR_CHOICE_BUILD = 0x470964, CLUT_ANIM = 0x499b9c,
                   GAME_MODE = 0x45c338, ENTITY_ADD = 0x449888, PICKUP_ADD = 0x470770, TARGET_REGISTER = 0x470bc0,
                   TRACK_ATTACH = 0x455ec0, TARGET_TIMED = 0x4724c4, TARGET_LEVEL = 0x47274c, TARGET_PLAYER = 0x472a14,
                   ACTOR_SPAWN = 0x4712c8, TARGET_HIT_OBJECT = 0x4573d4, DEBRIS_ANIMATION = 0x451604,
                   POOL_REGISTER = 0x4573e4, SPLASH = 0x457118, BLAST = 0x4572f4, OBJECT_4B = 0x45721c,
                   NOTHING = 0x4570a0, CAR_TEMPLATE = 0x470938, WARP_CREATE = 0x454aa4, HUD_DASH_ICONS = 0x435934,
                   HUD_NULLSUB = 0x435c50, HUD_RADAR_ARROWS = 0x436ff4, PROJ_STORE_MODEL = 0x412670,
                   BURN_POINT_SET = 0x411dc8, BURN_SET = 0x4119e4, COLLAPSE_REGISTER = 0x454fb8, COLLAPSE_MARKER_SET = 0x4570a4,
                   MODEL_REMOVE = 0x4a14c0, MODEL_ADD = 0x4a14a0, MOUNT_SET = 0x412564, MOUNT_PART_SET = 0x4125a8,
                   TARGET_NOP = 0x472b70, LANDMARK_A_ADD = 0x4107f4, LANDMARK_B_ADD = 0x4112a4,
                   DEBRIS_POINT_SET = 0x411de8;

struct loader {
    const world_object_env* env;

    uint32_t call(uint32_t fn, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) const
    {
        return uint32_t(env->call3(env->user, fn, a, b, c));
    }
    uint8_t* at(uint32_t a, uint32_t width) const { return static_cast<uint8_t*>(env->res(env->user, a, width)); }
    uint8_t u8(uint32_t a) const { return *at(a, 1); }
    int16_t s16(uint32_t a) const
    {
        int16_t v;
        memcpy(&v, at(a, 2), 2);
        return v;
    }
    void w16(uint32_t a, int32_t v) const
    {
        const int16_t w = int16_t(v);
        memcpy(at(a, 2), &w, 2);
    }
    void w32(uint32_t a, uint32_t v) const { memcpy(at(a, 4), &v, 4); }
    static uint32_t word(const uint8_t* p)
    {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    static void put(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

    // A scene object on the draw list with the node's model; 0 when the pool is spent.
    uint32_t new_object(uint32_t node) const
    {
        const uint32_t object = call(CS_ALLOC);
        if (!object)
            return 0;
        call(CS_LIST_ADD, object);
        call(CS_SET_MODEL, object, node);
        return object;
    }
    void registry(uint32_t node, int32_t type) const { call(REGISTRY_ADD, node, uint32_t(type)); }
};

bool one_of(int32_t t, std::initializer_list<int32_t> list)
{
    return std::find(list.begin(), list.end(), t) != list.end();
}

void car_kinds(const loader& l, int32_t t, uint32_t n)
{
    const int32_t low = t & 15, high = t & 0xf0;
    uint8_t* last = l.env->last_car;
    if (low == 0) {
        if (const uint32_t object = l.new_object(n))
            l.call(CAR_REGISTER_MODEL, object, uint32_t(t));
        if (t == 160)
            l.call(WEAPON_ASSET_BIND, n, 160);
        // The boss car's model is not a car the player can take.
        if (t != 240)
            loader::put(last, n);
        return;
    }
    if (low == 2) {
        const uint32_t fn = high == 32    ? PART_A
                            : high == 176 ? PART_E
                            : high == 192 ? PART_C
                            : high == 224 ? PART_B
                            : high == 240 ? PART_D
                                          : SCENE_CHOICE_ADD;
        l.call(fn, n);
        return;
    }
    if (t == 201 || t == 202) {
        l.call(t == 201 ? SLAM_ARM : SLAM_CLAW, n);
        return;
    }
    if (t == 249) {
        l.call(WEAPON_ASSET_BIND, n, 249);
        loader::put(last, n);
        return;
    }
    switch (low) {
    case 3:
        l.call(BODY_OBJECT_REGISTER, uint32_t(t), n);
        break;
    case 4:
    case 6:
        l.registry(n, t);
        break;
    case 5:
        l.call(CAR_OBJECT_REGISTER, uint32_t(t), n);
        break;
    case 7:
        l.call(CAR_CHOICE_BUILD, uint32_t(t), loader::word(last));
        break;
    case 8:
        l.call(CLUT_ANIM, n, 2);
        break;
    default:
        break;
    }
}

void pickup(const loader& l, int32_t t, uint32_t n, uint32_t p)
{
    const uint8_t kind = l.u8(n);
    uint32_t flag, field;
    if (kind == 1) {
        flag = n + 20;
        field = n + 22;
    } else if (kind == 4) {
        flag = n + 18;
        field = n + 16;
    } else {
        return;
    }
    if (l.call(GAME_MODE) == 4 && t == 418) {
        *l.at(flag, 1) = 0;
        return;
    }
    uint8_t* counter = l.env->pickup_counter;
    const uint32_t count = loader::word(counter);
    l.w16(field, int32_t(count));
    l.call(ENTITY_ADD, p, uint32_t(t), count);
    loader::put(counter, count + 1);
    l.call(PICKUP_ADD, n, uint32_t(t));
}

void target(const loader& l, int32_t t, uint32_t n, uint32_t p)
{
    const int16_t old = l.s16(n + 4);
    uint8_t* counter = l.env->target_counter;
    l.w16(n + 4, int32_t(loader::word(counter)));
    l.registry(n, t);
    l.call(TARGET_REGISTER, uint32_t(t), loader::word(l.at(n + 4, 4)), p);
    loader::put(counter, loader::word(counter) + 1);
    if (t == 506 || t == 507) {
        if (const uint32_t object = l.new_object(n))
            l.call(TRACK_ATTACH, object, t == 506 ? 0 : 1);
    } else if (t == 508) {
        l.call(TARGET_TIMED, n);
    } else if (t == 509) {
        l.call(TARGET_LEVEL);
    } else if (t == 510) {
        l.call(TARGET_PLAYER, n, uint32_t(int32_t(old)));
    }
}

uint32_t effect_store(int32_t t)
{
    switch (t) {
    case 650:
        return 0x451498;
    case 652:
        return 0x451574;
    case 653:
        return 0x45154c;
    case 654:
        return 0x4514ac;
    case 656:
        return 0x451538;
    case 658:
        return 0x451594;
    case 660:
        return 0x4514fc;
    case 661:
        return 0x451510;
    case 662:
        return 0x451524;
    case 663:
        return 0x4514c0;
    case 664:
        return 0x4514d4;
    case 665:
        return 0x451560;
    case 687:
        return 0x4514e8;
    default:
        return 0;
    }
}

void world_model(const loader& l, int32_t t, uint32_t n)
{
    l.registry(n, t);
    l.call(MODEL_REMOVE, n);
    l.call(MODEL_ADD, n);
}

} // namespace

void gp3_world_load_object(const world_object_env* env, int32_t t, uint32_t n, uint32_t p)
{
    const loader l{env};
    if (t > 8999) {
        l.call(SCENE_EVENT_DISPATCH, n);
    } else if (t == 1) {
        if (!*env->root_loaded) {
            l.call(CS_SET_MODEL, l.call(CS_GET_ROOT), n);
            *env->root_loaded = 1;
        }
    } else if (t == 2) {
        if (const uint32_t object = l.call(CS_ALLOC)) {
            l.call(CS_SET_MODEL, object, n);
            l.call(VIEWER0, object);
            l.w32(object + 12, 0);
        }
    } else if (t == 3) {
        if (const uint32_t object = l.new_object(n)) {
            l.w32(object, 4094);
            l.w32(object + 12, 0);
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
        l.call(ACTOR_SPAWN, uint32_t(t), uint32_t(int32_t(l.s16(n + 4))), n);
    } else if (const uint32_t store = effect_store(t)) {
        l.call(store, n);
    } else if (t == 669) {
        if (const uint32_t object = l.new_object(n))
            l.call(TARGET_HIT_OBJECT, object);
        l.registry(n, 669);
    } else if (t >= 670 && t <= 673) {
        l.call(DEBRIS_ANIMATION, uint32_t(t), n);
    } else if (t == 681) {
        for (uint32_t i = 0; i < 5; i++)
            if (const uint32_t object = l.new_object(n))
                l.call(POOL_REGISTER, object, i);
    } else if (t == 683 || t == 685 || t == 690) {
        l.call(t == 683 ? SPLASH : t == 685 ? BLAST : OBJECT_4B, n);
    } else if (t == 688) {
        l.call(NOTHING);
    } else if (t == 692) {
        l.call(CAR_TEMPLATE, n);
    } else if (t == 693) {
        l.call(WARP_CREATE, n);
    } else if (t == 1260) {
        l.call(HUD_DASH_ICONS, n);
    } else if (t == 1270) {
        l.call(HUD_NULLSUB);
    } else if (t >= 1290 && t <= 1293) {
        l.call(HUD_RADAR_ARROWS, uint32_t(t), n);
    } else if (one_of(t, {2209, 2210, 2212, 2214, 2217, 2323})) {
        l.call(WEAPON_ASSET_BIND, n, uint32_t(t));
    } else if (one_of(t, {2201, 2202, 2208, 2301, 2321, 2322, 2326})) {
        l.call(PROJ_STORE_MODEL, n, uint32_t(t));
    } else if (t >= 2203 && t <= 2216) {
        // Nothing for the other weapon parts.
    } else if (one_of(t, {2324, 3004, 3005, 3101, 3200, 4000, 4005})) {
        l.registry(n, t);
    } else if (t == 2325) {
        l.call(WEAPON_ASSET_BIND, n, 2325);
        l.registry(n, 2325);
    } else if (t == 3003) {
        l.registry(n, 3003);
        l.call(BURN_POINT_SET, p, uint32_t(int32_t(l.s16(n + 4))));
    } else if (t == 3006) {
        l.call(BURN_SET, n, p);
    } else if (t == 3100) {
        l.call(COLLAPSE_REGISTER, n);
    } else if (t == 3103) {
        if (const uint32_t object = l.new_object(n))
            l.call(COLLAPSE_MARKER_SET, object);
        world_model(l, t, n);
    } else if (one_of(t, {684, 686, 689, 691})) {
        world_model(l, t, n);
    } else if (t == 3201) {
        l.call(MOUNT_SET, n);
    } else if (t >= 3202 && t <= 3204) {
        l.call(MOUNT_PART_SET, n, uint32_t(t - 3202));
    } else if (t == 3503 || t == 3504) {
        l.new_object(n);
        l.call(TARGET_NOP);
    } else if (t >= 4001 && t <= 4004) {
        l.call(LANDMARK_A_ADD, n, p, uint32_t(t - 4000));
    } else if (t >= 4006 && t <= 4009) {
        l.call(LANDMARK_B_ADD, n, p, uint32_t(t - 4005));
    } else if (t == 5000 || t == 5001) {
        l.call(CLUT_ANIM, n, t == 5000 ? 0 : 3);
    } else if (t == 5100) {
        l.call(CLUT_ANIM, n, 1);
        if (l.u8(n) == 0)
            l.call(DEBRIS_POINT_SET, p, uint32_t(int32_t(l.s16(n + 20))));
    }
}

namespace
{

int16_t rd16(const uint8_t* p)
{
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}

void wr16(uint8_t* p, int32_t v)
{
    const int16_t w = int16_t(v);
    memcpy(p, &w, 2);
}

// Each ramp tile of the zone, within the tile table, its corners changed by edit.
template <class Edit> void zone_tiles(const zone_env* env, int32_t zone, Edit edit)
{
    if (zone < 0 || zone >= int32_t(GRP_ZONES))
        return;
    const uint32_t first = env->ground[GRP_FIRST_TILE + uint32_t(zone)];
    const uint32_t last = std::min<uint32_t>(env->ground[GRP_LAST_TILE + uint32_t(zone)], RAMP_TILE_COUNT - 1);
    for (uint32_t i = first; i <= last; i++) {
        uint8_t* tile = env->tiles + RAMP_TILE_SIZE * i;
        if (rd16(tile + 2) != zone)
            continue;
        for (uint32_t c = 0; c < 4; c++)
            wr16(tile + 12 + 2 * c, edit(rd16(tile + 12 + 2 * c)));
    }
}

// A route-node index leaves the spawn list; an equal entry moved into its place is not looked at again.
void spawn_list_remove(uint8_t* spawn, int32_t index)
{
    uint32_t count = std::min<uint32_t>(spawn[SPAWN_COUNT], SPAWN_SLOTS);
    for (uint32_t j = 0; j < count; j++) {
        if (rd16(spawn + 2 * j) != index)
            continue;
        memmove(spawn + 2 * j, spawn + 2 * j + 2, 2 * (count - j - 1));
        count--;
        spawn[SPAWN_COUNT] = uint8_t(count);
    }
}

} // namespace

void gp_zone_tiles_set(const zone_env* env, int32_t zone, int16_t height)
{
    zone_tiles(env, zone, [height](int32_t) { return int32_t(height); });
}

void gp_zone_tiles_raise(const zone_env* env, int32_t zone, int16_t step)
{
    zone_tiles(env, zone, [step](int32_t h) { return h + step; });
}

int32_t gp_area_nodes_remove(const zone_env* env, int32_t area)
{
    int32_t stored;
    memcpy(&stored, env->nodes, 4);
    // Links are 16-bit node indexes: no more nodes than they can name.
    const int32_t count = std::clamp<int32_t>(stored, 0, 0x8000);
    uint8_t* nodes = env->nodes + (ROUTE_NODES - ROUTE_COUNT);
    for (int32_t i = 0; i < count; i++) {
        if (nodes[ROUTE_NODE_SIZE * uint32_t(i) + ROUTE_ZONE] != uint8_t(area))
            continue;
        for (int32_t k = 0; k < count; k++) {
            uint8_t* node = nodes + ROUTE_NODE_SIZE * uint32_t(k);
            uint32_t links = std::min<uint32_t>(node[ROUTE_LINK_COUNT], ROUTE_LINK_MAX);
            for (uint32_t j = 0; j < links; j++) {
                if (rd16(node + ROUTE_LINKS + 2 * j) != i)
                    continue;
                memmove(node + ROUTE_LINKS + 2 * j, node + ROUTE_LINKS + 2 * j + 2, 2 * (links - j - 1));
                links--;
                node[ROUTE_LINK_COUNT] = uint8_t(links);
            }
        }
        spawn_list_remove(env->nodes + (SPAWN_TABLE - ROUTE_COUNT), i);
    }
    return stored;
}

void gp_car_bind_human_slot_stub() {}
void gp_car_bind_ai_slot_stub() {}
