/*
 * Shared groundwork for weapon fire: calls into game functions, distances and body-frame points,
 * target and launch angles, positioned sound and the arc table. slot7_radius ties several of these
 * together: it measures cars with dist_to, reserves an arc with link_find, fills it with link_set
 * and then applies the hit. The target search writes its result into the guest scratch frame,
 * because it is given a guest address.
 */
#include "game/ai/weapon_context.h"

#include "game/cars/car_record.h"
#include "game/combat/weapon_arcs.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace
{

// The radius effect's centre.
constexpr guest::array<int32_t, 3> radius_centre{0x4fef5c};

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

} // namespace

// Words not given are passed as 0, and words beyond the sixth are dropped, which keeps the copy
// inside w.
uint32_t call_at(const weapon_context* c, uint32_t function, std::initializer_list<uint32_t> words)
{
    uint32_t w[6] = {};
    std::copy_n(words.begin(), std::min<size_t>(words.size(), 6), w);
    return uint32_t(c->call(c->user, function, w[0], w[1], w[2], w[3], w[4], w[5]));
}

// 64-bit differences keep extreme coordinates from overflowing: INT32_MAX against INT32_MIN gives
// 4294967295, which is cut to INT32_MAX.
int32_t dist_to(const weapon_context*, uint32_t a, uint32_t b)
{
    const guest::array<int32_t, 3> pa{a}, pb{b};
    int64_t d = 0;
    for (size_t k = 0; k < 3; k++)
        d = std::max(d, abs64(int64_t(pa[k]) - pb[k]));
    return int32_t(std::min<int64_t>(d, INT32_MAX));
}

int32_t link_find(const weapon_context*, int32_t key)
{
    for (int32_t i = 0; i < int32_t(weapon_arc::COUNT); i++) {
        const arc_record arc = guest::element<arc_record>(weapon_arc::TABLE, i);
        if (arc.life() <= 0)
            return i;
        if (arc.key() == key)
            return -1;
    }
    return -1;
}

// The index must be a link_find result of 0 or more. Source and target are stored as guest
// addresses, not coordinates; a negative target_code makes an arc with no victim and no end.
void link_set(const weapon_context*, int32_t index, int32_t target_code, uint32_t target, uint32_t source)
{
    const arc_record arc = guest::element<arc_record>(weapon_arc::TABLE, index);
    arc.life() = 120;
    if (target_code < 0) {
        arc.end() = 0;
        arc.victim() = -1;
    } else {
        arc.victim() = int16_t(target_code);
        arc.end() = target;
    }
    arc.source() = source;
    arc.colour() = 1;
}

void pick(const weapon_context* c, const special_launch* l)
{
    const weapon_scratch_frame s = scratch_of(c);
    const motion_block m{l->motion};
    const bool rear = weapon_block(l->weapons).rear_fire() != 0;
    if (rear)
        weapon_call(c, gf::weapon_target_rear, uint32_t(l->index), s.target().address(), l->is_human);
    else
        weapon_call(c, gf::weapon_target_front, uint32_t(l->index), s.target().address(), l->is_human);
    s.angles()[0] = m.body_angles()[0];
    if (!rear) {
        s.angles()[1] = m.body_angles()[1];
        s.angles()[2] = m.heading();
    } else {
        s.angles()[1] = 0;
        // A turn is 4096 units, so adding 2048 faces backwards and the mask brings the sum into
        // 0..4095: 3000 becomes 5048, then 952.
        s.angles()[2] = (m.heading() + 2048) & 4095;
    }
}

// The body matrix turns the offset into world axes before the position is added. out must be the
// guest address of three 32-bit words; the unsigned sum wraps where a signed one would be
// undefined.
void mtv(const weapon_context*, const special_launch* l, const int32_t* offset, uint32_t out)
{
    const motion_block m{l->motion};
    kx5_matrix matrix;
    for (size_t i = 0; i < 9; i++)
        matrix.m[i] = m.body_matrix()[i];
    const kx5_vector in{{offset[0], offset[1], offset[2]}};
    kx5_vector v;
    kx5_mat_vec_mul_row(&matrix, &in, &v);
    const guest::array<int32_t, 3> to{out};
    for (size_t i = 0; i < 3; i++)
        to[i] = int32_t(uint32_t(v.v[i]) + uint32_t(m.position()[i]));
}

void snd_pos(const weapon_context* c, uint32_t position)
{
    if (weapon_call(c, gf::camera_variant))
        weapon_call(c, gf::listener_locate_with, position, uint32_t(-1));
    else
        weapon_call(c, gf::listener_locate, position);
}

void snd_play(const weapon_context* c, uint32_t position, int32_t id)
{
    // The listener must be located first: the pan and volume calls take no position, so they
    // depend on the one set here.
    snd_pos(c, position);
    const uint32_t pan = weapon_call(c, gf::listener_pan);
    const uint32_t volume = weapon_call(c, gf::listener_volume);
    weapon_call(c, gf::sound_play, uint32_t(id), volume, pan, 99);
}

void launch_sound(const weapon_context* c, const special_launch* l, int32_t id, uint32_t position)
{
    if (l->is_human && l->index == 0)
        weapon_call(c, gf::sound_play, uint32_t(id), 0, 0, 99);
    else
        snd_play(c, position, id);
}

int32_t slot7_radius(const weapon_context* c, int32_t humans, int32_t ais)
{
    const bool yard = int32_t(weapon_call(c, gf::game_get_event_type)) == 1;
    const int32_t centre[3] = {yard ? -4608 : 0, yard ? -2192 : 0, yard ? 800 : 2560};
    for (size_t k = 0; k < 3; k++)
        radius_centre[k] = centre[k];
    const int32_t range = yard ? 250 : 350;
    const auto strike = [&](bool human, int32_t i) {
        const uint32_t obj = (human ? weapon_call(c, gf::carsys_human_object, uint32_t(i))
            : weapon_call(c, gf::ai_car_object, uint32_t(i)));
        const int32_t code = scene_object(obj).kind();
        const uint32_t car = (human ? weapon_call(c, gf::carsys_human_get, uint32_t(i))
            : weapon_call(c, gf::carsys_ai_get, uint32_t(i)));
        const uint32_t position = car_record{car, human}.motion().position().address();
        radius_car = position;
        // The shift makes the range count in units of 8: in event 1 a distance of 1999 gives 249
        // and strikes, 2000 gives 250 and does not.
        if (dist_to(c, radius_centre.address(), position) >> 3 >= range)
            return;
        // Computer cars use keys from 100 up so that AI 0 and human 0 do not share one. A car that
        // gets no arc also gets no hit.
        const int32_t k = link_find(c, human ? i : 100 + i);
        if (k < 0)
            return;
        link_set(c, k, code, position, radius_centre.address());
        weapon_call(c, gf::fx_lightning, scene_object(obj).position().address(), 1);
        weapon_call(c, gf::car_spin_hit, (human ? weapon_call(c, gf::carsys_human_get, uint32_t(i))
            : weapon_call(c, gf::carsys_ai_get, uint32_t(i))),
                                   human ? 1u : 0u, 6, 0);
        weapon_call(c, gf::fx_explosion16, position, 0);
    };
    for (int32_t i = 0; i < humans; i++)
        strike(true, i);
    for (int32_t i = 0; i < ais; i++)
        if (car_record{weapon_call(c, gf::carsys_ai_get, uint32_t(i)), false}.stats().health() > 0)
            strike(false, i);
    // Key -1 belongs to no car; this arc, if a record is left for it, has a source but no victim.
    const int32_t k = link_find(c, -1);
    if (k >= 0)
        link_set(c, k, -1, 0, radius_centre.address());
    return 1;
}
