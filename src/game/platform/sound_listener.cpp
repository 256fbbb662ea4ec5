/*
 * Works out how far a sound is from the listener and how far to the side, and writes the default
 * words of the listener and settings blocks. locate moves a position into one view's camera space
 * and returns its distance; sound_listener_locate runs it for one view or for both and keeps the
 * nearer. The working vectors and results are shared in THE_LISTENER, so each call overwrites the
 * last, and the divisor and clamps there must be set first.
 */
#include "game/platform/sound_listener.h"

#include "game/engine/calls.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace {

// The defaults: guest words and their values, in the order written.
struct word_default {
    uint32_t at, value;
};

// Within the listener block these include divisor 2, clamps 3357 and -3357, and audible range
// 5815.
constexpr word_default LISTENER[] = {{0xc85044, 0},   {0xc85048, 3357}, {0xc8504c, uint32_t(-3357)},
                                     {0xc85038, 640}, {0xc8503c, uint32_t(-640)}, {0xc85034, 2},
                                     {0xc85050, 5815}, {0xc85040, 5815}, {0xc85054, 500}};

constexpr word_default SETTINGS[] = {
    {0xc85084, 32767}, {0xc85090, 32767}, {0xc850a4, 127}, {0xc850b4, 127}, {0xc85078, 32767}, {0xc8507c, 0},
    {0xc85088, 0},     {0xc85094, 0},     {0xc850a8, 0},   {0xc850b8, 0},   {0xc85060, 24},    {0xc85068, 0},
    {0xc85070, 24},    {0xc850a0, 0},     {0xc850ac, 128}, {0xc850b0, 128}, {0xc85080, 32767}, {0xc8508c, 32767},
    {0xc85098, 32767}, {0xc85074, 45},    {0xc8509c, 99}};

// Sum of squares of the clamped camera-space vector; the lateral offset goes
// to its slot before the clamp.
uint32_t locate(const rt_callbacks* cb, uint32_t position, uint32_t view, const guest::ref<int32_t>& lateral)
{
    const listener_block l = THE_LISTENER;
    const uint32_t translation = en_call(cb, gf::view_render_pos_addr, view);
    l.translation() = translation;
    const uint32_t matrix = en_call(cb, gf::view_cam_mat_addr, view);
    l.matrix() = matrix;
    // A world position and a render translation: three words each.
    const guest::array<uint32_t, 3> p(position), t(translation);
    for (uint32_t i = 0; i < 3; i++)
        l.offset()[i] = int32_t(p[i] + t[i]);
    en_call(cb, gf::math_mat_vec_mul_col, matrix, l.offset().address(), l.camera().address());
    const int32_t divisor = l.divisor();
    int32_t c[3];
    for (uint32_t i = 0; i < 3; i++) {
        const int32_t v = l.camera()[i];
        // A zero divisor or INT_MIN / -1 would trap; both leave the value as it is.
        c[i] = divisor == 0 || (divisor == -1 && v == INT32_MIN) ? v : v / divisor;
        l.camera()[i] = c[i];
    }
    // Taken before the clamp, so it can exceed the limits: a camera x of 10000 with divisor 2
    // leaves 5000 here, while the distance uses 3357.
    lateral = c[0];
    uint32_t sum = 0;
    const int32_t upper = l.upper(), lower = l.lower();
    for (uint32_t i = 0; i < 3; i++) {
        int32_t v = c[i];
        if (v > upper)
            v = upper;
        if (v < lower)
            v = lower;
        l.camera()[i] = v;
        sum += uint32_t(v) * uint32_t(v);
    }
    // With the default clamps the largest result is 5814, from three components of 3357, one below
    // the audible range of 5815.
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
        guest::ref<uint32_t>{d.at} = d.value;
    return 0;
}

uint32_t sound_settings_defaults(const rt_callbacks*)
{
    for (const word_default& d : SETTINGS)
        guest::ref<uint32_t>{d.at} = d.value;
    return 0;
}

uint32_t sound_listener_locate(const rt_callbacks* cb, uint32_t position, uint32_t view)
{
    const listener_block l = THE_LISTENER;
    // An index of -1 asks for both views; another value is used as the single view.
    if (view != uint32_t(-1)) {
        const uint32_t d = locate(cb, position, view, l.lateral());
        l.distance() = int32_t(d);
        return d;
    }
    uint32_t d = locate(cb, position, 0, l.lateral());
    const uint32_t d1 = locate(cb, position, 1, l.lateral1());
    l.distance1() = int32_t(d1);
    uint32_t result = d1;
    // View 1 wins only when strictly nearer: with 900 in view 0 and 400 in view 1, distance() ends
    // as 400 and lateral() as view 1's. On a tie view 0's values stay.
    if (d1 < d) {
        result = uint32_t(l.lateral1().get());
        l.lateral() = int32_t(result);
        d = d1;
    }
    l.distance() = int32_t(d);
    return result;
}
