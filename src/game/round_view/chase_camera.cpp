/*
 * Moves and aims the camera that belongs to a human car. car_chase_camera picks the path by view
 * mode: mounted only turns the camera, while chase_view also moves it towards a target near the
 * followed car. Both set a look-at point, get yaw and pitch from aim, and ease the old angles
 * towards them with blend. Position, target, angles and smoothing stay in the car's record between
 * calls, so each result depends on the one before. car_camera_init fills the offset table and has
 * to run before the camera is used.
 */
#include "game/round_view/chase_camera.h"

#include "game/cars/car_record.h"
#include "game/platform/sound_listener.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace
{

using triple = guest::array<int32_t, 3>;

kx5_vector vec(triple p) { return {{p[0], p[1], p[2]}}; }
void put(triple p, const kx5_vector& v)
{
    for (uint32_t i = 0; i < 3; i++)
        p[i] = v.v[i];
}

kx5_vector row(const kx5_vector& v, const kx5_matrix& m)
{
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &v, &out);
    return out;
}

int16_t wrapped(int32_t a)
{
    int32_t v = a;
    kx5_angle_wrap32(&v);
    return int16_t(v);
}

// A blend of two angles the short way round: across the seam one of them is
// taken a turn (4095) nearer the other.
int16_t blend(int32_t target, int32_t current, int32_t weight)
{
    // With target 2000, current -2000 and weight 80, current becomes 2095 and the result 2019; a
    // plain average would swing through 1200. The weight is the target's share in percent.
    if (target > 1023 && current < -1023)
        current += 4095;
    else if (target < -1023 && current > 1023)
        current -= 4095;
    return wrapped((target * weight + current * (100 - weight)) / 100);
}

// The car the camera follows: the human car itself, or the watched computer car in mode 7.
struct followed {
    car_record car;
    motion_block motion() const { return car.motion(); }
    kx5_vector position() const { return vec(motion().position()); }
    // The low halves of the body's pitch and of its heading.
    int16_t pitch_word() const { return int16_t(motion().body_angles()[0].get()); }
    int16_t heading() const { return int16_t(motion().heading().get()); }
    kx5_matrix orientation() const
    {
        kx5_matrix m;
        for (uint32_t i = 0; i < 9; i++)
            m.m[i] = motion().body_matrix()[i];
        return m;
    }
};

// Added to the negated pitch when chase_view aims. The mode matters only in variant 0.
int32_t pitch_bias(int32_t variant, int mode)
{
    if (variant == 1)
        return -193;
    if (variant != 0)
        return -102;
    return mode == 2 || mode == 7 ? -159 : mode == 3 ? -204 : -227;
}

void mounted(human_car car, const camera_env* env, int mode)
{
    // Mode 5 watches the computer car, mode 6 the player's own. The offset is turned by the own
    // car's orientation in both, and the camera's position is only read.
    const uint32_t source = mode == 5 ? env->watched : car.address();
    // With no computer car watched the camera stays where it is.
    if (!source)
        return;
    if (env->view_set)
        env->view_set(env->user, env->mount_offset, env->mount_angles);
    const followed own{car};
    const followed from{{source, mode != 5}};
    const kx5_vector offset = row(vec(triple{env->mount_offset}), own.orientation());
    const kx5_vector at = from.position();
    const kx5_vector look = {{at.v[0] + offset.v[0], at.v[1] + offset.v[1], at.v[2] + offset.v[2]}};
    put(car.camera_look_at(), look);
    const kx5_vector camera = vec(car.camera_position());
    int16_t yaw, pitch;
    aim(look.v, camera.v, &yaw, &pitch);
    const int16_t pitch_target = wrapped(-pitch), yaw_target = wrapped(yaw);
    car.camera_roll() = 0;
    const int32_t current_yaw = car.camera_heading(), current_pitch = car.camera_pitch();
    // True when the angles differ by more than 512: a difference of 600 snaps to the new aim,
    // while 500 eases 91 percent of the way.
    if (uint32_t(std::abs(current_yaw - yaw_target)) + 512 > 1024) {
        car.camera_pitch() = pitch_target;
        car.camera_heading() = yaw_target;
    } else {
        car.camera_pitch() = blend(pitch_target, current_pitch, 91);
        car.camera_heading() = blend(yaw_target, current_yaw, 91);
    }
}

} // namespace

void aim(const int32_t* look_at, const int32_t* camera, int16_t* yaw, int16_t* pitch)
{
    // Yaw 0 lies along positive y, as dx is the first argument. A zero second argument is replaced
    // by 1, so atan2 never gets two zeros. The angles come out unwrapped; callers wrap them.
    const int32_t dx = look_at[0] - camera[0], dy = look_at[1] - camera[1], dz = look_at[2] - camera[2];
    *yaw = int16_t(kx5_atan2(dx, dy ? dy : 1));
    const int32_t flat = int32_t(pf_isqrt(uint32_t(dx) * uint32_t(dx) + uint32_t(dy) * uint32_t(dy)));
    *pitch = int16_t(kx5_atan2(dz, flat ? flat : 1));
}

// Writes six offset triples of x, y and z, where negative y is behind the car and positive z above
// it. The car type changes only the fourth and fifth.
void car_camera_init(uint32_t car)
{
    const human_car h{car};
    const int32_t type = h.type();
    const bool big = type == 176 || type == 224, wide = type == 32 || type == 96 || type == 192;
    const int32_t offsets[18] = {0,
                                 -280,
                                 112,
                                 0,
                                 -480,
                                 168,
                                 0,
                                 -1200,
                                 800,
                                 0,
                                 big ? -192 : -176,
                                 big ? 160 : 80,
                                 0,
                                 big    ? -400
                                 : wide ? -224
                                        : -240,
                                 big    ? 120
                                 : wide ? 72
                                        : 80,
                                 0,
                                 40,
                                 0};
    for (uint32_t i = 0; i < 18; i++)
        h.camera_offsets()[i] = offsets[i];
}

// Runs in a fixed order: decide whether following has stopped, set the target, ease the position,
// limit it, then aim. Later steps read back what earlier ones stored in the car.
void chase_view(uint32_t car_at, const camera_env* env)
{
    const human_car car{car_at};
    const control_bytes ctl = car_record(car).controls();
    const int mode = car.view_mode();
    const bool seven = mode == 7;
    // Mode 7 follows the watched computer car: with none the camera stays where it is.
    if (seven && !env->watched)
        return;
    if (env->view_set)
        env->view_set(env->user, env->mount_offset, env->mount_angles);
    const followed c{seven ? car_record{env->watched, false} : car_record(car)};
    const int32_t variant = env->variant;
    const guest::ref<int16_t> follow_counter{env->follow_counter};

    bool stopped;
    // A watched car stops the camera only when it is below the floor. For the own car, blocked
    // inputs and a pitch flip count too, and smoothing and counter start afresh.
    if (seven) {
        stopped = c.car.controls().below_floor() != 0;
    } else {
        stopped = ctl.below_floor() || ctl.inputs_blocked() || ctl.pitch_flip();
        if (stopped) {
            car.camera_smoothing() = 1;
            follow_counter = 0;
        }
    }
    if (!stopped)
        follow_counter = int16_t(follow_counter + 1);
    // Saved before anything below moves the camera.
    put(triple{env->previous}, vec(car.camera_position()));

    // The frame for the offsets takes a third of the pitch, no roll and the full heading, so a
    // pitch of 300 tilts the camera's place by 100 only.
    const kx5_angles angles = {{int16_t(c.pitch_word() / 3), 0, c.heading()}};
    kx5_matrix built;
    kx5_build_matrix(&angles, &built);
    const kx5_vector at = c.position();
    // While stopped the target keeps its last value: the position still eases towards it, and the
    // look-at point goes on following the car.
    if (!stopped) {
        kx5_vector offset;
        if (variant == 1) {
            offset = row(vec(car.camera_offset_variant_1()), built);
        } else if (variant == 2) {
            offset = row(vec(car.camera_offset_variant_2()), built);
        } else if (variant != 0) {
            offset = vec(car.camera_target());
        } else {
            kx5_vector table = vec(mode == 2 || seven ? car.camera_offset_modes_2_7()
                                   : mode == 3        ? car.camera_offset_mode_3()
                                                      : car.camera_offset_modes_1_4());
            // Mode 7 adapts the table to the watched car, adding its rear axle to y and its roof
            // and ride height to z.
            if (seven) {
                const stats_block st = c.car.stats();
                table.v[1] += st.rear_axle();
                table.v[2] += st.roof_height().get() + st.ride_height().get();
            }
            offset = row(table, built);
        }
        put(car.camera_target(), {{offset.v[0] + at.v[0], offset.v[1] + at.v[1], offset.v[2] + at.v[2]}});
        if (!seven) {
            // Carries the camera along the car's forward axis before easing, so it does not have
            // to make up the car's whole movement: speed 3200 gives 100 units.
            const kx5_vector carry = row({{0, c.motion().speed().get() / 32, 0}}, c.orientation());
            kx5_vector cam = vec(car.camera_position());
            for (int i = 0; i < 3; i++)
                cam.v[i] += carry.v[i];
            put(car.camera_position(), cam);
        }
    }
    // Keeps the camera at least as high as the car's position, unless all wheels are in the air.
    if (!seven && !ctl.all_wheels_airborne() && car.camera_position()[2] < at.v[2])
        car.camera_position()[2] = at.v[2];

    // The smoothing is the percentage of the old position that is kept, so a small value holds the
    // camera close to its target.
    int32_t g = car.camera_smoothing();
    if (mode == 4) {
        g = 5;
    } else {
        int32_t h = 1940, settle = 20;
        // The steering against the car's lock; a lock of 0 never counts as slow.
        const int32_t divisor = car_record(car).stats().lock();
        // Holds while the steering is below two fifths of the lock, as 12 / 30 is 0.4.
        if (ctl.steered() && divisor != 0 && std::abs(int32_t(c.motion().steering())) * 30 / divisor < 12) {
            h = 97;
            settle = 1;
        }
        // Moves the value quickly to its resting point. From 1 with h = 1940 it goes to 19, then
        // 19 repeats and settle makes it 20. With h = 97 it falls from 20 to 1 and stays.
        const int32_t next = (h + 3 * g) / 100;
        g = next == g ? settle : next;
    }
    car.camera_smoothing() = int16_t(g);

    const kx5_vector target = vec(car.camera_target());
    kx5_vector cam = vec(car.camera_position());
    for (int i = 0; i < 3; i++) {
        const int32_t p = int32_t((int64_t(g) * cam.v[i] + int64_t(100 - g) * target.v[i]) / 100);
        // Integer division can stall just short of the target, so an unchanged component jumps
        // there. With g = 20, position 100 and target 101, p is 100 again and the result is 101.
        cam.v[i] = p == cam.v[i] ? target.v[i] : p;
    }
    put(car.camera_position(), cam);

    if (!seven) {
        // The camera never sinks in front of the car's tail.
        const kx5_vector rel = {{cam.v[0] - at.v[0], cam.v[1] - at.v[1], cam.v[2] - at.v[2]}};
        // The transpose undoes the built rotation, giving the camera's place in the car's frame. A
        // local y of -10 is pushed back to -40 and turned to world axes again.
        kx5_vector local = row(rel, kx5_matrix_transposed(built));
        if (local.v[1] >= -40) {
            local.v[1] = -40;
            const kx5_vector back = row(local, built);
            put(car.camera_position(), {{at.v[0] + back.v[0], at.v[1] + back.v[1], at.v[2] + back.v[2]}});
        }
        // Keeps one percent of the old value and adds 99 percent of 40: 400 goes to 43, then 40.
        // Truncation would hold 39 for ever, so an unchanged value is set to 40.
        const int32_t v = car.camera_look_offset()[1], relaxed = (v + 3960) / 100;
        car.camera_look_offset()[1] = relaxed == v ? 40 : relaxed;
    }
    // The look-at offset uses the full orientation, not the softened frame that places the camera.
    const kx5_vector look_offset = row(vec(car.camera_look_offset()), c.orientation());
    const kx5_vector look = {{at.v[0] + look_offset.v[0], at.v[1] + look_offset.v[1], at.v[2] + look_offset.v[2]}};
    put(car.camera_look_at(), look);

    const kx5_vector camera = vec(car.camera_position());
    int16_t yaw, pitch;
    aim(look.v, camera.v, &yaw, &pitch);
    const int16_t pitch_target = wrapped(pitch_bias(variant, mode) - pitch), yaw_target = wrapped(yaw);
    const int32_t current_pitch = car.camera_pitch(), current_yaw = car.camera_heading();
    // The weights are the share of the new aim taken per call. Stopped, the angles take 91 to 99
    // percent; moving, pitch takes 87 and yaw 80, so yaw lags more.
    if (stopped) {
        const bool held = seven ? c.car.controls().below_floor() != 0 : ctl.below_floor() != 0;
        car.camera_pitch() = blend(pitch_target, current_pitch, held ? 91 : 99);
        car.camera_heading() = blend(yaw_target, current_yaw, 95);
    } else {
        car.camera_pitch() = blend(pitch_target, current_pitch, 87);
        car.camera_heading() = blend(yaw_target, current_yaw, 80);
    }
    car.camera_roll() = 0;
}

void car_chase_camera(uint32_t car_at, const camera_env* env)
{
    const human_car car{car_at};
    const int mode = car.view_mode();
    // Other modes, and mode 4 in a network game, leave the camera untouched, yet the view is still
    // reported below.
    if (mode == 5 || mode == 6)
        mounted(car, env, mode);
    else if (mode == 1 || mode == 2 || mode == 3 || mode == 7 || (mode == 4 && !env->network))
        chase_view(car_at, env);
    if (env->view_out) {
        // The callback gets the angles as a guest address but the position as a host pointer,
        // hence the local copy, which lives only for the call.
        const int32_t position[3] = {car.camera_position()[0], car.camera_position()[1], car.camera_position()[2]};
        env->view_out(env->user, car.camera_angles().address(), position);
    }
}
