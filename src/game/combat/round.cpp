#include "game/combat/round.h"

#include "game/cars/car.h"
#include "game/guest/calls.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

using namespace cb;

void seed(const cb_env* e)
{
    cb_call(e, gf::crt_srand, cb_call(e, gf::clock_us));
}

void wait_point(const cb_env* e, uint32_t point)
{
    cb_call(e, gf::session_set_current, point, point);
    while (cb_call(e, gf::net_wait_ready, point) == 0) {
    }
}

constexpr int32_t SLAM_RECORDS_MAX = 4;
constexpr uint32_t H_CLEARED = 148, H_AFTER_HEALTH = 476, H_POSITION = 1764, H_NET_PLAYER = 2196, A_MARK = 1,
                   A_SLOT_WORD = 2172;

} // namespace

void cb_ua_init(const cb_env* e)
{
    for (uint32_t a : {DEFAULT_ARENA, WATCHING, CHASE_CAR, WATCHED_AI, NO_AI_EVENT})
        g_wr32(a, 0);
    g_wr32(DIFFICULTY, 1);
    g_wr32(MATCH_STATE, 0);
    for (uint32_t i = 0; i < uint32_t(CAR_HUMANS_MAX); i++) {
        const uint32_t r = car_human_at(int(i));
        g_wr8(FRESH_START + i, 1);
        g_wr32(r + H_AFTER_HEALTH, 1);
        g_wr32(r + H_NET_PLAYER, i);
        g_wr32(NET_START, 1);
        g_wr32(r + H_POSITION, 0);
        g_wr32(NET_START_FRAMES, 0);
        g_wr32(r + H_POSITION + 4, 0);
        g_wr32(r + H_POSITION + 8, 0);
        g_wr8(SLOT_BYTES + i, 1);
        g_fill(r + H_CLEARED, 0, 6);
    }
    cb_call(e, gf::car_tables_clear);
    for (uint32_t i = 0; i < 8; i++)
        g_wr32(SLOT_WORDS + 4 * i, 1);
    g_wr32(VIEW_OBJECT, 0);
    g_wr32(CAR_TABLES_WORD, 0);
    cb_call(e, gf::players_reset);
    g_wr32(NET_START, 1);
    g_wr32(NET_START_FRAMES, 0);
    g_wr8(NET_START_BYTE, 1);
    g_wr8(NET_START_BYTE_B, 0);
    g_wr32(HUMAN_COUNT, 1);
    g_wr16(DEFAULT_TYPE, 144);
    cb_call(e, gf::fx_sprites_reset);
    seed(e);
    g_wr32(MODE, 1);
    g_wr8(DEMO, 0);
    for (uint32_t a : {RESPAWNS, DEMO_WATCH, DEMO_RESPAWN, DEMO_VIEWER})
        g_wr32(a, 0);
    for (uint32_t j = 0; j < 9; j++)
        g_wr32(TARGETS + 4 * j, uint32_t(-1));
}

void cb_car_tables_clear(const cb_env* e)
{
    for (uint32_t i = 0; i < 15; i++) {
        g_wr8(SLOT_KIND + i, 2);
        g_wr32(SLOT_CAR + 4 * i, uint32_t(-1));
    }
    for (uint32_t j = 0; j < 9; j++)
        g_wr32(AI_SLOTS + 4 * j, uint32_t(-1));
    for (int i = 0; i < CAR_HUMANS_MAX; i++)
        g_wr32(car_human_at(i) + car_field::SLAM_STATE, 0);
    for (int j = 0; j < CAR_AIS_MAX; j++)
        g_wr32(car_ai_at(j) + A_SLOT_WORD, 0);
    cb_call(e, gf::slam_records_reset);
    for (uint32_t a : {AI_COUNT, MODEL_COUNT, VIEW_OBJECT, CAR_TABLES_WORD})
        g_wr32(a, 0);
    cb_call(e, gf::target_pool_reset);
    if (uint8_t(cb_call(e, gf::game_get_event_type)) == 6)
        cb_call(e, gf::world_collapse_reset);
    else if (uint8_t(cb_call(e, gf::game_get_event_type)) == 8)
        cb_call(e, gf::world_track_vehicles_reset);
    g_wr32(LOADED_ARENA, uint32_t(-1));
}

void cb_round_start(const cb_env* e)
{
    g_wr32(NO_AI_EVENT, 0);
    g_wr32(MATCH_STATE, 0);
    seed(e);
    cb_call(e, round_steps::type<0>{});
    cb_call(e, round_steps::type<1>{});
    if (uint8_t(cb_call(e, gf::game_get_event_type)) == 8 && int16_t(g_rd16(car_ai_at(0) + car_type_at(false))) == 240)
        cb_call(e, round_steps::type<2>{});
    if (int32_t(g_rd32(MODE)) > 4) {
        g_wr8(NET_START_BYTE, 1);
        g_wr32(NET_START, 1);
        g_wr8(NET_START_BYTE_B, 0);
        g_wr8(START_CHOSEN, 0);
        g_wr32(NET_START_FRAMES, 0);
        wait_point(e, 13);
        if (cb_call(e, gf::net_hosting) != 0) {
            cb_call(e, round_steps::type<3>{});
            g_wr8(START_CHOSEN, 1);
        } else {
            cb_call(e, round_steps::type<4>{});
        }
        wait_point(e, 14);
    }
    for (int i = 0; i < int32_t(g_rd32(HUMAN_COUNT)) && i < CAR_HUMANS_MAX; i++) {
        const uint32_t r = car_human_at(i);
        cb_call(e, gf::player_car_setup, r, uint32_t(int32_t(int16_t(g_rd16(r + car_type_at(true))))),
                                   g_rd8(FRESH_START + uint32_t(i)));
        g_wr32(SPEED_READOUT + 4 * uint32_t(i), 0);
        if (cb_call(e, gf::camera_variant) == 0)
            cb_call(e, gf::car_set_view_mode, r, uint32_t(int32_t(int8_t(g_rd8(r + car_field::VIEW_MODE_RETURN)))));
    }
    cb_call(e, round_steps::type<6>{});
    g_wr8(FRESH_START, 0);
    g_wr8(FRESH_START + 1, 0);
    if (g_rd8(DEMO) == 0)
        return;
    for (uint32_t a : {RESPAWNS, DEMO_WATCH, DEMO_RESPAWN, DEMO_VIEWER})
        g_wr32(a, 0);
    g_wr32(WATCHING, 1);
    const int32_t ais = int32_t(g_rd32(AI_COUNT));
    // Without computer cars there is none to watch.
    if (ais > 0)
        g_wr32(WATCHED_AI, cb_call(e, gf::crt_rand) % uint32_t(ais));
    cb_call(e, gf::car_set_view_mode, car_human_at(0), 7);
    g_fill(START_VARIANTS, 0, 4);
    cb_call(e, round_steps::type<7>{});
    cb_call(e, round_steps::type<8>{});
    for (int j = 0; j < ais && j < CAR_AIS_MAX; j++)
        g_wr8(car_ai_at(j) + A_MARK, 1);
}

void cb_weapons_round_reset(const cb_env* e)
{
    uint32_t s = 2;
    if (int32_t(cb_call(e, gf::carsys_ai_difficulty)) <= 1)
        s = cb_call(e, gf::carsys_ai_difficulty) & 31;
    const int32_t event = int8_t(cb_call(e, gf::game_get_event_type));
    g_wr32(RELOAD_TIME, uint32_t(((75 - event) * 4) >> s));
    for (uint32_t k = 0; k < 30; k++) {
        const uint32_t r = 0x4ff308 + 40 * k;
        g_wr32(r, 0);
        g_wr16(r + 4, 0);
        g_fill(r + 8, 0, 32);
    }
    for (uint32_t k = 0; k < 5; k++)
        g_wr16(0x4ff7fc + 20 * k, 0xffff);
    g_wr16(0x4ff7b8, 0);
    g_wr16(0x4ff7d8, 0);
    for (uint32_t k = 0; k < 10; k++) {
        const uint32_t r = 0x4ff8d4 + 48 * k;
        const uint32_t w = g_rd32(r + 40);
        g_wr16(r, 0);
        if (w != 0) {
            g_wr32(w + 8, 0);
            g_wr32(r + 40, 0);
        }
    }
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t r = 0x4ffac8 + 12 * k;
        g_wr16(r + 2, 0);
        g_wr32(r + 4, 0);
        const uint32_t u = g_rd32(r + 8);
        g_wr16(r, 0);
        if (u != 0) {
            g_wr32(u + 8, 0);
            g_wr32(r + 8, 0);
        }
    }
    const int16_t tornado = int16_t(g_rd16(0x4ffe20));
    g_wr16(0x4ffe42, 0);
    g_wr8(0x4ffe34, 0);
    if (tornado > 0) {
        g_wr16(0x4ffe20, 0);
        if (const uint32_t o = g_rd32(0x4ffe1c))
            g_wr32(o + 8, 0);
    }
    const int32_t n = int32_t(g_rd32(0x4ff8a4));
    g_wr16(0x4ffe76, 0);
    g_wr16(0x4ffe74, 0);
    // The table holds four records before its count word; a larger count is not the game's.
    for (int32_t k = 0; k < n && k < SLAM_RECORDS_MAX; k++) {
        const uint32_t r = 0x4ff85c + 18 * uint32_t(k);
        g_wr8(r, 0);
        g_wr8(r + 1, 1);
        g_wr8(r + 2, 0);
        g_wr8(r + 7, 0);
        g_wr8(r + 3, 1);
        g_wr16(r + 16, 0);
        g_wr8(r + 11, 0);
    }
    cb_call(e, gf::scene_rotate_a, 739, 0);
    cb_call(e, gf::scene_rotate_b, uint32_t(-113), 0);
}
