#include "game/platform/sound_listener.h"

#include "game/engine/calls.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace {

struct word_default {
    uint32_t at, value;
};

constexpr word_default LISTENER[] = {{0xc85044, 0},       {PF_LS_UPPER, 3357},   {PF_LS_LOWER, uint32_t(-3357)},
                                     {0xc85038, 640},     {0xc8503c, uint32_t(-640)}, {PF_LS_DIVISOR, 2},
                                     {0xc85050, 5815},    {PF_LS_RANGE, 5815},   {0xc85054, 500}};

constexpr word_default SETTINGS[] = {
    {0xc85084, 32767}, {0xc85090, 32767}, {0xc850a4, 127}, {0xc850b4, 127}, {0xc85078, 32767}, {0xc8507c, 0},
    {0xc85088, 0},     {0xc85094, 0},     {0xc850a8, 0},   {0xc850b8, 0},   {0xc85060, 24},    {0xc85068, 0},
    {0xc85070, 24},    {0xc850a0, 0},     {0xc850ac, 128}, {0xc850b0, 128}, {0xc85080, 32767}, {0xc8508c, 32767},
    {0xc85098, 32767}, {0xc85074, 45},    {0xc8509c, 99}};

int32_t rd(uint32_t a) { return int32_t(g_rd32(a)); }

// Sum of squares of the clamped camera-space vector; the lateral offset goes
// to its slot before the clamp.
uint32_t locate(const rt_callbacks* cb, uint32_t position, uint32_t view, uint32_t lateral)
{
    const uint32_t translation = en_call(cb, gf::view_render_pos_addr, view);
    g_wr32(PF_LS_TRANSLATION, translation);
    const uint32_t matrix = en_call(cb, gf::view_cam_mat_addr, view);
    g_wr32(PF_LS_MATRIX, matrix);
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(PF_LS_OFFSET + 4 * i, g_rd32(position + 4 * i) + g_rd32(translation + 4 * i));
    en_call(cb, gf::math_mat_vec_mul_col, matrix, PF_LS_OFFSET, PF_LS_CAMERA);
    const int32_t divisor = rd(PF_LS_DIVISOR);
    int32_t c[3];
    for (uint32_t i = 0; i < 3; i++) {
        const int32_t v = rd(PF_LS_CAMERA + 4 * i);
        // A zero divisor or INT_MIN / -1 would trap; both leave the value as it is.
        c[i] = divisor == 0 || (divisor == -1 && v == INT32_MIN) ? v : v / divisor;
        g_wr32(PF_LS_CAMERA + 4 * i, uint32_t(c[i]));
    }
    g_wr32(lateral, uint32_t(c[0]));
    uint32_t sum = 0;
    const int32_t upper = rd(PF_LS_UPPER), lower = rd(PF_LS_LOWER);
    for (uint32_t i = 0; i < 3; i++) {
        int32_t v = c[i];
        if (v > upper)
            v = upper;
        if (v < lower)
            v = lower;
        g_wr32(PF_LS_CAMERA + 4 * i, uint32_t(v));
        sum += uint32_t(v) * uint32_t(v);
    }
    return pf_isqrt(sum);
}

} // namespace

uint32_t pf_isqrt(uint32_t v)
{
    return kx5_isqrt(v);
}

uint32_t sound_listener_defaults(const rt_callbacks*)
{
    for (const word_default& d : LISTENER)
        g_wr32(d.at, d.value);
    return 0;
}

uint32_t sound_settings_defaults(const rt_callbacks*)
{
    for (const word_default& d : SETTINGS)
        g_wr32(d.at, d.value);
    return 0;
}

uint32_t sound_listener_locate(const rt_callbacks* cb, uint32_t position, uint32_t view)
{
    if (view != uint32_t(-1)) {
        const uint32_t d = locate(cb, position, view, PF_LS_LATERAL);
        g_wr32(PF_LS_DISTANCE, d);
        return d;
    }
    uint32_t d = locate(cb, position, 0, PF_LS_LATERAL);
    const uint32_t d1 = locate(cb, position, 1, PF_LS_LATERAL1);
    g_wr32(PF_LS_DISTANCE1, d1);
    uint32_t result = d1;
    if (d1 < d) {
        result = g_rd32(PF_LS_LATERAL1);
        g_wr32(PF_LS_LATERAL, result);
        d = d1;
    }
    g_wr32(PF_LS_DISTANCE, d);
    return result;
}
