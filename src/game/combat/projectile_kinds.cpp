/*
 * Launches projectiles into a shared table of missile records and turns a flying one toward its
 * target. Some launchers take a homing launch from the engine and rewrite its fields; the others
 * claim the first free record and fill it themselves. Steering then works from those fields: the
 * target and turn rate decide how far yaw and pitch move, and the kind adds wobble or the way
 * home. A life of 0 or less marks a record as free, so ending a flight and making room for a
 * launch are the same step.
 */
#include "game/combat/projectile_kinds.h"

#include "game/combat/distances.h"
#include "game/render/scene_objects.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <initializer_list>

namespace
{

constexpr int32_t KIND_WANDER = 41, KIND_GHOST = 49, KIND_RETURNING = 51;
// The first two are box distances in position units; the last is an angle, 341 of 4096 units to a
// turn, about 30 degrees.
constexpr int32_t FAR_FROM_LAUNCH = 2407, HOME_REACH = 159, LOSE_TARGET = 341;

// The goal taken within half a turn of the current angle.
int32_t near_goal(int32_t goal, int32_t current)
{
    // With a goal of 4000 and a current angle of 100 the goal becomes -96, so the turn is 196 back
    // rather than 3900 forward.
    while (goal - current > 2048)
        goal -= 4096;
    while (goal - current < -2048)
        goal += 4096;
    return goal;
}

// Brings an angle back into 0 to 4095 with one correction, so the input may lie at most one turn
// outside that range.
int32_t into_turn(int32_t a)
{
    if (a >= 4096)
        a -= 4096;
    if (a < 0)
        a += 4096;
    return a;
}

// A random wobble of up to span either way; none when the step is too small to wobble.
int32_t wobble(int32_t span)
{
    // The test also keeps the modulo from dividing by zero when a high frame rate rounds the turn
    // step down to 0.
    return span > 0 ? kx5_rand() % (2 * span) - span : 0;
}

// Moves current toward goal by at most step; true when it took the goal.
bool turn(int32_t& current, int32_t goal, int32_t step)
{
    const int32_t d = goal - current;
    // A distance equal to the step takes the goal. From 100 toward 130 in steps of 20, the first
    // call gives 120 and false, the second 130 and true.
    if (step < (d < 0 ? -d : d)) {
        current += d < 0 ? -step : step;
        return false;
    }
    current = goal;
    return true;
}

// The largest of the three axis distances between two points.
int64_t box_distance(guest::array<int32_t, 3> a, guest::array<int32_t, 3> b)
{
    int64_t d = 0;
    for (size_t k = 0; k < 3; k++)
        d = std::max(d, gp_abs64(int64_t(a[k]) - b[k]));
    return d;
}

} // namespace

// Integer division drops the remainder: a rate of 15 gives 10 units a frame at 30 fps and 5 at 60,
// while a rate of 7 at 60 fps gives 2.
int32_t gp_proj_turn_step(int32_t rate, int32_t fps) { return rate * 20 / (fps == 0 ? 1 : fps); }

// Works on local copies of the three angles and writes them back at the end together with the
// matrix built from them. The target is a guest address of a position, read afresh on each call,
// so a moving target is followed.
void gp_proj_steer(const proj_steer_env* env, uint32_t rec)
{
    const missile_record r{rec};
    const projectile_model_table models{env->models};
    const scene_object object{r.object()};
    const auto position = object.position();
    const int32_t kind = uint8_t(r.kind());
    const int32_t a = gp_proj_turn_step(r.turn_rate(), kx5_frame_fps());
    int32_t pitch = object.angles()[0], roll = object.angles()[1], yaw = object.angles()[2];
    int32_t yaw_goal = yaw;
    // Without a target the yaw counts as on course, so a returning projectile rolls level.
    bool took_yaw = true;
    int32_t yaw_turn = 0;
    if (const uint32_t target_at = r.target()) {
        const guest::array<int32_t, 3> target{target_at};
        const int32_t dx = target[0] - position[0], dz = target[1] - position[1], dh = target[2] - position[2];
        const int32_t ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
        const int32_t o = (kx5_atan2(dx, dz) + 4096) % 4096;
        // The flat distance is estimated as the longer side plus half the shorter: sides of 400
        // and 300 give 550, where the true length is 500.
        const int32_t p = kx5_atan2(dh, std::max(ax, az) + std::min(ax, az) / 2);
        // Pitch runs opposite to the angle of the climb: 100 becomes 3996 and -100 becomes 100.
        int32_t b = ((4096 - p) % 4096 + 4096) % 4096;
        if (b >= 1025 && b <= 3071)
            b = 5120 - b;
        yaw_goal = near_goal(o, yaw);
        const int32_t d = yaw_goal - yaw;
        // A wandering projectile gives up a target that needs too sharp a turn. The position has
        // already been read, so this frame still turns toward it and the loss shows from the next
        // one.
        if (kind == KIND_WANDER && (d < 0 ? -d : d) > LOSE_TARGET)
            r.target() = 0;
        const int32_t before = yaw;
        took_yaw = turn(yaw, yaw_goal, a);
        yaw_turn = yaw - before;
        if (kind == KIND_WANDER) {
            yaw += wobble(2 * a);
            // Far from its launch point it loses 1 power a frame, down to 2, and its model
            // switches at random between two. This happens only in frames that began with a
            // target.
            if (box_distance(position, r.launch()) > FAR_FROM_LAUNCH) {
                r.power() = int16_t(std::max(r.power() - 1, 2));
                object.model() = (kx5_rand() & 1) ? models.kind_15() : models.freeze();
            }
        } else if (kind == KIND_GHOST) {
            yaw += wobble(2 * a);
        }
        yaw = into_turn(yaw);
        turn(pitch, near_goal(b, pitch), a);
        if (kind == KIND_WANDER || kind == KIND_GHOST)
            pitch += wobble(a);
        pitch = into_turn(pitch);
    }
    if (kind == KIND_RETURNING) {
        const auto owner = scene_object(r.return_object()).position();
        // Past this distance the target becomes the owner's own position. The comparison of x
        // values applies the new speed, turn rate and fourfold power when the target changes;
        // later frames find the owner already targeted and do not multiply again.
        if (box_distance(position, r.launch()) > FAR_FROM_LAUNCH) {
            const uint32_t target = r.target();
            if (target && guest::array<int32_t, 3>(target)[0] != owner[0]) {
                r.speed() = 50;
                r.turn_rate() = 30;
                r.power() = int16_t(r.power() * 4);
            }
            r.target() = owner.address();
        }
        if (const uint32_t target_at = r.target()) {
            const guest::array<int32_t, 3> target{target_at};
            if (target[0] == owner[0] && target[1] == owner[1]) {
                // Back within reach of the owner the flight ends: the negative life frees the
                // record and the object is hidden.
                if (box_distance(position, owner) <= HOME_REACH) {
                    r.life() = -1;
                    object.draw() = 0u;
                }
                // A further turn toward the goal on the way home, on top of the one limited by the
                // turn rate.
                yaw = kx5_angle_step(yaw, yaw_goal, 9);
            }
        }
        // Banks toward a quarter turn, to the side given by the sign of the yaw change, and levels
        // out once the yaw has taken its goal.
        if (took_yaw)
            roll = kx5_angle_step(roll, 0, 5);
        else
            roll = kx5_angle_step(roll, yaw_turn < 0 ? 1024 : -1024, 13);
    }
    object.angles()[0] = int16_t(pitch);
    object.angles()[1] = int16_t(roll);
    object.angles()[2] = int16_t(yaw);
    // Built from the same 16-bit values just stored, so the object's angles and its rotation
    // agree.
    const kx5_angles angles{{int16_t(pitch), int16_t(roll), int16_t(yaw)}};
    kx5_matrix matrix;
    kx5_build_matrix(&angles, &matrix);
    for (size_t k = 0; k < 9; k++)
        object.rotation()[k] = matrix.m[k];
}

namespace
{

missile_record record_at(const proj_launch_env* e, int32_t index)
{
    return guest::element<missile_record>(e->missiles, index);
}

// Finds the lowest free index. The caller must give the record a life above 0, or the next launch
// would claim it again.
int32_t free_slot(const proj_launch_env* e)
{
    for (int32_t i = 0; i < int32_t(MISSILE_RECORDS); i++)
        if (record_at(e, i).life() <= 0)
            return i;
    return -1;
}

void set_model(missile_record r, uint32_t model) { scene_object(r.object()).model() = model; }

// For launchers that fill their own record; the homing launchers do not call it.
void start_trail(const proj_launch_env* e, int32_t index, missile_record r)
{
    const proj_engine* g = e->engine;
    g->trail_start(g->user, index);
    g->trail_uvs(g->user, r.address());
    g->trail_step(g->user, r.address());
}

// A homing launch turned into another kind: the shared first step of three launchers.
int32_t homing(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles, uint32_t position,
               int16_t extra)
{
    const proj_engine* g = e->engine;
    return g->fire_homing(g->user, owner, target, angles, position, extra);
}

// Multiplies the life left by the homing launch, so it must run after it. The product is cut to 16
// bits, which holds for lives up to 8191.
void quadruple_life(missile_record r) { r.life() = int16_t(r.life() * 4); }

// The word at +6 with the turn rate and the byte after it, as the game stores them at once.
void speed_and_turn(missile_record r, int16_t speed, uint8_t turn_rate)
{
    r.speed() = speed;
    r.turn_rate() = turn_rate;
    r.zero_byte() = 0;
}

// Shared by the two kind 15 launchers. The second form has a fixed speed of 75 and turn rate of
// 50; the first flies at 30 and turns at 15 for owners below 50, at 7 for the rest.
int32_t fire_0f(const proj_launch_env* e, int32_t owner, uint32_t target, uint32_t angles, uint32_t position,
                int16_t extra, bool second)
{
    const int32_t index = free_slot(e);
    if (index < 0)
        return -1;
    const missile_record r = record_at(e, index);
    const projectile_model_table models{e->models};
    r.slot() = uint8_t(index);
    r.kind() = 15;
    e->engine->object_init(e->engine->user, r.address(), angles, position);
    r.life() = 150;
    if (second) {
        speed_and_turn(r, 75, 50);
    } else {
        r.speed() = 30;
        r.turn_rate() = owner < 50 ? 15 : 7;
        r.zero_byte() = 0;
    }
    r.descent() = 100;
    r.target() = target;
    r.power() = extra;
    r.owner() = int16_t(owner);
    set_model(r, models.kind_15());
    start_trail(e, index, r);
    const scene_object object{r.object()};
    // The visible byte and the three after it.
    object.draw() = object.model() != 0 ? 1u : 0u;
    return index;
}

} // namespace

// Keeps the homing launch as the engine set it, apart from the turn rate and the kind.
int32_t gp_proj_fire_type0a(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra)
{
    const int32_t index = homing(e, owner, target, angles, position, extra);
    if (index < 0)
        return -1;
    const missile_record r = record_at(e, index);
    // The turn rate as a word: the byte after it cleared.
    r.turn_rate() = 10;
    r.zero_byte() = 0;
    r.kind() = 10;
    return index;
}

int32_t gp_proj_fire_type33(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra, uint32_t owner_object)
{
    const int32_t index = homing(e, owner, target, angles, position, extra);
    if (index < 0)
        return -1;
    const missile_record r = record_at(e, index);
    const projectile_model_table models{e->models};
    // A model address of 0 leaves the model from the homing launch in place.
    if (models.kind_51() != 0)
        set_model(r, models.kind_51());
    speed_and_turn(r, 75, 5);
    r.kind() = 51;
    r.trail_segments() = 3;
    // Steering reads this object's position on each frame of kind 51, target or not, so it must be
    // set before the first steer.
    r.return_object() = owner_object;
    quadruple_life(r);
    return index;
}

// Kind 61 has no case of its own in the steering: it turns toward its target without wobble or
// return.
int32_t gp_proj_fire_type3d(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra)
{
    const int32_t index = homing(e, owner, target, angles, position, extra);
    if (index < 0)
        return -1;
    const missile_record r = record_at(e, index);
    speed_and_turn(r, 37, 15);
    r.kind() = 61;
    quadruple_life(r);
    set_model(r, projectile_model_table(e->models).boss());
    return index;
}

int32_t gp_proj_spawn_type0c(const proj_launch_env* e, int16_t owner, uint32_t angles, uint32_t position,
                             int16_t extra)
{
    const int32_t index = free_slot(e);
    if (index < 0)
        return -1;
    const missile_record r = record_at(e, index);
    r.slot() = uint8_t(index);
    set_model(r, projectile_model_table(e->models).homing());
    // The record holds kind 10 while the engine places the object and starts the trail, and
    // becomes kind 12 only at the end.
    r.kind() = 10;
    e->engine->object_init(e->engine->user, r.address(), angles, position);
    r.owner() = owner;
    // The life and the word after it, as one.
    r.life() = 50;
    r.speed() = 150;
    // With no target, steering has nothing to turn toward and leaves yaw and pitch as launched.
    r.target() = 0;
    r.power() = extra;
    start_trail(e, index, r);
    r.kind() = 12;
    return index;
}

int32_t gp_proj_fire_type0f(const proj_launch_env* e, int32_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra)
{
    return fire_0f(e, owner, target, angles, position, extra, false);
}

int32_t gp_proj_fire_type0f_b(const proj_launch_env* e, int32_t owner, uint32_t target, uint32_t angles,
                              uint32_t position, int16_t extra)
{
    return fire_0f(e, owner, target, angles, position, extra, true);
}
