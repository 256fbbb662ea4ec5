// The first gameplay table: its modules' rows come with the modules.
#include "bind/gp_bridge.h"
#include "bind/host_sync.h"
#include "game/combat/spawn.h"
#include "host/runtime/bind.h"

#include <initializer_list>

namespace
{

guest_region_table s_mem;

// Guest functions of the spawn steps.
constexpr uint32_t START_NODES_CLEAR_USED = 0x43bd60, CARSYS_HUMAN_COUNT = 0x45afb4, SESSION_PLAYER_COUNT = 0x4632c8,
                   CARSYS_HUMAN_GET = 0x45afbc, SPAWN_PICK = 0x43289c, PLAYER_ID_BY_SLOT = 0x464e84,
                   NET_MSG_A16_32 = 0x473650, NET_MSG_AB = 0x473568, SPAWN_COUNT = 0x4fe1e1;

uint32_t call(uint32_t function, std::initializer_list<uint32_t> words)
{
    return uint32_t(rt_call(function, words.begin(), int(words.size())));
}

void ca_spawn_reset(void*) { call(START_NODES_CLEAR_USED, {}); }
int32_t ca_count(void*) { return int32_t(call(CARSYS_HUMAN_COUNT, {})); }
int32_t ca_pcount(void*) { return int32_t(call(SESSION_PLAYER_COUNT, {})); }
uint32_t ca_car(void*, int32_t index) { return call(CARSYS_HUMAN_GET, {uint32_t(index)}); }
int32_t ca_pick(void*, int32_t count) { return int32_t(call(SPAWN_PICK, {uint32_t(count)})); }
void ca_reset(void*, int32_t slot) { call(PLAYER_ID_BY_SLOT, {uint32_t(slot)}); }
void ca_event(void*, int32_t a, int32_t b, int32_t c) { call(NET_MSG_A16_32, {uint32_t(a), uint32_t(b), uint32_t(c)}); }
void ca_flush(void*, int32_t a, int32_t b) { call(NET_MSG_AB, {uint32_t(a), uint32_t(b)}); }

cars_env s_cars;

const cars_env* cars()
{
    host_sync(GAMEPLAY_TABLES_STOP);
    gp_whole_memory(&s_mem);
    s_cars = {&s_mem, SPAWN_COUNT, nullptr, ca_spawn_reset, ca_count, ca_pcount, ca_car, ca_pick, ca_reset, ca_event,
              ca_flush};
    return &s_cars;
}

uint64_t b_pick_spawns(const uint32_t*, int)
{
    gp_cars_pick_spawns(cars());
    return 0;
}

uint64_t b_spawn_events(const uint32_t* w, int n)
{
    gp_cars_spawn_events(cars(), uint8_t(rt_arg(w, n, 0)), 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(gameplay)
{
    rt_bind(0x4327fc, b_pick_spawns, "cars_pick_spawns", 0);
    rt_bind(0x432838, b_spawn_events, "cars_spawn_events", 1);
}
