#include "game/ai/car_type_fire.h"

#include "game/ai/signature_moves.h"
#include "game/cars/ai_car.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"

namespace
{

// A launcher's missile record index: negative when all are in use.
bool fired(uint32_t result) { return int16_t(result) >= 0; }

struct launcher {
    const weapon_context* c;
    const special_launch* l;

    stats_block stats() const { return stats_block(l->stats); }
    uint32_t hit_code() const { return uint32_t(scene_object(l->body).kind()); }
    uint32_t owner() const { return uint32_t(int32_t(l->owner)); }
    uint32_t point() const { return scratch_of(c).point().address(); }
    void place(const int32_t* offset) const { mtv(c, l, offset, point()); }
    void raise(int32_t by) const { scratch_of(c).point()[2] += by; }
    template <class F> uint32_t fire(F function, uint32_t first, uint32_t value, uint32_t sixth) const
    {
        const weapon_scratch_frame s = scratch_of(c);
        return weapon_call(c, function, first, s.target(), s.angles().address(), point(), value, sixth);
    }
    bool ai_in_range() const { return ai_car(l->car).in_range() != 0; }
    uint32_t position() const { return motion_block(l->motion).position().address(); }
};

// Three colour shots; each later shot moves to its side only when the one before fired.
bool colour_volley(const launcher& f, uint32_t value, const uint32_t (&records)[3])
{
    int32_t offset[3] = {f.stats().nose_offset(), 0, f.stats().launch_height() + 8};
    f.place(offset);
    bool last = fired(f.fire(gf::proj_fire_colored, f.owner(), value, records[0]));
    for (int k = 1; k < 3; k++) {
        if (last)
            offset[0] = k == 1 ? f.stats().launch_offsets()[0] : -f.stats().launch_offsets()[0];
        offset[1] = f.stats().launch_offsets()[1];
        offset[2] = f.stats().launch_offsets()[2];
        f.place(offset);
        last = fired(f.fire(gf::proj_fire_colored, f.owner(), value, records[k]));
    }
    return last;
}

// One shot from the nose; its sound at the car when it fired.
template <class F> void nose_shot(const launcher& f, F function, uint32_t value, uint32_t sixth, int32_t sound)
{
    const int32_t offset[3] = {f.stats().nose_offset(), 0, f.stats().launch_height() + 8};
    f.place(offset);
    if (fired(f.fire(function, f.owner(), value, sixth)))
        launch_sound(f.c, f.l, sound, f.position());
}

} // namespace

void special(const weapon_context* c, special_launch* l)
{
    using namespace special_data;
    if (weapon_block(l->weapons).slot_ammo()[0] < 1)
        return;
    const launcher f{c, l};
    snd_pos(c, f.position());
    const int32_t launch_offset[3] = {0, f.stats().launch_offsets()[1], f.stats().launch_offsets()[2]};
    f.place(launch_offset);
    f.raise(24);
    const motion_block m{l->motion};
    const int32_t heading = m.heading(), pitch = m.body_angles()[0];
    // The pitch word negates before it shifts: a sine of 100 gives -2.
    l->work[0] = kx5_sin(heading) >> 6;
    l->work[1] = kx5_cos(heading) >> 6;
    l->work[2] = -kx5_sin(pitch) >> 6;
    switch (uint16_t(l->car_type)) {
    case 16:
        pick(c, l);
        f.raise(40);
        if (fired(f.fire(gf::proj_fire_type3d, f.hit_code(), 15, 0)) && (l->is_human || f.ai_in_range()))
            launch_sound(c, l, 61, f.point());
        break;
    case 32:
        // The weapon fire's own decrement leaves the count as it was.
        weapon_block(l->weapons).slot_ammo()[0] += 1;
        return;
    case 48:
        special_arc(c, l);
        break;
    case 64:
        pick(c, l);
        if (colour_volley(f, 6, {COLOUR_A, COLOUR_B, COLOUR_C}))
            launch_sound(c, l, 41, f.position());
        break;
    case 80: {
        pick(c, l);
        const int32_t offset[3] = {0, 160, f.stats().launch_height() + 8};
        f.place(offset);
        // The plain shot's launcher takes no target: handed the target word
        // before its angles it would read the target's position as its
        // angles and the car's angles as its point.
        if (fired(weapon_call(c, gf::proj_spawn_plain, f.owner(), scratch_of(c).angles().address(), f.point(), 40)))
            launch_sound(c, l, 43, f.position());
        break;
    }
    case 96:
        type60(c, l);
        break;
    case 112:
        special_flame(c, l);
        break;
    case 128:
        pick(c, l);
        nose_shot(f, gf::proj_fire_ghost, 12, 0, 49);
        break;
    case 144:
        pick(c, l);
        nose_shot(f, gf::proj_fire_type33, 10, l->body, 51);
        break;
    case 160:
        special_tornado(c, l);
        break;
    case 176:
        special_freeze_blast(c, l);
        break;
    case 192:
        special_slam(c, l);
        break;
    case 208:
        special_strike(c, l);
        break;
    case 224:
        pick(c, l);
        if (colour_volley(f, 10, {COLOUR_D, COLOUR_E, COLOUR_A})) {
            f.raise(200);
            f.fire(gf::proj_fire_freeze, f.hit_code(), 7, 0);
        }
        if (l->is_human || f.ai_in_range() || l->index != 0)
            launch_sound(c, l, 13, f.point());
        break;
    default:
        break;
    }
    control_bytes(l->controls).human_frame() = 1;
}
