// The level's entity and registry services.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "game/combat/level_entities.h"
#include "game/combat/level_objects.h"
#include "game/combat/pickups.h"
#include "game/render/scene_objects.h"
#include "game/shell/hooks.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

using bind::guest_calls;

uint32_t arg(const uint32_t* w, int n, int i) { return rt_arg(w, n, i); }

// G is fixed at compile time because each bound address stands for one index, and the guest passes
// only the object word. A call to 0x453450 runs b_obj5<2>, so word 0 is registered under index 2.
template <int G> uint64_t b_obj5(const uint32_t* w, int n)
{
    cb_obj5_register(G, arg(w, n, 0));
    return 0;
}
// Works like b_obj5, with P as the index for cb_obj4_register. The table binds P from 0 to 2, and
// the guest gets 0 back each time.
template <int P> uint64_t b_obj4(const uint32_t* w, int n)
{
    cb_obj4_register(P, arg(w, n, 0));
    return 0;
}

// The counter is taken once, before the hook is looked at, so a hook can change the answer but
// cannot prevent the take. With qola_counter set, the hook gets the raw flag word and the taken
// value, and its result goes to the guest. With it null, the taken value goes back as it is.
uint64_t b_counter_take(const uint32_t* w, int n)
{
    const uint32_t flag = rt_arg(w, n, 0);
    const uint32_t v = cb_pickup_counter_take(int32_t(flag));
    return qola_counter ? qola_counter(flag, v) : v;
}

// Ignores its arguments and reads the marker word at the time of the call, so the guest gets the
// present value and not one fixed when the table was bound.
uint64_t b_tgt(const uint32_t*, int) { return cbw::target_marker; }
// Starts from the same marker word as b_tgt, but looks up its scene object and returns what
// model() gives. The two rows therefore refer to the same object as long as the marker does not
// change between the calls.
uint64_t b_tgt_field(const uint32_t*, int) { return scene_object(cbw::target_marker).model(); }

} // namespace

// Each row ties a game address to an adapter, a label and the number of argument words. The
// adapter decides what runs, not the label: 0x452d48 is labelled fontColorByteSet but runs
// cb_render_mode_set.
RT_BIND_TABLE(combat_level)
{
    rt_bind(0x43a6d8, bind::call<cb_stats_preset>, "carStatsBossPreset", 1);
    rt_bind(0x4469bc, bind::call<cb_weapon_select>, "weaponSelect", 3);
    rt_bind(0x447d30, bind::call<cb_weapon_objects_reset>, "weaponObjectsReset", 0);
    rt_bind(0x448098, bind::call<cb_weapon_objects_detach>, "weaponObjectsDetach", 0);
    rt_bind(0x449844, bind::call<cb_level_entities_init>, "level_entities_init", 0);
    rt_bind(0x449888, bind::call<cb_level_entity_add>, "levelEntityAdd", 3);
    rt_bind(0x449eb4, bind::call<cb_level_entity_kinds>, "levelEntityKinds", 0);
    // Rows that name guest_calls as a second template argument hand the bound function a context
    // for calling back into the game. The other bind::call rows here go without one.
    rt_bind(0x449ebc, bind::call<cb_level_entity_show, guest_calls>, "levelEntityShow", 2);
    rt_bind(0x449ef4, bind::call<cb_level_entity_hide, guest_calls>, "levelEntityHide", 2);
    rt_bind(0x44df04, b_tgt_field, "targetObjectField", 0);
    rt_bind(0x44df10, b_tgt, "targetObject", 0);
    rt_bind(0x44eee4, b_counter_take, "pickupCounterTake", 1);
    rt_bind(0x44ef60, bind::call<cb_combo_block_init>, "comboBlockInit", 2);
    rt_bind(0x44f11c, bind::call<cb_combo_taps>, "car_combo_taps", 1);
    rt_bind(0x44f120, bind::call<cb_combo_count>, "car_combo_count", 1);
    rt_bind(0x45029c, bind::call<cb_fx_counter_clear>, "fxCounterClear", 0);
    rt_bind(0x452d28, bind::call<cb_nothing>, "game_set_palette_mode", 0);
    rt_bind(0x452d48, bind::call<cb_render_mode_set>, "fontColorByteSet", 1);
    rt_bind(0x452d90, bind::call<cb_world_objects_clear>, "worldObjectsClear", 0);
    // The index rises with the address in steps of 0x28, from 0 at 0x453400 to 4 at 0x4534a0.
    // Swapping two indexes would still compile, but would register objects under the wrong one.
    rt_bind(0x453400, b_obj5<0>, "carPartObjectRegisterA", 1);
    rt_bind(0x453428, b_obj5<1>, "carPartObjectRegisterB", 1);
    rt_bind(0x453450, b_obj5<2>, "carPartObjectRegisterC", 1);
    rt_bind(0x453478, b_obj5<3>, "carPartObjectRegisterD", 1);
    rt_bind(0x4534a0, b_obj5<4>, "carPartObjectRegisterE", 1);
    rt_bind(0x453b10, bind::call<cb_light_flicker_set>, "lightFlickerStart", 2);
    rt_bind(0x453b68, bind::call<cb_nothing>, "level_init_vehicles", 0);
    rt_bind(0x453c00, bind::call<cb_car_body_show, guest_calls>, "carBodyObjectShow", 1);
    rt_bind(0x453c38, bind::call<cb_car_body_hide, guest_calls>, "carBodyObjectHide", 1);
    rt_bind(0x453e60, bind::call<cb_slam_arm_register, guest_calls>, "slamArmRegister", 1);
    // The arm goes with scene_rotate_b and the claw with scene_rotate_a. The slam callbacks
    // cb_arm_set and cb_claw_set use the same pairing, so the two must stay in step.
    rt_bind(0x453ed0, bind::call<cb_slam_arm_rotate, guest_calls>, "scene_rotate_b", 1);
    rt_bind(0x453f10, bind::call<cb_slam_claw_rotate, guest_calls>, "scene_rotate_a", 1);
    rt_bind(0x453f50, bind::call<cb_car_object_register>, "carObjectRegister", 2);
    rt_bind(0x453f70, bind::call<cb_car_object_get>, "carObjectGet", 1);
    rt_bind(0x455fe8, bind::call<cb_platform_height>, "platformHeight", 1);
    rt_bind(0x45600c, bind::call<cb_platform_target_pos>, "platform_target_pos", 1);
    rt_bind(0x456f84, bind::call<cb_platform_step_vec>, "platform_step_vec", 1);
    rt_bind(0x456f9c, bind::call<cb_platform_step_angle>, "platform_step_angle", 1);
    rt_bind(0x4570a0, bind::call<cb_nothing>, "nothing_004570a0", 0);
    rt_bind(0x4570a4, bind::call<collapse_marker_set>, "worldSet502f5c", 1);
    rt_bind(0x457118, b_obj4<0>, "fxRegisterSplashObject", 1);
    rt_bind(0x45721c, b_obj4<1>, "fxRegisterObject4B", 1);
    rt_bind(0x4572f4, b_obj4<2>, "fxRegisterBlastObject", 1);
    rt_bind(0x4573d4, bind::call<cb_target_register>, "fxSetTargetHitObject", 1);
    rt_bind(0x4573e4, bind::call<cb_pool_object_register>, "fxPoolObjectRegister", 2);
    rt_bind(0x4573f8, bind::call<cb_pool_object_free>, "fxPoolObjectFree", 0);
    rt_bind(0x4575b8, bind::call<fresh_start_set>, "worldSet502f80", 2);
}
