/*
 * Keeps a fixed table of destructible arena objects in guest memory and turns damage to them into
 * effects, object steps and level events. Reset frees the entries, registration fills the first
 * free one, and damage finds its entry again by kind and object index together. Hit points double
 * as the slot's state: negative is free, zero is destroyed but still occupied, positive can be
 * damaged. The slots of the two track vehicles are remembered at registration so that their
 * positions can be updated later.
 */
#include "game/shell/target_pool.h"

#include "game/shell/level_events.h"
#include "game/shell/object_registries.h"
#include "game/shell/round_services.h"
#include "game/shell/target_actors.h"

namespace {

// Starting hit points of the kinds that registration flags as registered. A kind missing here gets
// 1 hit point and a clear flag, and its destruction then hides a pickup instead of setting a
// registry step.
struct hit_points {
    int32_t kind;
    int16_t hp;
} const kind_hp[] = {{500, 1},  {520, 1},  {501, 2},  {502, 4},  {503, 8},  {504, 12}, {508, 12},
                     {509, 12}, {519, 12}, {505, 18}, {506, 25}, {507, 25}, {510, 15}};

// The effects of one burst round at a position: an explosion and a smoke,
// then the impact debris. The big ones pick their explosion by a roll.
struct burst {
    sh_fx first, second;
    uint32_t debris;
    bool rolled;
};

void effects(const ShellContext* c, uint32_t p, const burst& b)
{
    sh_fx first = b.first;
    // The roll replaces b.first: an odd number gives explosion16, an even one explosion24.
    if (b.rolled)
        first = sh_call(c, gf::crt_rand) & 1 ? sh_fx::explosion16 : sh_fx::explosion24;
    sh_fx_at(c, first, p);
    sh_fx_at(c, b.second, p);
    sh_call(c, gf::fx_impact_debris, b.debris, p);
}

void rounds(const ShellContext* c, uint32_t p, int n, uint32_t d, const burst& b)
{
    for (int i = 0; i < n; i++) {
        // Each round is jittered from p itself, so the rounds scatter around one centre instead of
        // drifting away from it.
        target_jitter_point = sh_call(c, gf::math_jitter_pos, p, d, d, d);
        effects(c, target_jitter_point, b);
    }
}

void raise(target_entry e, int32_t by)
{
    e.position()[2] = int32_t(uint32_t(e.position()[2]) + uint32_t(by));
}

void destroy_500(const ShellContext* c, target_entry e, uint32_t j, uint32_t block)
{
    const uint32_t p = e.position().address();
    const int16_t object = e.object_index();
    if (uint8_t(sh_call(c, gf::game_get_event_type)) != 12) {
        sh_sound_place(c, p);
        const uint32_t pan = sh_call(c, gf::listener_pan), volume = sh_call(c, gf::listener_volume);
        sh_call(c, gf::sound_play, 30, volume, pan, 99);
    } else if (j == 17) {
        sh_call(c, gf::sound_play, 62, 0, 0, 99);
        sh_call(c, gf::sound_play, 30, 0, 0, 99);
    } else {
        sh_call(c, gf::sound_play, 30, 0, 0, 80);
    }
    sh_call(c, gf::fx_smoke_b5, p, 0);
    const uint32_t o = sh_call(c, gf::target_get_level_object, uint32_t(int32_t(object)));
    const dpc_step node{o};
    // With a count above 2 the object stands at step 2 just for the burst call; in either case it
    // ends at step 1.
    if (node.count() > 2) {
        node.step() = 2;
        sh_call(c, gf::debris_burst_at, o, p, block, 0, 0, 0, 10, 60, 0);
    }
    node.step() = 1;
}

// Starts the event tied to a destroyed target unless it is already running or over. The two level
// events are ordered by stage: 519 needs stage 0 and 509 stage 1, so destroying a 509 at stage 0
// starts nothing. Kinds without a case, such as 504, pass through.
void event_start(const ShellContext* c, int32_t kind, int16_t object)
{
    const uint32_t index = uint32_t(int32_t(object));
    switch (kind) {
    case 508:
        if (!timed_event.active() && !timed_event.done()) {
            timed_event.active() = 1;
            timed_event.ticks() = 0;
            sh_call(c, gf::obj_registry_set_step, 508, index, 0);
        }
        break;
    case 519:
        if (!level_event.active() && !level_event.stage()) {
            level_event.active() = 1;
            sh_call(c, gf::obj_registry_set_step, 519, index, 0);
        }
        break;
    case 509:
        if (!level_event.active() && level_event.stage() == 1) {
            level_event.active() = 1;
            sh_call(c, gf::obj_registry_set_step, 509, index, 0);
        }
        break;
    case 510: {
        const uint32_t sections[2][2] = {{2, 4}, {0, 5}};
        for (uint32_t n = 0; n < 2; n++) {
            // An event reacts only to its own target: event 0 disables sections 2 and 4, event 1
            // sections 0 and 5.
            const event_record r = player_event(int32_t(n));
            if (r.target_index() != object || r.active() || r.done())
                continue;
            r.active() = 1;
            sh_call(c, gf::obj_registry_set_step, 510, index, 0);
            for (uint32_t s : sections[n])
                sh_call(c, gf::carsys_world_section_disable, s);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

uint32_t sh_target_pool()
{
    return TARGET_POOL;
}

void sh_target_pool_reset(const ShellContext* c)
{
    for (uint32_t j = 0; j < TARGET_ENTRIES; j++)
        target_entry_at(j).hit_points() = -1;
    sh_target_actors_reset(c);
}

void sh_target_register(const ShellContext* c, uint32_t kind, uint32_t object, const uint32_t* position)
{
    uint32_t j = 0;
    // Zero counts as taken, so a destroyed target keeps its slot until the next reset.
    while (j < TARGET_ENTRIES && target_entry_at(j).hit_points() >= 0)
        j++;
    if (j == TARGET_ENTRIES) {
        if (c->cb_target_error)
            c->cb_target_error(c->user, kind, object);
        return;
    }
    const target_entry e = target_entry_at(j);
    e.kind() = int16_t(kind);
    e.object_index() = int16_t(object);
    e.position()[0] = int32_t(position[0]);
    e.position()[1] = int32_t(position[1]);
    e.registered() = 0;
    e.position()[2] = int32_t(position[2]);
    e.hit_points() = 1;
    switch (int32_t(kind)) {
    case 508: timed_event.target_index() = int16_t(object); break;
    case 519: level_event.first_target() = int16_t(object); break;
    case 509: level_event.second_target() = int16_t(object); break;
    case 506: target_track_0 = j; break;
    case 507: target_track_1 = j; break;
    default: break;
    }
    for (const hit_points& h : kind_hp)
        if (h.kind == int32_t(kind)) {
            e.registered() = 1;
            e.hit_points() = h.hp;
        }
}

uint32_t sh_target_object(const ShellContext*, uint32_t object)
{
    return object < REG_LIST ? mt_registry.list()[object].get() : 0;
}

void sh_target_track_pos(const ShellContext*, uint32_t kind, const uint32_t* position)
{
    uint32_t j;
    if (kind == 506)
        j = target_track_0;
    else if (kind == 507)
        j = target_track_1;
    else
        return;
    if (j >= TARGET_ENTRIES) // the word is guest data: an index outside the pool moves nothing
        return;
    for (uint32_t i = 0; i < 3; i++)
        target_entry_at(j).position()[i] = int32_t(position[i]);
}

uint32_t target_damage(const ShellContext* c, uint32_t block, uint32_t kind, uint32_t object, uint32_t damage)
{
    // Filled before the search, so the caller's block is written even when no target matches; only
    // kind 500 uses it afterwards.
    const debris_block debris{block};
    debris.kind() = kind;
    debris.data()[0] = target_debris_data[0];
    debris.data()[1] = target_debris_data[1];

    target_entry e;
    uint32_t j = 0;
    for (uint32_t i = 0; i < TARGET_ENTRIES; i++) {
        const target_entry x = target_entry_at(i);
        // There is no early exit: if two live entries share kind and object, the higher slot takes
        // the damage. Destroyed entries don't match, so further hits on them return 0.
        if (x.kind() == int32_t(kind) && x.object_index() == int32_t(object) && x.hit_points() > 0) {
            e = x;
            j = i;
        }
    }
    if (!e)
        return 0;
    // Only the low 16 bits of the damage count. A 502 starts with 4: damage 3 leaves 1 and returns
    // 0, the next 3 gives -2, which is stored as 0 and leads on to the destruction.
    const int16_t hp = int16_t(e.hit_points() - int16_t(damage));
    if (hp > 0) {
        e.hit_points() = hp;
        return 0;
    }
    e.hit_points() = 0;

    const int32_t k = e.kind();
    const int16_t index = e.object_index();
    if (e.registered())
        sh_call(c, gf::obj_registry_set_step, uint32_t(k), uint32_t(int32_t(index)), 1);
    else
        sh_call(c, gf::carsys_pickup_set_visible, uint32_t(k), uint32_t(int32_t(index)), 0);

    // This is the address of the entry's own position, not a copy: raise() also lifts the point
    // the effects use, so it has to come before rounds().
    const uint32_t p = e.position().address();
    const burst small = {sh_fx::explosion8, sh_fx::smoke_a2, 3, false},
                middle = {sh_fx::explosion12, sh_fx::smoke_small, 4, false},
                big = {sh_fx::explosion16, sh_fx::smoke, 4, true};
    switch (k) {
    case 500:
        destroy_500(c, e, j, block);
        break;
    case 501:
        effects(c, p, {sh_fx::explosion8, sh_fx::smoke_a2, 2, false});
        break;
    case 502:
        raise(e, 80);
        rounds(c, p, 2, 818, small);
        break;
    case 503:
    case 520:
        raise(e, 80);
        rounds(c, p, 3, 818, small);
        break;
    case 504:
    case 508:
    case 509:
    case 510:
    case 519:
        raise(e, 80);
        rounds(c, p, 2, 409, middle);
        event_start(c, k, index);
        break;
    case 505:
    case 506:
    case 507:
        raise(e, 272);
        rounds(c, p, 3, 204, big);
        if (k != 505) {
            const uint32_t v = k == 506 ? 0 : 1;
            sh_call(c, gf::track_vehicle_destroy, v);
            sh_call(c, gf::obj_registry_set_step, uint32_t(k), 4 + v, 0);
            // The track vehicles get their 25 points back, so the same entry can be destroyed
            // again; this call still returns 1.
            e.hit_points() = 25;
            for (int i = 0; i < 3; i++) {
                target_jitter_point = sh_call(c, gf::math_jitter_pos, p, 409, 409, 409);
                sh_call(c, gf::fx_impact_debris, 4, target_jitter_point.get());
            }
        }
        break;
    default:
        break;
    }
    return 1;
}
