// The level's entity and registry services.
#include "bind/guest_call.h"
#include "game/combat/level_entities.h"
#include "game/combat/level_objects.h"
#include "game/combat/pickups.h"
#include "game/shell/hooks.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

const cb_env env = {bind_guest_call, nullptr};

uint32_t arg(const uint32_t* w, int n, int i) { return rt_arg(w, n, i); }
int32_t sarg(const uint32_t* w, int n, int i) { return int32_t(rt_arg(w, n, i)); }

uint64_t b_stats_preset(const uint32_t* w, int n)
{
    cb_stats_preset(arg(w, n, 0));
    return 0;
}
uint64_t b_weapon_select(const uint32_t* w, int n)
{
    cb_weapon_select(arg(w, n, 0), sarg(w, n, 1), sarg(w, n, 2));
    return 0;
}
uint64_t b_ent_add(const uint32_t* w, int n)
{
    cb_level_entity_add(arg(w, n, 0), sarg(w, n, 1), sarg(w, n, 2));
    return 0;
}
uint64_t b_ent_kinds(const uint32_t*, int) { return uint32_t(cb_level_entity_kinds()); }
uint64_t b_ent_show(const uint32_t* w, int n)
{
    cb_level_entity_show(&env, sarg(w, n, 0), sarg(w, n, 1));
    return 0;
}
uint64_t b_ent_hide(const uint32_t* w, int n)
{
    cb_level_entity_hide(&env, sarg(w, n, 0), sarg(w, n, 1));
    return 0;
}
uint64_t b_combo_init(const uint32_t* w, int n)
{
    cb_combo_block_init(arg(w, n, 0), arg(w, n, 1));
    return 0;
}
uint64_t b_combo_taps(const uint32_t* w, int n) { return cb_combo_taps(arg(w, n, 0)); }
uint64_t b_combo_count(const uint32_t* w, int n) { return cb_combo_count(arg(w, n, 0)); }
uint64_t b_render_mode(const uint32_t* w, int n) { return uint32_t(cb_render_mode_set(sarg(w, n, 0))); }
template <int G> uint64_t b_obj5(const uint32_t* w, int n)
{
    cb_obj5_register(G, arg(w, n, 0));
    return 0;
}
uint64_t b_flicker(const uint32_t* w, int n)
{
    cb_light_flicker_set(sarg(w, n, 0), sarg(w, n, 1));
    return 0;
}
uint64_t b_body_show(const uint32_t* w, int n)
{
    cb_car_body_show(&env, arg(w, n, 0));
    return 0;
}
uint64_t b_body_hide(const uint32_t* w, int n)
{
    cb_car_body_hide(&env, arg(w, n, 0));
    return 0;
}
uint64_t b_slam_arm(const uint32_t* w, int n)
{
    cb_slam_arm_register(&env, arg(w, n, 0));
    return 0;
}
uint64_t b_arm_rot(const uint32_t* w, int n)
{
    cb_slam_arm_rotate(&env, sarg(w, n, 0));
    return 0;
}
uint64_t b_claw_rot(const uint32_t* w, int n)
{
    cb_slam_claw_rotate(&env, sarg(w, n, 0));
    return 0;
}
uint64_t b_carobj_reg(const uint32_t* w, int n)
{
    cb_car_object_register(arg(w, n, 0), arg(w, n, 1));
    return 0;
}
uint64_t b_carobj_get(const uint32_t* w, int n) { return cb_car_object_get(arg(w, n, 0)); }
uint64_t b_plat_h(const uint32_t* w, int n) { return cb_platform_height(sarg(w, n, 0)); }
uint64_t b_plat_pos(const uint32_t* w, int n) { return cb_platform_target_pos(sarg(w, n, 0)); }
uint64_t b_plat_vec(const uint32_t* w, int n) { return cb_platform_step_vec(sarg(w, n, 0)); }
uint64_t b_plat_ang(const uint32_t* w, int n) { return cb_platform_step_angle(sarg(w, n, 0)); }
uint64_t b_set_5c(const uint32_t* w, int n)
{
    collapse_marker_set(arg(w, n, 0));
    return 0;
}
template <int P> uint64_t b_obj4(const uint32_t* w, int n)
{
    cb_obj4_register(P, arg(w, n, 0));
    return 0;
}
uint64_t b_tgt_reg(const uint32_t* w, int n)
{
    cb_target_register(arg(w, n, 0));
    return 0;
}
uint64_t b_pool_reg(const uint32_t* w, int n)
{
    cb_pool_object_register(arg(w, n, 0), sarg(w, n, 1));
    return 0;
}
uint64_t b_pool_free(const uint32_t*, int) { return cb_pool_object_free(); }
uint64_t b_set_80(const uint32_t* w, int n)
{
    fresh_start_set(uint8_t(arg(w, n, 0)), sarg(w, n, 1));
    return 0;
}

uint64_t b_counter_take(const uint32_t* w, int n)
{
    const uint32_t flag = rt_arg(w, n, 0);
    const uint32_t v = cb_pickup_counter_take(int32_t(flag));
    return qola_counter ? qola_counter(flag, v) : v;
}

template <void (*F)()> uint64_t b_entry(const uint32_t*, int)
{
    F();
    return 0;
}

uint64_t b_tgt(const uint32_t*, int) { return g_rd32(cbw::MARKER); }
uint64_t b_tgt_field(const uint32_t*, int) { return g_rd32(g_rd32(cbw::MARKER) + cbw::OBJ_MODEL); }

} // namespace

RT_BIND_TABLE(combat_level)
{
    rt_bind(0x43a6d8, b_stats_preset, "carStatsBossPreset", 1);
    rt_bind(0x4469bc, b_weapon_select, "weaponSelect", 3);
    rt_bind(0x447d30, b_entry<cb_weapon_objects_reset>, "weaponObjectsReset", 0);
    rt_bind(0x448098, b_entry<cb_weapon_objects_detach>, "weaponObjectsDetach", 0);
    rt_bind(0x449844, b_entry<cb_level_entities_init>, "level_entities_init", 0);
    rt_bind(0x449888, b_ent_add, "levelEntityAdd", 3);
    rt_bind(0x449eb4, b_ent_kinds, "levelEntityKinds", 0);
    rt_bind(0x449ebc, b_ent_show, "levelEntityShow", 2);
    rt_bind(0x449ef4, b_ent_hide, "levelEntityHide", 2);
    rt_bind(0x44df04, b_tgt_field, "targetObjectField", 0);
    rt_bind(0x44df10, b_tgt, "targetObject", 0);
    rt_bind(0x44eee4, b_counter_take, "pickupCounterTake", 1);
    rt_bind(0x44ef60, b_combo_init, "comboBlockInit", 2);
    rt_bind(0x44f11c, b_combo_taps, "car_combo_taps", 1);
    rt_bind(0x44f120, b_combo_count, "car_combo_count", 1);
    rt_bind(0x45029c, b_entry<cb_fx_counter_clear>, "fxCounterClear", 0);
    rt_bind(0x452d28, b_entry<cb_nothing>, "game_set_palette_mode", 0);
    rt_bind(0x452d48, b_render_mode, "fontColorByteSet", 1);
    rt_bind(0x452d90, b_entry<cb_world_objects_clear>, "worldObjectsClear", 0);
    rt_bind(0x453400, b_obj5<0>, "carPartObjectRegisterA", 1);
    rt_bind(0x453428, b_obj5<1>, "carPartObjectRegisterB", 1);
    rt_bind(0x453450, b_obj5<2>, "carPartObjectRegisterC", 1);
    rt_bind(0x453478, b_obj5<3>, "carPartObjectRegisterD", 1);
    rt_bind(0x4534a0, b_obj5<4>, "carPartObjectRegisterE", 1);
    rt_bind(0x453b10, b_flicker, "lightFlickerStart", 2);
    rt_bind(0x453b68, b_entry<cb_nothing>, "level_init_vehicles", 0);
    rt_bind(0x453c00, b_body_show, "carBodyObjectShow", 1);
    rt_bind(0x453c38, b_body_hide, "carBodyObjectHide", 1);
    rt_bind(0x453e60, b_slam_arm, "slamArmRegister", 1);
    rt_bind(0x453ed0, b_arm_rot, "scene_rotate_b", 1);
    rt_bind(0x453f10, b_claw_rot, "scene_rotate_a", 1);
    rt_bind(0x453f50, b_carobj_reg, "carObjectRegister", 2);
    rt_bind(0x453f70, b_carobj_get, "carObjectGet", 1);
    rt_bind(0x455fe8, b_plat_h, "platformHeight", 1);
    rt_bind(0x45600c, b_plat_pos, "platform_target_pos", 1);
    rt_bind(0x456f84, b_plat_vec, "platform_step_vec", 1);
    rt_bind(0x456f9c, b_plat_ang, "platform_step_angle", 1);
    rt_bind(0x4570a0, b_entry<cb_nothing>, "nothing_004570a0", 0);
    rt_bind(0x4570a4, b_set_5c, "worldSet502f5c", 1);
    rt_bind(0x457118, b_obj4<0>, "fxRegisterSplashObject", 1);
    rt_bind(0x45721c, b_obj4<1>, "fxRegisterObject4B", 1);
    rt_bind(0x4572f4, b_obj4<2>, "fxRegisterBlastObject", 1);
    rt_bind(0x4573d4, b_tgt_reg, "fxSetTargetHitObject", 1);
    rt_bind(0x4573e4, b_pool_reg, "fxPoolObjectRegister", 2);
    rt_bind(0x4573f8, b_pool_free, "fxPoolObjectFree", 0);
    rt_bind(0x4575b8, b_set_80, "worldSet502f80", 2);
}
