// The car and slot accessors of the match block.
#include "bind/adapter.h"
#include "bind/match_adapter.h"
#include "game/cars/car_record.h"
#include "game/match/block_accessors.h"
#include "game/match/world_step.h"
#include "host/gamelib/kx5math.h"

namespace {

using namespace bind::match;

// Has the signature the record's callback slot needs; the pointer goes unused because the answer
// comes from a call into the game.
int32_t is_multiplayer(void*) { return int32_t(game_call(gf::net_is_multiplayer)); }

// Gives the one record of pointers into the guest block that the accessors below and the bound
// services share. Fetch it again on each call instead of keeping a copy, as the pointers change
// when the block does.
const car_query_env* env()
{
    static car_query_env e{};
    int32_t* count = at<int32_t>(mtc::HUMAN_COUNT);
    // The record starts zeroed, so its null human_count differs from the real pointer and the
    // first call fills it. After that this one pointer stands for the whole block: if it has
    // moved, all the fields are replaced together.
    if (e.human_count != count)
        e = {count,
             bind::car::record(mtc::HUMAN_CARS, mtc::HUMANS * mtc::HUMAN_SIZE),
             at<int32_t>(mtc::AI_COUNT),
             bind::car::record(mtc::AI_CARS, mtc::AIS * mtc::AI_SIZE),
             array<uint32_t>(mtc::AI_OBJECTS, mtc::AIS),
             array<int32_t>(mtc::HUMAN_WORDS, mtc::HUMANS),
             array<uint32_t>(mtc::LISTED_OBJECTS, 1),
             array<int32_t>(mtc::COUNTERS_B4, mtc::PLAYERS),
             array<int32_t>(mtc::COUNTERS_D4, mtc::PLAYERS),
             array<int16_t>(mtc::TYPE_IDS, mtc::TYPES),
             array<int16_t>(mtc::PAIR_BEARINGS, 1),
             array<int32_t>(mtc::PAIR_DISTANCES, 1),
             at<int32_t>(mtc::GAME_MODE),
             at<uint8_t>(mtc::DEMO),
             at<uint8_t>(mtc::ARENA_BYTE),
             at<uint8_t>(mtc::DEFAULT_ARENA),
             at<uint8_t>(mtc::WATCHING),
             at<uint8_t>(mtc::NO_AI_EVENT),
             at<int32_t>(mtc::WATCHED_PLAYER),
             at<int32_t>(mtc::WATCHED_AI),
             at<int32_t>(mtc::ROUND_OVER),
             resolve,
             is_multiplayer,
             nullptr};
    return &e;
}

// The services take the block's record first; setting a spawn point uses the
// math library, whose tables load before it.
using car_queries = filled<env>;
// Does its work in the constructor, so that merely being a base class is enough to have the tables
// loaded.
struct math_loaded {
    math_loaded() { kx5_math_ensure_loaded(); }
};
// Bases are built in the order listed, so math_loaded has to stay first for the tables to be there
// before the record is handed out.
struct math_car_queries : math_loaded, car_queries {
};

// Indexed reads take the index as the game does, unchecked; the address wraps inside the block.
template <class T, size_t N> T entry(const guest::array<T, N>& table, int64_t index)
{
    // The index arrives sign-extended to 64 bits, so with a 64-bit size_t an index of -1 becomes
    // 2^64-1, not 2^32-1, and the wrapped address lies one element before the table.
    return table[size_t(index)];
}

uint64_t b_human_car_set_count(const uint32_t* w, int n)
{
    *env()->human_count = int32_t(rt_arg(w, n, 0));
    // A setter has no result of its own and answers 0, as the other setters here do.
    return 0;
}
uint64_t b_ai_car_object(const uint32_t* w, int n)
{
    return entry(world::ai_objects, int32_t(rt_arg(w, n, 0)));
}
// The field is a template argument, so one body serves all the byte rows. The byte is unsigned and
// is answered zero-extended: 0xff gives 255.
template <uint8_t* car_query_env::*P> uint64_t b_byte(const uint32_t*, int) { return *(env()->*P); }
// The cast to uint32_t keeps the upper half of the 64-bit answer clear: a stored -1 is answered as
// 0xffffffff, not as 64 set bits.
template <int32_t* car_query_env::*P> uint64_t b_word(const uint32_t*, int) { return uint32_t(*(env()->*P)); }
uint64_t b_car_value_get(const uint32_t* w, int n)
{
    // Only the low 16 bits of the word count, and they are signed: 0x00010002 reads entry 2, and
    // 0xffff reads entry -1.
    return uint32_t(entry(world::human_words, int16_t(rt_arg(w, n, 0))));
}
uint64_t b_nop(const uint32_t*, int) { return 0; }
uint64_t b_human_car_set_id(const uint32_t* w, int n)
{
    const int32_t i = int32_t(rt_arg(w, n, 0));
    // The first word picks the car and the second is stored in its record as it stands.
    human_car_at(i).net_player() = int32_t(rt_arg(w, n, 1));
    return 0;
}
uint64_t b_human_car_by_id(const uint32_t* w, int n)
{
    // The lookup answers an index, while the game expects the guest address of the record: index 0
    // gives HUMAN_CARS itself, index 2 gives HUMAN_CARS + 2 * HUMAN_SIZE.
    return mtc::HUMAN_CARS + mtc::HUMAN_SIZE * uint32_t(mt_human_car_by_id(env(), int32_t(rt_arg(w, n, 0))));
}
// The table is a template argument taken by reference, so the kills and deaths rows share this
// body and differ only in the array they name.
template <const guest::array<int32_t, 8>& COUNTERS> uint64_t b_counter_get(const uint32_t* w, int n)
{
    return uint32_t(entry(COUNTERS, int32_t(rt_arg(w, n, 0))));
}
uint64_t b_counter_inc(const uint32_t* w, int n)
{
    // A reference into guest memory, not a copy of the value, so the assignment below changes the
    // game's own counter.
    const guest::ref<int32_t> counter = world::kills[size_t(int64_t(int32_t(rt_arg(w, n, 0))))];
    // Adding as unsigned makes the counter wrap from 0x7fffffff to 0x80000000, where a signed
    // addition would be undefined.
    counter = int32_t(uint32_t(counter.get()) + 1);
    return 0;
}
template <int32_t* car_query_env::*P> uint64_t b_counter_set_by_id(const uint32_t* w, int n)
{
    const car_query_env* e = env();
    // The member pointer chooses which counter table is handed over; the id and the value follow
    // in the order the game gives them.
    mt_counter_set_by_id(e, e->*P, int32_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)));
    return 0;
}
uint64_t b_car_pair_bearing(const uint32_t* w, int n)
{
    // The pairs lie in one flat table with 15 entries to a row: s = 2 and t = 3 read entry 33. The
    // 64-bit operands keep 15 * s from overflowing for a large index.
    const int64_t s = int32_t(rt_arg(w, n, 0)), t = int32_t(rt_arg(w, n, 1));
    // The bearing is answered zero-extended.
    return uint16_t(entry(world::pair_bearings, 15 * s + t));
}
uint64_t b_car_pair_distance(const uint32_t* w, int n)
{
    const int64_t s = int32_t(rt_arg(w, n, 0)), t = int32_t(rt_arg(w, n, 1));
    // Same layout as the bearings, with 32-bit entries: s = 1 and t = 0 read entry 15.
    return uint32_t(entry(world::pair_distances, 15 * s + t));
}

} // namespace

// The last number of a row is how many argument words the game hands over; it has to cover the
// highest index an adapter reads with rt_arg.
RT_BIND_TABLE(match_cars)
{
    rt_bind(0x458034, b_human_car_set_count, "human_car_set_count", 1);
    rt_bind(0x45ae2c, b_ai_car_object, "ai_car_object", 1);
    rt_bind(0x45b1e8, bind::call<mt_spawn_point_set, math_car_queries>, "spawn_point_set", 3);
    rt_bind(0x45b2f4, b_byte<&car_query_env::arena_byte>, "flag_50c2c4_get", 0);
    rt_bind(0x45b2fc, b_byte<&car_query_env::default_arena>, "flag_502f7c_get", 0);
    rt_bind(0x45b3f0, b_car_value_get, "car_value_get", 1);
    rt_bind(0x45b3f8, b_nop, "nop_45b3f8", 0);
    rt_bind(0x45b54c, b_word<&car_query_env::watched_player>, "watched_player_get", 0);
    rt_bind(0x45b554, b_word<&car_query_env::watched_ai>, "watched_ai_get", 0);
    rt_bind(0x45b55c, b_byte<&car_query_env::watching>, "flag_502f88_get", 0);
    rt_bind(0x45b978, b_human_car_set_id, "human_car_set_id", 2);
    rt_bind(0x45b988, b_human_car_by_id, "human_car_by_id", 1);
    rt_bind(0x45b9c4, b_counter_get<world::deaths>, "counter_50e0d4_get", 1);
    rt_bind(0x45b9cc, b_counter_get<world::kills>, "counter_50e0b4_get", 1);
    rt_bind(0x45b9d4, b_counter_inc, "counter_50e0b4_inc", 1);
    // The setters reach their tables through the record's pointers, while the getters and the
    // increment above go through the world arrays.
    rt_bind(0x45b9dc, b_counter_set_by_id<&car_query_env::counters_b4>, "counter_50e0b4_set_by_id", 2);
    rt_bind(0x45ba20, b_counter_set_by_id<&car_query_env::counters_d4>, "counter_50e0d4_set_by_id", 2);
    rt_bind(0x45bab8, bind::call<mt_cars_alive, car_queries>, "cars_alive_count", 0);
    rt_bind(0x45bb20, bind::call<mt_car_type_index, car_queries>, "car_type_index", 1);
    rt_bind(0x45bb50, b_byte<&car_query_env::no_ai_event>, "flag_502f94_get", 0);
    rt_bind(0x45c1f4, b_car_pair_bearing, "car_pair_i16", 2);
    rt_bind(0x45c20c, b_car_pair_distance, "car_pair_i32", 2);
    rt_bind(0x45c328, bind::call<mt_game_set_mode, car_queries>, "game_set_mode", 1);
    rt_bind(0x45c340, b_word<&car_query_env::round_over>, "state_502f78_get", 0);
    // Answers the demo byte as it is stored; no count of players is looked at.
    rt_bind(0x45c348, b_byte<&car_query_env::demo>, "is_singleplayer", 0);
}
