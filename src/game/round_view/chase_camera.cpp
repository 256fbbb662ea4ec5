#include "game/round_view/chase_camera.h"

#include "game/platform/sound_listener.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>
#include <cstring>

namespace
{

int32_t rd32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

int16_t rd16(const uint8_t* p)
{
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}

void wr32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }
void wr16(uint8_t* p, int32_t v)
{
    const int16_t w = int16_t(v);
    memcpy(p, &w, 2);
}

kx5_vector vec(const uint8_t* p) { return {{rd32(p), rd32(p + 4), rd32(p + 8)}}; }
void put(uint8_t* p, const kx5_vector& v)
{
    for (int i = 0; i < 3; i++)
        wr32(p + 4 * i, v.v[i]);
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
    if (target > 1023 && current < -1023)
        current += 4095;
    else if (target < -1023 && current > 1023)
        current -= 4095;
    return wrapped((target * weight + current * (100 - weight)) / 100);
}

// Where the car's fields lie: the human car's own, or the watched computer car's in mode 7.
struct car_fields {
    const uint8_t* record;
    uint32_t motion; // first word of the motion block
    kx5_vector position() const { return vec(record + motion + 32); }
    int16_t motion44() const { return rd16(record + motion + 44); }
    int16_t heading() const { return rd16(record + motion + 52); }
    kx5_matrix orientation() const
    {
        kx5_matrix m;
        memcpy(m.m, record + motion + 80, sizeof m.m);
        return m;
    }
};

constexpr uint32_t HUMAN_MOTION = 1732, AI_MOTION = 1800, HUMAN_TYPE = 144, HUMAN_SPEED = HUMAN_MOTION + 10;
constexpr uint32_t AI_STATE = 135, AI_STATS_A = 1326, AI_STATS_B = 1330, AI_STATS_C = 1340;

int32_t pitch_bias(int32_t variant, int mode)
{
    if (variant == 1)
        return -193;
    if (variant != 0)
        return -102;
    return mode == 2 || mode == 7 ? -159 : mode == 3 ? -204 : -227;
}

void mounted(uint8_t* car, const camera_env* env, int mode)
{
    const uint8_t* source = mode == 5 ? env->watched : car;
    // With no computer car watched the camera stays where it is.
    if (!source)
        return;
    if (env->view_set)
        env->view_set(env->user, env->mount_offset, env->mount_angles);
    const car_fields own{car, HUMAN_MOTION};
    const car_fields from{source, mode == 5 ? AI_MOTION : HUMAN_MOTION};
    const kx5_vector offset = row(vec(env->mount_offset), own.orientation());
    const kx5_vector at = from.position();
    const kx5_vector look = {{at.v[0] + offset.v[0], at.v[1] + offset.v[1], at.v[2] + offset.v[2]}};
    put(car + CAM_LOOK_AT, look);
    const kx5_vector camera = vec(car + CAM_POSITION);
    int16_t yaw, pitch;
    aim(look.v, camera.v, &yaw, &pitch);
    const int16_t pitch_target = wrapped(-pitch), yaw_target = wrapped(yaw);
    wr16(car + CAM_ROLL, 0);
    const int32_t current_yaw = rd16(car + CAM_YAW), current_pitch = rd16(car + CAM_PITCH);
    if (uint32_t(std::abs(current_yaw - yaw_target)) + 512 > 1024) {
        wr16(car + CAM_PITCH, pitch_target);
        wr16(car + CAM_YAW, yaw_target);
    } else {
        wr16(car + CAM_PITCH, blend(pitch_target, current_pitch, 91));
        wr16(car + CAM_YAW, blend(yaw_target, current_yaw, 91));
    }
}

} // namespace

void aim(const int32_t* look_at, const int32_t* camera, int16_t* yaw, int16_t* pitch)
{
    const int32_t dx = look_at[0] - camera[0], dy = look_at[1] - camera[1], dz = look_at[2] - camera[2];
    *yaw = int16_t(kx5_atan2(dx, dy ? dy : 1));
    const int32_t flat = int32_t(pf_isqrt(uint32_t(dx) * uint32_t(dx) + uint32_t(dy) * uint32_t(dy)));
    *pitch = int16_t(kx5_atan2(dz, flat ? flat : 1));
}

void car_camera_init(uint8_t* car)
{
    const int32_t type = rd16(car + HUMAN_TYPE);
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
        wr32(car + CAM_OFFSET_2 + 4 * i, offsets[i]);
}

void chase_view(uint8_t* car, const camera_env* env)
{
    const int mode = car[CAM_MODE];
    const bool seven = mode == 7;
    // Mode 7 follows the watched computer car: with none the camera stays where it is.
    if (seven && !env->watched)
        return;
    if (env->view_set)
        env->view_set(env->user, env->mount_offset, env->mount_angles);
    const car_fields c = seven ? car_fields{env->watched, AI_MOTION} : car_fields{car, HUMAN_MOTION};
    const int32_t variant = env->variant;

    bool stopped;
    if (seven) {
        stopped = env->watched[AI_STATE] != 0;
    } else {
        stopped = car[CAM_STOP_B] || car[CAM_STOP_A] || car[CAM_STOP_C];
        if (stopped) {
            wr16(car + CAM_SMOOTHING, 1);
            wr16(env->follow_counter, 0);
        }
    }
    if (!stopped)
        wr16(env->follow_counter, rd16(env->follow_counter) + 1);
    memcpy(env->previous, car + CAM_POSITION, 12);

    const kx5_angles angles = {{int16_t(c.motion44() / 3), 0, c.heading()}};
    kx5_matrix built;
    kx5_build_matrix(&angles, &built);
    const kx5_vector at = c.position();
    if (!stopped) {
        kx5_vector offset;
        if (variant == 1) {
            offset = row(vec(car + CAM_VARIANT_1), built);
        } else if (variant == 2) {
            offset = row(vec(car + CAM_VARIANT_2), built);
        } else if (variant != 0) {
            offset = vec(car + CAM_TARGET);
        } else {
            kx5_vector table = vec(car + (mode == 2 || seven ? CAM_OFFSET_2 : mode == 3 ? CAM_OFFSET_3 : CAM_OFFSET_1));
            if (seven) {
                table.v[1] += rd16(env->watched + AI_STATS_C);
                table.v[2] += rd16(env->watched + AI_STATS_B) + rd16(env->watched + AI_STATS_A);
            }
            offset = row(table, built);
        }
        put(car + CAM_TARGET, {{offset.v[0] + at.v[0], offset.v[1] + at.v[1], offset.v[2] + at.v[2]}});
        if (!seven) {
            const kx5_vector carry = row({{0, rd16(car + HUMAN_SPEED) / 32, 0}}, c.orientation());
            kx5_vector cam = vec(car + CAM_POSITION);
            for (int i = 0; i < 3; i++)
                cam.v[i] += carry.v[i];
            put(car + CAM_POSITION, cam);
        }
    }
    if (!seven && !car[CAM_FLOOR_OFF] && rd32(car + CAM_POSITION + 8) < at.v[2])
        wr32(car + CAM_POSITION + 8, at.v[2]);

    int32_t g = rd16(car + CAM_SMOOTHING);
    if (mode == 4) {
        g = 5;
    } else {
        int32_t h = 1940, settle = 20;
        const int32_t divisor = rd16(car + CAM_SPEED_DIVISOR);
        // A speed divisor of 0 never counts as slow.
        if (car[CAM_SLOW_FOLLOW] && divisor != 0 && std::abs(rd16(c.record + c.motion)) * 30 / divisor < 12) {
            h = 97;
            settle = 1;
        }
        const int32_t next = (h + 3 * g) / 100;
        g = next == g ? settle : next;
    }
    wr16(car + CAM_SMOOTHING, g);

    const kx5_vector target = vec(car + CAM_TARGET);
    kx5_vector cam = vec(car + CAM_POSITION);
    for (int i = 0; i < 3; i++) {
        const int32_t p = int32_t((int64_t(g) * cam.v[i] + int64_t(100 - g) * target.v[i]) / 100);
        cam.v[i] = p == cam.v[i] ? target.v[i] : p;
    }
    put(car + CAM_POSITION, cam);

    if (!seven) {
        // The camera never sinks in front of the car's tail.
        const kx5_vector rel = {{cam.v[0] - at.v[0], cam.v[1] - at.v[1], cam.v[2] - at.v[2]}};
        kx5_vector local = row(rel, kx5_matrix_transposed(built));
        if (local.v[1] >= -40) {
            local.v[1] = -40;
            const kx5_vector back = row(local, built);
            put(car + CAM_POSITION, {{at.v[0] + back.v[0], at.v[1] + back.v[1], at.v[2] + back.v[2]}});
        }
        const int32_t v = rd32(car + CAM_LOOK_OFFSET + 4), relaxed = (v + 3960) / 100;
        wr32(car + CAM_LOOK_OFFSET + 4, relaxed == v ? 40 : relaxed);
    }
    const kx5_vector look_offset = row(vec(car + CAM_LOOK_OFFSET), c.orientation());
    const kx5_vector look = {{at.v[0] + look_offset.v[0], at.v[1] + look_offset.v[1], at.v[2] + look_offset.v[2]}};
    put(car + CAM_LOOK_AT, look);

    const kx5_vector camera = vec(car + CAM_POSITION);
    int16_t yaw, pitch;
    aim(look.v, camera.v, &yaw, &pitch);
    const int16_t pitch_target = wrapped(pitch_bias(variant, mode) - pitch), yaw_target = wrapped(yaw);
    const int32_t current_pitch = rd16(car + CAM_PITCH), current_yaw = rd16(car + CAM_YAW);
    if (stopped) {
        const bool held = seven ? env->watched[AI_STATE] != 0 : car[CAM_STOP_B] != 0;
        wr16(car + CAM_PITCH, blend(pitch_target, current_pitch, held ? 91 : 99));
        wr16(car + CAM_YAW, blend(yaw_target, current_yaw, 95));
    } else {
        wr16(car + CAM_PITCH, blend(pitch_target, current_pitch, 87));
        wr16(car + CAM_YAW, blend(yaw_target, current_yaw, 80));
    }
    wr16(car + CAM_ROLL, 0);
}

void car_chase_camera(uint8_t* car, const camera_env* env)
{
    const int mode = car[CAM_MODE];
    if (mode == 5 || mode == 6)
        mounted(car, env, mode);
    else if (mode == 1 || mode == 2 || mode == 3 || mode == 7 || (mode == 4 && !env->network))
        chase_view(car, env);
    if (env->view_out) {
        const int32_t position[3] = {rd32(car + CAM_POSITION), rd32(car + CAM_POSITION + 4),
                                     rd32(car + CAM_POSITION + 8)};
        env->view_out(env->user, reinterpret_cast<const int16_t*>(car + CAM_PITCH), position);
    }
}
