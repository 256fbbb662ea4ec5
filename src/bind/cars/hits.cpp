// The car-hit table: resolve, gather, push, turn and recovery, each with the
// operations record that hands its events to the game's other functions.
#include "host/runtime/game_functions.h"
#include "bind/car_adapter.h"
#include "game/cars/ai_car.h"
#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/hits.h"
#include "game/cars/object_hits.h"
#include "game/cars/player_input.h"
#include "game/cars/suspension.h"
#include "game/render/scene_objects.h"
#include "game/terrain/ground_probes.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

// Guest address passed to the recovery step inside its operations record.
constexpr uint32_t PAIR_VECTORS = 0x50d0d8;
constexpr uint32_t WORK_FRAME = 2048; // the guest calls made inside the object hit

// Each table adapter below calls this before its hit function. The callbacks do not repeat it, as
// they run inside a step that has already been synced.
void sync()
{
    bind::car::sync(bind::car::sync_file::carhit);
}

// Finds the scene object of a car. Human and computer cars are numbered separately, so the flag
// must match the car or the number picks another car's body. The number is widened through int32_t
// to keep its sign.
uint32_t body_of(uint32_t car, bool is_human)
{
    const uint32_t number = uint32_t(int32_t(car_record{car, is_human}.number()));
    return is_human ? game_call(gf::carsys_human_object, number) : game_call(gf::ai_car_object, number);
}

uint32_t r_effect(void*, uint32_t position)
{
    return game_call(gf::fx_flame5, position, 1);
}
void r_special(void*, uint32_t car, int h, int32_t code, int32_t param)
{
    game_call(gf::pickup_collect, car, uint32_t(h), uint32_t(code), uint32_t(param));
}
void r_pickup(void*, int32_t code, int32_t param, int32_t amount)
{
    game_call(gf::target_damage, uint32_t(code), uint32_t(param), uint32_t(amount));
}
// Only the low byte of the game's answer counts.
uint8_t r_check(void*, int32_t code)
{
    return uint8_t(game_call(gf::carsys_boss_defeated, uint32_t(code)));
}
void r_set_state(void*, uint32_t car, int32_t a, int32_t b, int32_t c)
{
    game_call(gf::car_spin_hit, car, uint32_t(a), uint32_t(b), uint32_t(c));
}
void r_event(void*, int32_t index, uint32_t car, int h)
{
    game_call(gf::world_warp_start, uint32_t(index), car, uint32_t(h));
}
void r_wall_damage(void*, int32_t kind, int32_t code, int32_t param, int32_t amount, uint32_t address)
{
    game_call(gf::weapon_apply_hit, uint32_t(kind), uint32_t(code), uint32_t(param), uint32_t(amount), address, 0);
}
// Read directly from the scene object, with no call into the game.
uint32_t r_entity_type(void*, uint32_t object)
{
    return uint32_t(scene_object(object).kind());
}

// The object hit runs on the game's own working record in a guest frame.
uint8_t r_hit_entity(void*, uint32_t car, int h, int i)
{
    const bool human = h != 0;
    // The record must lie in guest memory because car_object_hit receives it by address. Every
    // field below is filled in before that call.
    const object_hit_frame f(rt_frame_push(object_hit_frame::size));
    const car_record cr{car, human};
    const hit_record rec = cr.contact().slot_record(i);
    const hit_slot slot = cr.contact().slot(i);
    f.slot() = i;
    f.car() = car;
    // The ai_car view fits computer cars alone, so a human car gets 0 and its memory is never read
    // through that layout.
    f.ai_distance() = human ? 0 : int32_t(ai_car(car).target_distance());
    f.direction() = rec.direction();
    f.turn() = rec.turn();
    f.number() = cr.number();
    f.controls() = cr.controls().address();
    f.stats() = cr.stats().address();
    f.special() = cr.weapons().address();
    f.slot_state() = slot.state().address();
    f.record_at() = rec.address();
    f.type() = cr.type();
    f.human() = uint8_t(human);
    // A second frame on top of the record gives the nested guest calls their own room, so they
    // cannot overwrite the fields just filled in.
    const uint32_t scratch = rt_frame_push(WORK_FRAME);
    const rt_callbacks c = rt_callbacks_for(scratch);
    car_object_hit(&c, f.address(), cr.motion().address());
    // Frames come off in the reverse order of their pushes, the scratch area first. Sizes must
    // match the pushes, or the guest stack is left out of place for the caller.
    rt_frame_pop(WORK_FRAME);
    // The result is copied out while its frame is still held; after the pop that memory may be
    // reused.
    const uint8_t r = f.result();
    rt_frame_pop(object_hit_frame::size);
    return r;
}

// The initialisers are positional, so their order must follow the members of hit_resolve_ops. The
// callbacks ignore their void* argument, which is why the last member can be null.
const hit_resolve_ops ENV = {r_effect,   r_special,      r_pickup,      r_check,     r_set_state,
                             r_event,    r_wall_damage,  r_entity_type, r_hit_entity, nullptr};

void a_pass(void*, uint32_t target, uint32_t source)
{
    game_call(gf::carsys_hit_pass, target, source);
}

// The game function reports the human flag through a guest address, while the hit code wants a
// host bool, so a 4-byte guest cell stands in between.
uint32_t c_car_by_slot(void*, int32_t slot, bool* is_human)
{
    const guest::ref<uint8_t> out{rt_frame_push(4)};
    // Cleared first because the lookup writes the flag only when it finds a car; without this, a
    // miss would report leftover stack contents.
    out = 0;
    const uint32_t car = game_call(gf::carsys_from_slot, uint32_t(slot), out.address());
    *is_human = out != 0;
    rt_frame_pop(4);
    return car;
}

const hit_contact_ops CONTACT = {c_car_by_slot, r_set_state, a_pass, nullptr};

void a_contacts(void*, uint32_t car, int h)
{
    // The number of contacts comes from the car's scene object, not from its own record, so the
    // body has to be looked up first.
    car_contacts(car, h != 0, scene_object(body_of(car, h != 0)).contact_count(), &CONTACT);
}
void a_crash(void*, uint32_t position, int play, int32_t a, int32_t b)
{
    // The listener is placed before anything else, since the volume and pan asked for below depend
    // on it. This happens even when play is 0 and no sound follows.
    if (game_call(gf::camera_variant))
        game_call(gf::listener_locate_with, position, uint32_t(-1));
    else
        game_call(gf::listener_locate, position);
    if (!play)
        return;
    const int32_t values[2] = {a, b};
    // Plays sound 5 with a, then sound 3 with b.
    for (uint32_t k = 0; k < 2; k++) {
        // Two declarators in one statement are evaluated left to right, so the volume is asked for
        // before the pan.
        const uint32_t volume = game_call(gf::listener_volume), pan = game_call(gf::listener_pan);
        game_call(gf::sound_play, k == 0 ? 5u : 3u, volume, pan, uint32_t(values[k]));
    }
}
void a_damage(void*, int32_t number, int h, int32_t force, uint32_t push, int32_t source)
{
    // car_damage wants an object id, so the car's number and human flag are translated first.
    const uint32_t id = game_call(gf::carsys_object_id, uint32_t(number), uint32_t(h));
    game_call(gf::car_damage, id, uint32_t(force), push, 0, uint32_t(source));
}
void a_crash_state(void*, uint32_t car, int32_t level, int h)
{
    game_call(gf::car_shake_start, car, uint32_t(level), 2, 2, uint32_t(h));
}
void a_sparks(void*, const int32_t* point)
{
    // The point is a host array, which the game cannot address. It is copied into a 12-byte guest
    // frame that lives just for the call.
    const guest::array<int32_t, 3> f{rt_frame_push(12)};
    for (uint32_t i = 0; i < 3; i++)
        f[i] = point[i];
    game_call(gf::fx_bullet_spark, f.address(), 0);
    rt_frame_pop(12);
}

const hit_apply_ops APPLY = {a_pass, a_contacts, a_crash, a_damage, a_crash_state, a_sparks, nullptr};

int32_t r_ground(void*, const int32_t* position)
{
    const guest::array<int32_t, 3> f{rt_frame_push(12)};
    for (uint32_t i = 0; i < 3; i++)
        f[i] = position[i];
    // The height comes back by value, so the frame holding the position can be released before it
    // is returned.
    const int32_t g = int32_t(game_call(gf::grp_ground_height, f.address()));
    rt_frame_pop(12);
    return g;
}

uint64_t b_car_hits_resolve(const uint32_t* w, int n)
{
    sync();
    car_hits_resolve(rt_arg(w, n, 0), rt_arg(w, n, 1) != 0, rt_arg(w, n, 2) != 0, &ENV);
    return 0;
}

uint64_t b_car_hits_gather(const uint32_t* w, int n)
{
    sync();
    const uint32_t car = rt_arg(w, n, 0);
    const bool human = rt_arg(w, n, 1) != 0;
    car_hits_gather(car, human, scene_object(body_of(car, human)).contact_count(), &APPLY);
    return 0;
}

uint64_t b_car_hit_push(const uint32_t* w, int n)
{
    sync();
    car_hit_push(rt_arg(w, n, 0), rt_arg(w, n, 1) != 0, &APPLY);
    return 0;
}

uint64_t b_car_hit_turn(const uint32_t* w, int n)
{
    sync();
    // The third word is judged by its low byte alone: 0x100 counts as false here, though the same
    // value in the second word counts as true.
    car_hit_turn(rt_arg(w, n, 0), rt_arg(w, n, 1) != 0, (rt_arg(w, n, 2) & 0xff) != 0, int32_t(rt_arg(w, n, 3)),
                 int32_t(rt_arg(w, n, 4)), &APPLY);
    return 0;
}

uint64_t b_car_hit_recover(const uint32_t* w, int n)
{
    sync();
    const hit_recover_ops ops = {r_ground, PAIR_VECTORS, nullptr};
    car_hit_recover(rt_arg(w, n, 0), rt_arg(w, n, 1) != 0, &ops);
    return 0;
}

uint8_t in_input(void*, int32_t action, int32_t player)
{
    return uint8_t(game_call(gf::input_check, uint32_t(action), uint32_t(player)));
}

uint64_t b_car_combo_update(const uint32_t* w, int n)
{
    sync();
    // Only the input callback is supplied. The other callbacks are null and the watch and count
    // fields zero, so car_combo_update must not come to rely on them without this being filled in.
    const car_input_env env = {in_input, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0};
    car_combo_update(rt_arg(w, n, 0), &env);
    return 0;
}

// The hit code wants only the wheel's spark, 16 above its contact point.
void dust_fx(void*, int id, uint32_t probe, int, int32_t)
{
    // Effect 8 is the one this sink can carry out; any other id goes to rt_stop with its number
    // instead of being dropped unnoticed.
    if (id != 8)
        rt_stop("bind_carhit: unexpected car effect", uint32_t(id));
    const wheel_probe wp(probe);
    const int32_t point[3] = {wp.x(), wp.y(), wp.z() + 16};
    a_sparks(nullptr, point);
}

uint64_t b_car_wheel_dust(const uint32_t* w, int n)
{
    sync();
    const car_fx_sink fx = {dust_fx, nullptr};
    car_wheel_dust(rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)), &fx, false);
    return 0;
}

} // namespace

RT_BIND_TABLE(carhit)
{
    rt_bind(0x419604, b_car_hits_resolve, "car_hits_resolve");
    rt_bind(0x41f40c, b_car_hits_gather, "car_hits_gather");
    rt_bind(0x41fc3c, b_car_hit_push, "car_hit_push");
    rt_bind(0x42026c, b_car_hit_recover, "car_hit_recover");
    rt_bind(0x420738, b_car_hit_turn, "car_hit_turn");
    rt_bind(0x42f250, b_car_wheel_dust, "car_wheel_dust");
    rt_bind(0x44efa0, b_car_combo_update, "car_combo_update");
}
