// The level's entity and registry services.
#include "game/combat/cb_pickup.h"
#include "game/combat/cb_wobj.h"
#include "game/shell/shell_hooks.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

// The counter is taken first, whether or not a hook is set. A hook then receives the flag and the
// value taken, and what it returns replaces that value as the row's result.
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
// Two reads: the word at MARKER is itself a guest address, and the result is the word OBJ_MODEL
// bytes into the object it points at.
uint64_t b_tgt_field(const uint32_t*, int) { return g_rd32(g_rd32(cbw::MARKER) + cbw::OBJ_MODEL); }

} // namespace

RT_BIND_TABLE(combat_level)
{
    rt_bind(0x447d30, b_entry<cb_weapon_objects_reset>, "weaponObjectsReset", 0);
    rt_bind(0x448098, b_entry<cb_weapon_objects_detach>, "weaponObjectsDetach", 0);
    rt_bind(0x44df04, b_tgt_field, "targetObjectField", 0);
    rt_bind(0x44df10, b_tgt, "targetObject", 0);
    rt_bind(0x44eee4, b_counter_take, "pickupCounterTake", 1);
}
