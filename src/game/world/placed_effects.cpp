#include "game/world/placed_effects.h"

#include "game/cars/record_fields.h"
#include "game/guest/calls.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <cstdlib>

namespace {

using namespace world_fx;

void place(uint32_t object, uint32_t position)
{
    for (uint32_t k = 0; k < 12; k += 4)
        g_wr32(object + 4 + k, g_rd32(position + k));
}

} // namespace

void fx_splash_at(const cb_env* e, uint32_t position, int32_t speed)
{
    int32_t i = g_s32(SPLASH_COUNTER);
    if (i > SPLASH_LAST) {
        i = 1;
        g_put32(SPLASH_COUNTER, i);
    }
    const uint32_t object = g_rd32(SPLASHES + 4 * uint32_t(i));
    if (!object)
        return;
    place(object, position);
    cb_call(e, gf::obj_registry_set_step, uint32_t(KIND_SPLASH), uint32_t(i), 1);
    g_put32(SPLASH_COUNTER, i + 1);
    cb_call(e, gf::sound_listener_locate, position, g_rd32(CAMERA_VARIANT) ? uint32_t(-1) : 0);
    const int32_t volume = g_s32(LISTENER_VOLUME);
    if (std::abs(int64_t(volume)) > SPLASH_QUIET)
        return;
    const int32_t sound = std::abs(int64_t(speed)) > SPLASH_FAST ? SOUND_SPLASH_BIG : SOUND_SPLASH;
    cb_call(e, gf::sound_play, uint32_t(sound), uint32_t(volume), g_rd32(LISTENER_PAN), uint32_t(PRIORITY));
}

uint32_t fx_pooled_blast(const cb_env* e, uint32_t position)
{
    const int32_t i = g_s32(BLAST_COUNTER);
    if (g_rd8(g_rd32(BLAST_STATES + 4 * uint32_t(i)) + BLAST_RUNNING) != 0)
        return 0;
    const uint32_t object = g_rd32(BLASTS + 4 * uint32_t(i));
    if (!object)
        return 0;
    place(object, position);
    cb_call(e, gf::obj_registry_set_step, uint32_t(KIND_BLAST), uint32_t(i), 1);
    g_put32(BLAST_COUNTER, i + 1 == BLAST_WRAP ? 1 : i + 1);
    return 1;
}

void light_flicker_tick(const cb_env* e)
{
    for (int k = 0; k < FLICKER_COUNT; k++) {
        const uint32_t f = FLICKERS + FLICKER_SIZE * uint32_t(k);
        const int32_t ticks = g_s32(f + FLICKER_TICKS);
        if (ticks <= 0)
            continue;
        g_put32(f + FLICKER_TICKS, ticks - 1);
        const uint32_t lit = ticks - 1 == 0 || kx5_rand() % 3 != 0 ? 0 : 1;
        g_wr32(g_rd32(f + FLICKER_OBJECT) + LIT_ENV, cb_call(e, gf::light_get_env, lit));
    }
}

void landmark_tower_start_fall(const cb_env* e, uint32_t position)
{
    const uint32_t pivot = TOWER + T_PIVOT;
    if (std::abs(int64_t(g_s32(pivot)) - g_s32(position)) > TOWER_REACH ||
        std::abs(int64_t(g_s32(pivot + 4)) - g_s32(position + 4)) > TOWER_REACH || g_rd8(TOWER + T_STATE) != 0 ||
        g_rd8(TOWER + T_LOCKED) != 0)
        return;
    g_put16(TOWER + T_WORD8, 0);
    g_wr8(TOWER + T_STATE, 1);
    g_wr8(TOWER + T_STEP, 20);
    g_put16(TOWER + T_WORD4, 0);
    g_put16(TOWER + T_WORD6, 75);
    g_put32(pivot + 4, g_s32(pivot + 4) + 600);
    g_put32(pivot + 8, g_s32(pivot + 8) + 800);
    g_put16(TOWER + T_WORD10, kx5_rand() / 656 + 50);
    cb_call(e, gf::fx_explosion48, pivot, 0);
    g_put32(pivot + 8, TOWER_PIVOT_TOP);
    const kx5_angles a = {{int16_t(g_rd16(TOWER + T_ANGLES)), int16_t(g_rd16(TOWER + T_ANGLES + 2)),
                           int16_t(g_rd16(TOWER + T_ANGLES + 4))}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    const uint32_t node = g_rd32(TOWER + T_NODE);
    for (uint32_t k = 0; k < 9; k++)
        g_put32(node + 4 + 4 * k, m.m[k]);
}
