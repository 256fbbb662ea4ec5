// The car-system table: each adapter builds the context its service needs
// from the game's globals, calls it, and writes changed pointer lists back.
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "bind/guest_call.h"
#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/car_system.h"
#include "game/cars/hits.h"
#include "game/world/car_services.h"
#include "game/world/services.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

namespace {

// Guest address handed as the single argument to the game's three button functions in
// mouse_button.
constexpr uint32_t MOUSE_STATE = 0xa82164;

// For adapters whose service takes no carsys_rec. It has to run before the service, which may
// otherwise read car records that are out of date; rec_scope runs it for the rest.
void sync()
{
    bind::car::sync(bind::car::sync_file::game_cars);
}

// The car records brought up to date before a service reads them.
using synced = bind::car::synced<bind::car::sync_file::game_cars>;

// The record of the moment; its object list goes back when the service ends.
struct rec_scope {
    carsys_rec r;
    rec_scope()
    {
        // The sync comes before the load, so the record is filled from car data already brought up
        // to date.
        sync();
        carsys_rec_load(&r);
    }
    // A copy would have a destructor of its own and write the object list back a second time,
    // perhaps with older contents, so copying is ruled out.
    rec_scope(const rec_scope&) = delete;
    rec_scope& operator=(const rec_scope&) = delete;
    // Runs when the adapter returns, after the return expression has been evaluated, so an early
    // return also writes the list back. Only the object list goes back here: a change a service
    // makes to another field of r is lost unless the service stores it itself.
    ~rec_scope() { carsys_list_write_back(&r.objects); }
    // Const access: whoever takes the record this way cannot change the list that the destructor
    // writes back.
    const carsys_rec* context() const { return &r; }
};

// Argument word i of the n words the game passed, taken as unsigned: an address, a flag or a raw
// word.
uint32_t a(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}
// The same word read as signed, so 0xffffffff arrives as -1. Use it where a service takes a
// negative index or amount.
int32_t s(const uint32_t* w, int n, int i)
{
    return int32_t(rt_arg(w, n, i));
}

// The game function takes a fourth word, which is fixed at 0 here; r_set_state in the hit table
// calls the same function with a fourth word of its caller's choice.
void spin_out(void*, uint32_t car, int32_t x, int32_t y)
{
    game_call(gf::car_spin_hit, car, uint32_t(x), uint32_t(y), 0);
}
// Starts the shake at the fixed level 5, where a_crash_state in the hit table passes a level
// worked out by the hit code.
void shake(void*, uint32_t car, int is_human)
{
    game_call(gf::car_shake_start, car, 5, 2, 2, uint32_t(is_human));
}
const carsys_effects EFFECTS = {spin_out, shake, nullptr};

// Handed to services as a plain function pointer, so that after changing a stats block they have
// its derived values worked out again by the game's function.
void derive(uint32_t stats)
{
    game_call(gf::car_stats_derive, stats);
}
void node_removed(void*, int32_t node)
{
    game_call(gf::world_section_poly_reset, uint32_t(node));
}

// One spread value serves for all three of the game function's range words. The answer is passed
// on as it comes, as a guest word.
uint32_t jitter(void*, uint32_t position, int32_t r)
{
    return game_call(gf::math_jitter_pos, position, uint32_t(r), uint32_t(r), uint32_t(r));
}
void wheel_fx(void*, int32_t kind, uint32_t position)
{
    // Only the low two bits choose the effect: kind 6 gives 2 and so fx_smoke_c3, while -1 gives 3
    // and falls to the default. The mask means that the default stands for 3 alone.
    switch (kind & 3) {
    case 0:
        game_call(gf::fx_smoke_c1, position, 0);
        break;
    case 1:
        game_call(gf::fx_smoke_c2, position, 0);
        break;
    case 2:
        game_call(gf::fx_smoke_c3, position, 0);
        break;
    default:
        game_call(gf::fx_freeze_glow, position, 0);
    }
}
const carsys_wheel_fx WHEELS = {jitter, wheel_fx, nullptr};

int mouse_button(void*, int n)
{
    // Any n other than 0 or 1 asks for the third button. Comparing with 0 turns whatever nonzero
    // word the game returns into exactly 1.
    switch (n) {
    case 0:
        return game_call(gf::lib_mouse_button0, MOUSE_STATE) != 0;
    case 1:
        return game_call(gf::lib_mouse_button1, MOUSE_STATE) != 0;
    default:
        return game_call(gf::lib_mouse_button2, MOUSE_STATE) != 0;
    }
}

uint64_t b_skid_smoke(const uint32_t* w, int n)
{
    carsys_skid_smoke(a(w, n, 0), a(w, n, 1) != 0, &WHEELS);
    return 0;
}

uint64_t b_wheels_spawn_fx(const uint32_t* w, int n)
{
    // A bare sync is enough, since this service takes no carsys_rec.
    sync();
    carsys_wheels_spawn_fx(a(w, n, 0), s(w, n, 1), &WHEELS);
    return 0;
}

uint64_t b_slam_carry_target(const uint32_t* w, int n)
{
    rec_scope c;
    // The first word is cut to its low half and sign-extended, so 0xffff means -1 and the upper
    // half is ignored. The last two words count as true when any of their 32 bits is set.
    carsys_slam_carry_target(&c.r, int16_t(a(w, n, 0)), a(w, n, 1), a(w, n, 2), a(w, n, 3) != 0, a(w, n, 4) != 0,
                             slam_arm_angle);
    return 0;
}

uint64_t b_stats_speed_percent(const uint32_t* w, int n)
{
    sync();
    carsys_stats_speed_percent(a(w, n, 0), s(w, n, 1), derive);
    return 0;
}

uint64_t b_mouse_button(const uint32_t*, int)
{
    // Reads no argument words; the service asks about buttons through the callback.
    return carsys_input_mouse_button(mouse_button, nullptr);
}

// The receiver is not passed in. The hit record of the car in word 0 names the other slot, that
// slot is resolved to a car and its human flag, and only then is the hit passed on from the car in
// word 1.
uint64_t b_hit_pass(const uint32_t* w, int n)
{
    rec_scope c;
    // Given a value up front, so the flag is defined even if the lookup leaves it alone.
    uint8_t human = 0;
    const uint32_t target = a(w, n, 0);
    const uint32_t receiver = carsys_from_slot(&c.r, hit_record(target).other_slot(), &human);
    return uint32_t(carsys_hit_pass(a(w, n, 1), receiver, human != 0));
}

uint64_t b_section_disable(const uint32_t* w, int n)
{
    rec_scope c;
    // The service gets the record by non-const pointer, so it may take objects out of the list;
    // the scope's write-back is what makes such a change reach the game.
    carsys_world_section_disable(&c.r, s(w, n, 0), node_removed, &EFFECTS);
    return 0;
}

uint64_t b_spin_out_by_id(const uint32_t* w, int n)
{
    rec_scope c;
    carsys_spin_out_by_id(&c.r, &EFFECTS, s(w, n, 0), s(w, n, 1), a(w, n, 2) != 0);
    return 0;
}

uint64_t b_body_pose_update(const uint32_t* w, int n)
{
    sync();
    carsys_list bodies;
    // The list is loaded before the service runs and written back after it, around the same 15
    // words. A new list size has to be changed here, in the array and in the loop together.
    carsys_list_load(&bodies, car_body_objects.address(), 15);
    uint32_t guest[15];
    for (uint32_t i = 0; i < 15; i++)
        guest[i] = car_body_objects[i];
    // The service is given the plain copy of the 15 guest words, not the list object.
    carsys_body_pose_update(a(w, n, 0), a(w, n, 1) != 0, guest);
    carsys_list_write_back(&bodies);
    return 0;
}

uint64_t b_boss_defeated(const uint32_t*, int)
{
    rec_scope c;
    // No argument word is read; the answer is the record's boss field as loaded by the scope.
    return c.r.boss;
}

uint64_t b_ai_nearest_alive(const uint32_t* w, int n)
{
    rec_scope c;
    // Word 0 is the guest address of two consecutive int32 coordinates, not a coordinate itself.
    const guest::array<int32_t, 2> point{a(w, n, 0)};
    return uint32_t(carsys_ai_nearest_alive(&c.r, point[0], point[1]));
}

uint64_t b_human_pos(const uint32_t* w, int n)
{
    rec_scope c;
    const motion_block from = car_record{carsys_human_get(&c.r, s(w, n, 0)), true}.motion();
    // Copies three int32 values, 12 bytes, to the address in word 1, which must have room for
    // them.
    g_move(a(w, n, 1), from.position().address(), 12);
    // The height travels in the return value, beside the position written to memory, so callers
    // can use it without a second call.
    return uint32_t(from.height().get());
}

uint64_t b_ai_pos(const uint32_t* w, int n)
{
    rec_scope c;
    // The computer-car counterpart of b_human_pos: the record is opened with the flag false, since
    // human and computer cars are told apart by that flag, and no height is returned.
    g_move(a(w, n, 1), car_record{carsys_ai_get(&c.r, s(w, n, 0)), false}.motion().position().address(), 12);
    return 0;
}

uint64_t b_human_angles(const uint32_t* w, int n)
{
    rec_scope c;
    const motion_block mb = car_record{carsys_human_get(&c.r, s(w, n, 0)), true}.motion();
    // Each angle's low half, to an array of three int16.
    const guest::array<int16_t, 3> out(a(w, n, 1));
    // Six bytes are written in all. An angle of 0x12345 is stored as 0x2345, so whole turns above
    // 16 bits drop out.
    for (size_t k = 0; k < 3; k++)
        out[k] = int16_t(mb.body_angles()[k]);
    return 0;
}

uint64_t b_hud_speed_reset(const uint32_t* w, int n)
{
    rec_scope c;
    // The upper half of the word is ignored: 0x50002 clears entry 2.
    hud_speeds[size_t(int32_t(int16_t(a(w, n, 0))))] = 0;
    return 0;
}

uint64_t b_object_count(const uint32_t*, int)
{
    // The count comes from a record loaded for this one call, so it reflects the game's state at
    // this moment rather than an earlier snapshot.
    rec_scope c;
    return uint32_t(c.r.object_count);
}

uint64_t b_human_count(const uint32_t*, int)
{
    rec_scope c;
    return uint32_t(c.r.human_count);
}

uint64_t b_from_slot(const uint32_t* w, int n)
{
    rec_scope c;
    uint8_t human = 0;
    const uint32_t car = carsys_from_slot(&c.r, s(w, n, 0), &human);
    // When no car is found the caller's byte is left untouched, so a caller that reads it
    // regardless must set it first, as c_car_by_slot in the hit table does.
    if (car)
        guest::ref<uint8_t>(a(w, n, 1)) = human;
    return car;
}

uint64_t b_ai_count(const uint32_t*, int)
{
    rec_scope c;
    return uint32_t(c.r.ai_count);
}

// The owner is the word's low half, sign-extended, as the game passes a slot.
uint64_t b_object_from_owner(const uint32_t* w, int n)
{
    rec_scope c;
    return carsys_object_from_owner(&c.r, int16_t(a(w, n, 0)));
}

uint64_t b_find_by_object(const uint32_t* w, int n)
{
    rec_scope c;
    uint8_t human = 0;
    int32_t index = 0;
    // On failure neither output is written; on success both are, the flag through word 1 and the
    // index through word 2.
    if (!carsys_find_by_object(&c.r, a(w, n, 0), &human, &index))
        return 0;
    guest::ref<uint8_t>(a(w, n, 1)) = human;
    guest::ref<int32_t>(a(w, n, 2)) = index;
    return 1;
}

// The two outputs are independent here, unlike in b_find_by_object: the index can be written even
// when the function answers 0.
uint64_t b_find_by_id(const uint32_t* w, int n)
{
    rec_scope c;
    uint8_t human = 0;
    // -1 marks that the service has set no index. With 0 as the mark, a car at index 0 could not
    // be told from none.
    int32_t index = -1;
    const int found = carsys_find_by_id(&c.r, a(w, n, 0), &human, &index);
    if (index != -1)
        guest::ref<int32_t>(a(w, n, 2)) = index;
    // The human flag means something only for a car that was found, so the caller's byte stays as
    // it was otherwise.
    if (found)
        guest::ref<uint8_t>(a(w, n, 1)) = human;
    return uint32_t(found);
}

uint64_t b_ai_set_difficulty(const uint32_t* w, int n)
{
    rec_scope c;
    // derive goes along so that the stats touched by a new difficulty can have their derived
    // values refreshed.
    carsys_ai_set_difficulty(&c.r, s(w, n, 0), derive);
    return 0;
}

uint64_t b_ai_difficulty(const uint32_t*, int)
{
    rec_scope c;
    // Read straight from the game's global; the scope is here for its sync and write-back, and c
    // itself is not consulted.
    return uint32_t(computer_difficulty.get());
}

uint64_t b_event_byte(const uint32_t*, int)
{
    return world_event_byte;
}

uint64_t b_flame_marker(const uint32_t* w, int n)
{
    // Markers lie 20 bytes apart, so index 3 gives FLAME_MARKERS + 60. The caller receives an
    // address, not the marker's contents.
    return carsys_world::FLAME_MARKERS + 20 * a(w, n, 0);
}

uint64_t b_slam_arm(const uint32_t*, int)
{
    // Going through uint32_t keeps the upper half of the 64-bit answer zero: an angle of -1
    // returns 0xffffffff, not 64 set bits.
    return uint32_t(slam_arm_angle.get());
}

uint64_t b_slam_claw(const uint32_t*, int)
{
    return uint32_t(claw_angle.get());
}

uint64_t b_game_mode(const uint32_t*, int)
{
    return uint32_t(game_mode_word.get());
}

uint64_t b_morrowgast_music(const uint32_t*, int)
{
    return boss_music_flag;
}

uint64_t b_set_shared_loop(const uint32_t* w, int n)
{
    // Keeps the low byte alone, so 0x100 stores 0.
    shared_loop_byte = uint8_t(a(w, n, 0));
    return 0;
}

uint64_t b_target_actors(const uint32_t*, int)
{
    // Hands out the address of the table itself; the caller does its own indexing.
    return carsys_world::TARGET_ACTORS;
}

uint64_t b_session_mode(const uint32_t*, int)
{
    // A constant answer: neither the arguments nor any game state is consulted.
    return 0;
}

} // namespace

// Ties guest code addresses to host functions. Services whose arguments can be passed straight
// through use bind::call, whose second template argument names what is set up around the call.
// Those with output pointers, narrowed words or callbacks have an adapter above.
RT_BIND_TABLE(game_carsys)
{
    rt_bind(0x411dbc, b_event_byte, "carsys_event_byte");
    rt_bind(0x411e14, b_flame_marker, "carsys_flame_marker");
    rt_bind(0x4133a8, bind::call<carsys_bullets_update, bind::guest_calls>, "carsys_bullets_update");
    rt_bind(0x417640, b_skid_smoke, "carsys_skid_smoke");
    rt_bind(0x419160, bind::call<carsys_body_spin_clear>, "carsys_body_spin_clear");
    rt_bind(0x41fa98, b_hit_pass, "carsys_hit_pass");
    rt_bind(0x420bac, bind::call<carsys_push_clear>, "carsys_push_clear");
    rt_bind(0x421800, bind::call<carsys_knock_back, synced>, "carsys_knock_back");
    rt_bind(0x42b02c, b_wheels_spawn_fx, "carsys_wheels_spawn_fx");
    rt_bind(0x42f2dc, b_section_disable, "carsys_world_section_disable");
    rt_bind(0x4320d0, b_slam_carry_target, "carsys_slam_carry_target");
    rt_bind(0x432340, b_spin_out_by_id, "carsys_spin_out_by_id");
    rt_bind(0x4325a8, bind::call<carsys_landmark_tower_fallen_surfaces>, "carsys_landmark_tower_fallen_surfaces");
    rt_bind(0x43a93c, b_stats_speed_percent, "carsys_stats_speed_percent");
    rt_bind(0x43b4b0, bind::call<carsys_track_surface_index>, "carsys_track_surface_index");
    rt_bind(0x44ee0c, bind::call<carsys_player_one_reset, bind::guest_calls>, "carsys_player_one_reset");
    rt_bind(0x450454, bind::call<carsys_fx_sprites_update, bind::guest_calls>, "carsys_fx_sprites_update");
    // The label does not name the service: this address runs font_print_at.
    rt_bind(0x451a5c, bind::call<font_print_at, bind::guest_calls>, "carsys_fx_451a5c");
    rt_bind(0x453c5c, bind::call<carsys_body_object_register>, "carsys_body_object_register");
    rt_bind(0x453c78, b_body_pose_update, "carsys_body_pose_update");
    rt_bind(0x453ec0, b_slam_arm, "carsys_slam_arm_angle");
    rt_bind(0x453ec8, b_slam_claw, "carsys_slam_claw_angle");
    rt_bind(0x455ef0, bind::call<carsys_track_vehicle_place>, "carsys_track_vehicle_place");
    rt_bind(0x458004, bind::call<carsys_world_teardown, bind::guest_calls>, "carsys_world_teardown");
    rt_bind(0x4583c8, bind::call<carsys_bind_ai_slot, bind::guest_calls>, "carsys_bind_ai_slot");
    rt_bind(0x45a8bc, b_boss_defeated, "carsys_boss_defeated");
    rt_bind(0x45ad38, b_ai_nearest_alive, "carsys_ai_nearest_alive");
    rt_bind(0x45adac, b_human_pos, "carsys_human_pos");
    rt_bind(0x45add0, b_ai_pos, "carsys_ai_pos");
    rt_bind(0x45adf8, b_human_angles, "carsys_human_angles");
    // Naming rec_scope gives this entry the same sync, load and write-back that the adapters above
    // get from their local c.
    rt_bind(0x45ae24, bind::call<carsys_human_object, rec_scope>, "carsys_human_object");
    rt_bind(0x45ae34, b_hud_speed_reset, "carsys_hud_speed_reset");
    rt_bind(0x45ae44, bind::call<carsys_hud_speed_smooth, rec_scope>, "carsys_hud_speed_smooth");
    rt_bind(0x45aee8, bind::call<carsys_display_speed, rec_scope>, "carsys_display_speed");
    rt_bind(0x45af58, bind::call<carsys_ai_display_speed, rec_scope>, "carsys_ai_display_speed");
    rt_bind(0x45afac, b_object_count, "carsys_object_count");
    rt_bind(0x45afb4, b_human_count, "carsys_human_count");
    rt_bind(0x45afbc, bind::call<carsys_human_get, rec_scope>, "carsys_human_get");
    rt_bind(0x45b028, b_from_slot, "carsys_from_slot");
    rt_bind(0x45b078, b_ai_count, "carsys_ai_count");
    rt_bind(0x45b080, bind::call<carsys_ai_get, rec_scope>, "carsys_ai_get");
    rt_bind(0x45b0a0, bind::call<carsys_ai_watched, rec_scope>, "carsys_ai_watched");
    rt_bind(0x45b0b8, b_object_from_owner, "carsys_object_from_owner");
    rt_bind(0x45b0ec, b_find_by_object, "carsys_find_by_object");
    rt_bind(0x45b154, bind::call<carsys_object_id, rec_scope>, "carsys_object_id");
    rt_bind(0x45b178, b_find_by_id, "carsys_find_by_id");
    rt_bind(0x45b370, b_ai_set_difficulty, "carsys_ai_set_difficulty");
    rt_bind(0x45b3dc, b_ai_difficulty, "carsys_ai_difficulty");
    rt_bind(0x45c338, b_game_mode, "carsys_game_mode");
    rt_bind(0x469cc4, bind::call<carsys_scene_choice_set>, "carsys_scene_choice_set");
    rt_bind(0x46fc04, b_morrowgast_music, "carsys_morrowgast_music");
    rt_bind(0x46fc88, b_set_shared_loop, "carsys_set_shared_loop");
    rt_bind(0x4707b0, bind::call<carsys_pickup_set_visible>, "carsys_pickup_set_visible");
    rt_bind(0x470900, bind::call<carsys_freeze_reset_all, bind::guest_calls>, "carsys_freeze_reset_all");
    rt_bind(0x470940, bind::call<carsys_freeze_set_state, bind::guest_calls>, "carsys_freeze_set_state");
    rt_bind(0x471aec, b_target_actors, "carsys_target_actors");
    rt_bind(0x47766c, bind::call<carsys_car_is_selectable>, "carsys_car_is_selectable");
    rt_bind(0x4932a0, bind::call<carsys_input_device_type>, "carsys_input_device_type");
    rt_bind(0x49ecd0, bind::call<carsys_input_first_key>, "carsys_input_first_key");
    rt_bind(0x4a14a0, bind::call<carsys_world_model_add>, "carsys_world_model_add");
    rt_bind(0x4a14c0, bind::call<carsys_world_model_remove>, "carsys_world_model_remove");
    rt_bind(0x4a2380, b_mouse_button, "carsys_input_mouse_button");
    rt_bind(0x4a28a8, b_session_mode, "carsys_session_mode");
    rt_bind(0x4a341c, bind::call<carsys_obj_finish_if_8, bind::guest_calls>, "carsys_obj_finish_if_8");
}
