/*
 * Runs the flame jets and holds the rules for setting cars and markers on fire. Each frame a live
 * jet is laid out afresh as a row of particles from the firing car's scene object, so it follows
 * the car as it turns. Some of the particles probe for a hit, and each one can light a nearby
 * marker. A car that is hit goes through cb_fire_spares and then cb_car_ignite, which only start
 * the burning; the burn time set to 0 here is advanced elsewhere.
 */
#include "game/combat/flame.h"

#include "game/guest/calls.h"
#include "game/guest/fields.h"
#include "game/guest/point.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"

using namespace cbf;

namespace {

// Takes the largest distance along any one axis, so a reach compared with it describes a box, not
// a sphere. The 64-bit subtraction cannot overflow for 32-bit coordinates.
int64_t widest(const int32_t a[3], guest::array<int32_t, 3> b)
{
    int64_t d = 0;
    for (size_t k = 0; k < 3; k++) {
        const int64_t s = abs64(int64_t(a[k]) - b[k]);
        d = s > d ? s : d;
    }
    return d;
}

// The car that a hit code names, with its layout, or 0.
uint32_t car_of(const cb_env* e, int32_t hit, bool* human)
{
    // Two out-words: the human flag (its first byte read) and the index.
    const uint32_t out = rt_frame_push(8);
    const guest::array<uint32_t, 2> words{out};
    words[0] = 0;
    words[1] = uint32_t(-1);
    const uint32_t found = cb_call(e, gf::carsys_find_by_id, cb_word(hit), out, out + 4);
    *human = guest::ref<uint8_t>{out} != 0;
    // The index is copied out before the pop gives up the frame that holds the out-words.
    const uint32_t index = words[1];
    rt_frame_pop(8);
    if (found == 0)
        return 0;
    return *human ? cb_call(e, gf::carsys_human_get, index) : cb_call(e, gf::carsys_ai_get, index);
}

void update_record(const cb_env* e, const flame_record& r)
{
    r.life() -= int32_t(cb_call(e, gf::frame_ticks));
    const scene_object object{r.object()};
    kx5_matrix m;
    for (size_t k = 0; k < 9; k++)
        m.m[k] = object.rotation()[k];
    const kx5_vector ahead = {{0, 32, 0}};
    kx5_vector d;
    kx5_mat_vec_mul_row(&m, &ahead, &d);
    const auto pos = object.position();
    const int32_t oz = pos[2];
    // The base lies two steps ahead of the car and one step in height. With d at {0, 32, 0} that
    // is 64 ahead; the loop adds d before drawing, so particle 0 lies at 96 and particle 14 at
    // 544.
    int32_t p[3] = {i32(int64_t(pos[0]) + 2 * int64_t(d.v[0])), i32(int64_t(pos[1]) + 2 * int64_t(d.v[1])),
                    i32(int64_t(oz) + d.v[2])};
    const uint16_t steps = r.steps();
    const int n = (steps & 0xff) < MAX_PARTICLES ? steps & 0xff : MAX_PARTICLES;
    // The count was taken before this increment, so a jet whose steps start at 0 draws nothing in
    // its first update and one particle in its second.
    r.steps() = uint16_t(steps + 1);
    // The id word read at 16 bits.
    const int32_t hit_id = int16_t(object.kind());
    bool has_hit = false;
    for (int k = 0; k < n; k++) {
        p[0] = i32(int64_t(p[0]) + d.v[0]);
        p[1] = i32(int64_t(p[1]) + d.v[1]);
        p[2] = i32(int64_t(p[2]) + d.v[2] + 1);
        // The floor of 7 applies only while the car's own height is above 0; at or below that the
        // jet may run lower.
        if (p[2] <= 7 && oz > 0)
            p[2] = 7;
        {
            const guest_point at(p);
            cb_call(e, gf::fx_flame_bit, at.at);
            if (int32_t(cb_call(e, gf::crt_rand)) % 50 == 0)
                cb_call(e, gf::fx_bullet_smoke, at.at, 0);
        }
        // Only particles 2, 3, 6, 7, 10, 11 and 14 probe, and none after the first hit, so one
        // update strikes at most one target while the rest of the jet is still drawn.
        if ((k & 2) != 0 && !has_hit) {
            const guest_point at(p);
            const int32_t hit = int32_t(cb_call(e, gf::projectile_hit_test, at.at, cb_word(hit_id), 20, cb_word(-1)));
            if (hit > 0) {
                {
                    const guest_point dir(d.v);
                    cb_call(e, gf::weapon_apply_hit, cb_word(hit), 0, 0, 1, dir.at, cb_word(hit_id));
                }
                has_hit = true;
                bool human = false;
                const uint32_t car = car_of(e, hit, &human);
                if (car != 0 && !cb_fire_spares(car, human, true)) {
                    cb_car_ignite(e, car, human);
                    const uint32_t pos = car_record{car, human}.motion().position().address();
                    cb_call(e, gf::fx_smoke_a2, pos, 0);
                    cb_call(e, gf::fx_explosion12, pos, 0);
                }
            }
        }
        for (int marker = 1; marker <= 3; marker++)
            cb_flame_marker_near(e, marker, p);
    }
}

} // namespace

bool cb_fire_spares(uint32_t car, bool human, bool shield_and_reserve)
{
    const car_record c{car, human};
    const control_bytes ctl = c.controls();
    if (ctl.burning() != 0 || ctl.in_water() != 0 || ctl.in_event_water() != 0)
        return true;
    if (!shield_and_reserve)
        return false;
    return ctl.shielded() != 0 || (c.inputs().turbo() != 0 && c.weapons().reserve() > RESERVE_FIREPROOF);
}

// The stored sprite address is overwritten, so callers ask cb_fire_spares first; it turns away a
// car that is already burning and would otherwise lose track of its sprite.
void cb_car_ignite(const cb_env* e, uint32_t car, bool human)
{
    const car_record c{car, human};
    c.controls().burning() = 1;
    c.stats().burn_time() = 0;
    const uint32_t pos = c.motion().position().address();
    c.weapons().burn_sprite() = cb_call(e, gf::fx_flame5, pos, 1);
}

void cb_flame_marker_near(const cb_env* e, int n, const int32_t point[3])
{
    const flame_marker marker(cb_call(e, gf::carsys_flame_marker, uint32_t(n)));
    if (marker.lit() != 0 || widest(point, marker.position()) > MARKER_REACH)
        return;
    // Setting this first makes the lighting a one-time event: later particles and fires return at
    // the test above.
    marker.lit() = 1;
    const uint32_t pos = marker.position().address();
    cb_call(e, gf::fx_flame_pair, pos, 0);
    cb_call(e, gf::fx_explosion16, pos, 0);
    const uint32_t mode = cb_call(e, gf::game_get_event_type) == 3 ? 0 : 2;
    cb_call(e, gf::clut_anim_start_sweep, uint32_t(MARKER_SWEEP), uint32_t(n), mode);
}

void cb_flame_update(const cb_env* e)
{
    for (int i = 0; i < COUNT; i++) {
        const flame_record r = guest::element<flame_record>(RECORDS, i);
        if (r.life() > 0)
            update_record(e, r);
    }
}
