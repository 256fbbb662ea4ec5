#include "game/shell/level_events.h"

#include "game/shell/round_services.h"
#include "game/shell/target_pool.h"
#include "host/gamelib/core_rt.h"

namespace {

// How one kind of sequence plays its random bursts.
struct show {
    int16_t floor;
    uint32_t dx, dy, dz;
    sh_fx odd[2], even[2];
};
constexpr show TIMED = {2, 12, 12, 41, {sh_fx::explosion24, sh_fx::smoke}, {sh_fx::explosion48, sh_fx::smoke_a8}};
constexpr show LEVEL = {2, 20, 20, 10, {sh_fx::explosion48, sh_fx::smoke_a8}, {sh_fx::explosion24, sh_fx::smoke}};
constexpr show PLAYER = {5, 82, 82, 48, {sh_fx::explosion16, sh_fx::smoke}, {sh_fx::explosion24, sh_fx::smoke_a8}};
constexpr int TIMED_END = 60, PLAYER_END = 30;

// A random debris vector value in -4095..4095.
uint16_t random_value()
{
    const int first = kx5_rand();
    const int second = kx5_rand();
    return uint16_t((first & 1 ? second : -second) / 8);
}

// Counts the rate down to its floor, then it alternates between floor - 1 and floor.
int32_t step_rate(const ShellContext* c, uint32_t at, int16_t floor)
{
    const int16_t v = int16_t(sh_rd16(c, at));
    const int16_t stored = v < floor ? floor : int16_t(v - 1);
    sh_wr16(c, at, uint16_t(stored));
    return stored;
}

void end_sound(const ShellContext* c)
{
    const uint32_t pan = sh_call(c, gf::listener_pan), volume = sh_call(c, gf::listener_volume);
    sh_call(c, gf::sound_play, 4, volume / 3, pan, 99);
}

void big_explosion(const ShellContext* c, uint32_t pos)
{
    sh_call(c, gf::fx_explosion48, pos, 0);
    sh_call(c, gf::fx_smoke_a8, pos, 0);
}

void finale_flash(const ShellContext* c, uint32_t pos)
{
    sh_call(c, gf::screen_flash_start, 5, 255, 200, 200);
    big_explosion(c, pos);
}

// One more tick with its opening and burst; the tick counter after it.
int16_t tick(const ShellContext* c, uint32_t ticks, uint32_t rate, uint32_t pos, const show& s)
{
    const int16_t n = int16_t(sh_rd16(c, ticks) + 1);
    sh_wr16(c, ticks, uint16_t(n));
    if (n == 1)
        big_explosion(c, pos);
    const int32_t r = step_rate(c, rate, s.floor);
    if (kx5_rand() % r == 0) {
        const uint32_t p = sh_call(c, gf::math_jitter_pos, pos, s.dx, s.dy, s.dz);
        const sh_fx* pair = kx5_rand() & 1 ? s.odd : s.even;
        sh_fx_at(c, pair[0], p);
        sh_fx_at(c, pair[1], p);
    }
    return n;
}

void arm_vectors(const ShellContext* c, uint32_t r)
{
    sh_wr16(c, r + EV_VECTOR_A, random_value());
    sh_wr16(c, r + EV_VECTOR_A + 2, random_value());
}

uint32_t player_record(uint32_t n)
{
    return EV_PLAYER + EV_PLAYER_SIZE * n;
}

void player_ends(const ShellContext* c, uint32_t n, uint32_t r)
{
    sh_wr8(c, r + EV_ACTIVE, 0);
    sh_wr8(c, r + EV_ENDED, 1);
    sh_wr8(c, n == 0 ? EV_ZONE_1 : EV_ZONE_2, 0);
}

uint32_t target_of(const ShellContext* c, uint32_t at)
{
    return uint32_t(int32_t(int16_t(sh_rd16(c, at))));
}

} // namespace

void sh_target_timed_event_init(const ShellContext* c, uint32_t object)
{
    const uint32_t r = EV_TIMED;
    sh_wr32(c, r + EV_OBJECT, object);
    sh_wr8(c, r + EV_ACTIVE, 0);
    sh_wr16(c, r + EV_RATE, 20);
    sh_wr16(c, r + EV_FINALE, 50);
    sh_wr8(c, r + EV_ENDED, 0);
    sh_wr16(c, r + EV_TICKS, 0);
    sh_wr32(c, r + EV_POS + 4, 13040);
    sh_wr32(c, r + EV_POS + 8, 1840);
    sh_wr32(c, r + EV_POS, uint32_t(-18360));
    arm_vectors(c, r);
    for (uint32_t i = 0; i < 3; i++)
        sh_wr16(c, r + EV_VECTOR_B + 2 * i, 0);
    sh_wr16(c, r + EV_VECTOR_A + 4, 4095);
}

void sh_target_level_event_init(const ShellContext* c)
{
    const uint32_t r = EV_LEVEL;
    sh_wr8(c, r + LV_STAGE, 0);
    sh_wr16(c, r + LV_RATE, 20);
    sh_wr16(c, r + LV_FINALE, 80);
    sh_wr8(c, r + EV_ACTIVE, 0);
    sh_wr16(c, r + LV_TICKS, 0);
    sh_wr32(c, r + LV_POS + 4, 19792);
    sh_wr32(c, r + LV_POS + 8, 5600);
    sh_wr32(c, r + LV_POS, 16376);
}

uint32_t sh_target_player_event_init(const ShellContext* c, uint32_t object, uint32_t player)
{
    // Two records only: any other player number would arm memory behind them.
    if (player != 1 && player != 2)
        return 0;
    const uint32_t r = player_record(player - 1);
    sh_wr8(c, r + EV_ACTIVE, 0);
    sh_wr16(c, r + EV_RATE, 20);
    sh_wr16(c, r + EV_FINALE, 50);
    sh_wr32(c, r + EV_OBJECT, object);
    sh_wr8(c, r + EV_ENDED, 0);
    sh_wr16(c, r + EV_TICKS, 0);
    sh_wr16(c, r + EV_TARGET, sh_rd16(c, object + 4));
    const int32_t pos[2][3] = {{3952, -4088, 680}, {3904, 3816, 680}};
    const int32_t* p = pos[player - 1];
    sh_wr32(c, r + EV_POS + 4, uint32_t(p[1]));
    sh_wr32(c, r + EV_POS + 8, uint32_t(p[2]));
    sh_wr32(c, r + EV_POS, uint32_t(p[0]));
    arm_vectors(c, r);
    sh_wr16(c, r + EV_VECTOR_A + 4, 4095);
    for (uint32_t i = 0; i < 3; i++)
        sh_wr16(c, r + EV_VECTOR_B + 2 * i, 0);
    return 0;
}

uint32_t sh_target_event_nop()
{
    return 0;
}

void event_destroyed_fx(ShellContext52* c52)
{
    const ShellContext* c = &c52->base;
    const uint32_t r = EV_TIMED, pos = r + EV_POS;
    if (!sh_rd8(c, r + EV_ACTIVE) || sh_rd8(c, r + EV_ENDED))
        return;
    const int16_t n = tick(c, r + EV_TICKS, r + EV_RATE, pos, TIMED);
    const int32_t finale = int16_t(sh_rd16(c, r + EV_FINALE));
    if (n == finale) {
        finale_flash(c, pos);
        sh_call(c, gf::debris_burst_at, sh_rd32(c, r + EV_OBJECT), pos, r + EV_VECTOR_A, r + EV_VECTOR_B, 0, 0, 40, 120,
                0);
        sh_call(c, gf::obj_registry_set_step, 508, target_of(c, r + EV_TARGET), 1);
    }
    if (n == finale + TIMED_END) {
        sh_sound_place(c, pos);
        end_sound(c);
        sh_wr8(c, r + EV_ENDED, 1);
    }
}

void event_special_fx(ShellContext52* c52)
{
    const ShellContext* c = &c52->base;
    const uint32_t scratch = uint32_t(c->frame), r = EV_LEVEL, pos = r + LV_POS;
    sh_wr32(c, scratch, sh_rd32(c, EV_SCRATCH_DATA));
    sh_wr32(c, scratch + 4, sh_rd32(c, EV_SCRATCH_DATA + 4));
    if (!sh_rd8(c, r + EV_ACTIVE) || int8_t(sh_rd8(c, r + LV_STAGE)) > 1)
        return;
    const int16_t n = tick(c, r + LV_TICKS, r + LV_RATE, pos, LEVEL);
    if (n != int16_t(sh_rd16(c, r + LV_FINALE)))
        return;
    finale_flash(c, pos);
    if (sh_rd8(c, r + LV_STAGE)) {
        sh_call(c, gf::obj_registry_set_step, 509, target_of(c, r + LV_TARGET_2), 1);
        sh_wr8(c, r + LV_STAGE, 2);
    } else {
        const uint32_t first = target_of(c, r + LV_TARGET_1);
        const uint32_t o = sh_call(c, gf::target_get_level_object, first);
        if (sh_rd8(c, o + 6) > 2) {
            sh_wr8(c, o + 7, 2);
            sh_call(c, gf::debris_burst_at, o, TG_POOL + TG_SIZE * first + TG_POS, scratch, 0, 0, 0, 60, 180, 0);
        }
        sh_wr8(c, o + 7, 1);
        sh_call(c, gf::obj_registry_set_step, 519, first, 1);
        sh_wr16(c, r + LV_TICKS, 0);
        sh_wr16(c, r + LV_RATE, 20);
        sh_wr32(c, r + LV_POS + 8, 5600);
        sh_wr8(c, r + EV_ACTIVE, 0);
        sh_wr16(c, r + LV_FINALE, 80);
        sh_wr32(c, r + LV_POS + 4, 19792);
        sh_wr32(c, r + LV_POS, 16376);
        sh_wr8(c, r + LV_STAGE, 1);
    }
    sh_sound_place(c, pos);
    end_sound(c);
}

void target_player_events(ShellContext52* c52)
{
    const ShellContext* c = &c52->base;
    const bool at_once = sh_call(c, gf::carsys_game_mode) == 2 || sh_call(c, gf::carsys_game_mode) == 4;
    for (uint32_t n = 0; n < 2; n++) {
        const uint32_t r = player_record(n), pos = r + EV_POS;
        if (!sh_rd8(c, r + EV_ACTIVE) || sh_rd8(c, r + EV_ENDED))
            continue;
        if (at_once) {
            finale_flash(c, pos);
            sh_call(c, gf::obj_registry_set_step, 510, target_of(c, r + EV_TARGET), 1);
            sh_call(c, gf::listener_locate_with, pos, ~0u);
            end_sound(c);
            player_ends(c, n, r);
            continue;
        }
        const int16_t t = tick(c, r + EV_TICKS, r + EV_RATE, pos, PLAYER);
        const int32_t finale = int16_t(sh_rd16(c, r + EV_FINALE));
        if (t == finale) {
            finale_flash(c, pos);
            sh_call(c, gf::debris_burst_at, sh_rd32(c, r + EV_OBJECT), pos, r + EV_VECTOR_A, r + EV_VECTOR_B, 0, 0, 40,
                    120, 0);
            sh_call(c, gf::obj_registry_set_step, 510, target_of(c, r + EV_TARGET), 1);
        }
        if (t == finale + PLAYER_END) {
            sh_sound_place(c, pos);
            end_sound(c);
            player_ends(c, n, r);
        }
    }
}
