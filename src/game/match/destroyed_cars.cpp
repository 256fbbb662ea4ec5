#include "game/match/destroyed_cars.h"

#include "game/cars/car.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

uint32_t call_at(const destroyed_env* e, uint32_t address, std::initializer_list<uint32_t> words)
{
    return e->call(e->user, address, words.begin(), int(words.size()));
}

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const destroyed_env* e, game_fn<A, C...> f, W... words)
{
    (void)game_args(f, words...);
    return call_at(e, A, {uint32_t(words)...});
}

// A declared game function of one word: the guest address of a copy of the vector.
template <uint32_t A, int... C>
    requires game_fn_taking<game_fn<A, C...>, 1>
uint32_t call_vec(const destroyed_env* e, game_fn<A, C...>, const int32_t vec[3])
{
    return e->call_vec(e->user, A, vec);
}

constexpr uint32_t HUMAN_NUMBER = 0, AI_NUMBER = 4, AI_WORD_32 = 32, LAST_HITTER = 319, OBJECT_UNIT = 344;
constexpr uint32_t ATTACHED_HUMAN = 200, ATTACHED_AI = 148, SLAM_HUMAN = 2192, SLAM_AI = 2172;
constexpr uint32_t CTL_13 = 13, CTL_16 = 16, CTL_17 = 17, CTL_19 = 19, CTL_29 = 29;
constexpr uint32_t ST_2 = 2, ST_26 = 26, ST_WRECK = 38, M_POSITION = 32, M_HEADING = 52;

} // namespace

void mt_car_destroyed(const destroyed_env* e, uint32_t c, bool h)
{
    const uint32_t ctl = car_block_at(c, h, CAR_CONTROLS), st = car_block_at(c, h, CAR_STATS);
    const uint32_t pos = car_block_at(c, h, CAR_MOTION) + M_POSITION;
    if (h) {
        g_wr8(ctl + CTL_17, 1);
        if (g_rd8(mtd::NO_AI_LEFT) != 0)
            return;
    } else {
        g_wr8(ctl + CTL_17, int16_t(g_rd16(c + AI_WORD_32)) <= 0 ? 1 : 0);
    }
    const int16_t number = int16_t(g_rd16(c + (h ? HUMAN_NUMBER : AI_NUMBER)));
    const uint32_t slot = g_rd32((h ? mtd::HUMAN_SLOTS : mtd::AI_SLOTS) + 4 * uint32_t(int32_t(number)));
    const uint32_t attached_at = c + (h ? ATTACHED_HUMAN : ATTACHED_AI);
    const uint32_t attached = g_rd32(attached_at);
    const int32_t type = g_rd16(c + car_type_at(h));
    const uint32_t heading = g_rd32(car_block_at(c, h, CAR_MOTION) + M_HEADING) & 0xffff;

    if (int32_t(g_rd32(mtd::GAME_MODE)) > 4 && number == 0) {
        g_wr32(mtd::DEATHS, g_rd32(mtd::DEATHS) + 1);
        call(e, gf::net_msg_a16_32, 5, g_rd32(mtd::DEATHS) & 0xffff, call(e, gf::player_id_by_slot, 0));
        const int8_t first = int8_t(g_rd8(c + LAST_HITTER)), second = int8_t(g_rd8(c + LAST_HITTER + 1));
        if (first >= 0)
            call(e, gf::net_msg_a32, 3, call(e, gf::player_id_by_slot, uint32_t(int32_t(first))));
        else if (second >= 0)
            call(e, gf::net_msg_a32, 3, call(e, gf::player_id_by_slot, uint32_t(int32_t(second))));
    }

    if (type == mtd::SLAM_TYPE) {
        const uint32_t r = g_rd32(c + (h ? SLAM_HUMAN : SLAM_AI));
        if (r != 0) {
            call(e, gf::carsys_spin_out_by_id, uint32_t(int32_t(int16_t(g_rd16(r + 14)))), heading);
            g_wr32(r, 0);
            g_wr16(r + 14, 0xffff);
            g_wr8(r + 7, 0);
        }
    } else if (g_rd8(ctl + CTL_29) != 0) {
        call(e, gf::carsys_spin_out_by_id, uint32_t(type), heading);
    }

    if (call(e, gf::camera_variant) != 0)
        call(e, gf::listener_locate_with, pos, 0xffffffffu);
    else
        call(e, gf::listener_locate, pos);
    const uint32_t pan = call(e, gf::listener_pan), volume = call(e, gf::listener_volume);
    if (type == 48 || type == 96 || type == 160) {
        call(e, gf::sound_play, 26, volume / 2, pan, 99);
        call(e, gf::sound_loop_stop, 9, 0xffffffffu);
        if (type == 160)
            call(e, gf::sound_stop, 53);
    } else {
        call(e, gf::sound_play, 25, volume / 3, pan, 99);
        call(e, gf::sound_loop_stop, 9, 0xffffffffu);
    }

    const uint32_t model = g_rd32(mtd::MODELS + 4 * slot);
    const int32_t height = int32_t(g_rd32(pos + 8));
    const uint32_t event = call(e, gf::game_get_event_type);
    if (event == 6 && height <= mtd::WATER_HEIGHT) {
        call(e, gf::cs_set_draw_enable, model, 0);
        call(e, gf::fx_splash_at, pos, uint32_t(mtd::SPLASH));
        g_wr16(st + ST_WRECK, 0);
    } else if (call(e, gf::game_get_event_type) == 8 && height < mtd::FALL_HEIGHT) {
        call(e, gf::cs_set_draw_enable, model, 0);
        g_wr16(st + ST_WRECK, 0);
    } else {
        const int32_t ground[3] = {int32_t(g_rd32(pos)), int32_t(g_rd32(pos + 4)), 0};
        call_vec(e, gf::fx_smoke_small, ground);
        call(e, gf::car_spin_hit, c, h ? 1u : 0u, 4);
        call(e, gf::fx_explosion16, pos);
        g_wr8(ctl + CTL_19, 1);
        if (type == mtd::BOSS_TYPE) {
            g_wr16(st + ST_WRECK, uint16_t(mtd::BOSS_WRECK_TICKS));
            call(e, gf::car_damage, g_rd32(model + OBJECT_UNIT), 15, 0, 2, 0);
        } else {
            g_wr16(st + ST_WRECK, uint16_t(mtd::WRECK_TICKS));
        }
    }

    if (attached != 0) {
        g_wr32(attached + 8, 0);
        g_wr32(attached_at, 0);
    }
    g_wr8(ctl + CTL_16, 1);
    g_wr8(ctl + CTL_13, 1);
    g_wr16(st + ST_26, 540);
    g_wr8(st + ST_2, 0);
    call(e, gf::car_shake_start, c, 0, 2, 0, h ? 1u : 0u);
}
