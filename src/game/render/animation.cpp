// Animated switches move on by themselves after a delay, in one of four
// modes; step switches are set from outside; spheres are tested against the
// six planes of a view before the walk descends.
#include "game/render/animation.h"

#include "game/render/models.h"
#include "host/runtime/bytes.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

namespace {

// A range of exactly one tick yields its minimum.
uint16_t pick(const anim_ctx* ctx, uint16_t lo, uint16_t hi)
{
    const int32_t span = int32_t(hi) - int32_t(lo);
    if (span < 2)
        return lo;
    return uint16_t(lo + ctx->random(ctx->user) % uint32_t(span + 1));
}

// The shared start of every mode: false while the current delay lasts.
bool due(const anim_ctx* ctx, uint8_t* node)
{
    const uint16_t elapsed = uint16_t(le16(node + DA_ELAPSED) + ctx->ticks);
    put_le16(node + DA_ELAPSED, elapsed);
    return le16(node + DA_DELAY) < elapsed;
}

void trigger(const anim_ctx* ctx, uint8_t* node)
{
    const uint32_t target = le32(node + DA_TARGET);
    if (target != 0 && node[DA_STEP] == node[DA_TRIGGER_STEP])
        ctx->trigger(ctx->user, target, node[DA_ACTION]);
}

} // namespace

uint16_t en_anim_delay(const anim_ctx* ctx, uint8_t* node, int nonzero_step)
{
    const uint16_t d = nonzero_step ? pick(ctx, le16(node + DA_DELAY_MIN), le16(node + DA_DELAY_MAX))
                                    : pick(ctx, le16(node + DA_DELAY0_MIN), le16(node + DA_DELAY0_MAX));
    put_le16(node + DA_DELAY, d);
    return d;
}

void en_anim_loop(const anim_ctx* ctx, uint8_t* node)
{
    if (!due(ctx, node))
        return;
    if (node[DA_STEP] == 0)
        en_anim_delay(ctx, node, 1);
    node[DA_STEP]++;
    if (node[DA_STEP] > node[DA_LAST])
        node[DA_STEP] = node[DA_FIRST];
    trigger(ctx, node);
    if (node[DA_STEP] == 0)
        en_anim_delay(ctx, node, 0);
    put_le16(node + DA_ELAPSED, 0);
}

void en_anim_pingpong(const anim_ctx* ctx, uint8_t* node)
{
    if (!due(ctx, node))
        return;
    if (node[DA_STEP] == 0)
        en_anim_delay(ctx, node, 1);
    node[DA_STEP] = uint8_t(node[DA_STEP] + node[DA_DIR]);
    if (node[DA_STEP] == 0)
        en_anim_delay(ctx, node, 0);
    if (node[DA_STEP] == node[DA_LAST])
        node[DA_DIR] = 255;
    else if (node[DA_STEP] == node[DA_FIRST])
        node[DA_DIR] = 1;
    trigger(ctx, node);
    put_le16(node + DA_ELAPSED, 0);
}

void en_anim_random(const anim_ctx* ctx, uint8_t* node)
{
    if (!due(ctx, node))
        return;
    // The last step is never chosen; with one step or none there is only step 0
    // (one step would otherwise take a remainder by 0).
    const int32_t n = int32_t(node[DA_COUNT]) - 1;
    node[DA_STEP] = n <= 0 ? 0 : uint8_t(ctx->random(ctx->user) % uint32_t(n));
    en_anim_delay(ctx, node, node[DA_STEP] != 0);
    trigger(ctx, node);
    put_le16(node + DA_ELAPSED, 0);
}

void en_anim_weighted(const anim_ctx* ctx, uint8_t* node)
{
    if (!due(ctx, node))
        return;
    const int32_t b = int32_t(node[DA_COUNT]) - 1;
    if (b <= 1) {
        ctx->random(ctx->user);
        node[DA_STEP] = b <= 0 ? uint8_t(node[DA_COUNT] - 1) : 1;
    } else {
        const uint32_t q = ctx->random(ctx->user) % uint32_t(b * (b + 1) / 2);
        uint32_t sum = 0;
        int32_t k = 1;
        for (; k < b; k++) {
            sum += uint32_t(b - k + 1);
            if (q < sum)
                break;
        }
        node[DA_STEP] = uint8_t(k);
    }
    // Neither a new delay nor a new count: once it has passed, every update steps.
    trigger(ctx, node);
}

void en_anim_step(const anim_ctx* ctx, uint8_t* node)
{
    switch (node[DA_MODE]) {
    case 0:
        en_anim_loop(ctx, node);
        break;
    case 1:
        en_anim_pingpong(ctx, node);
        break;
    case 2:
        en_anim_random(ctx, node);
        break;
    case 3:
        en_anim_weighted(ctx, node);
        break;
    default:
        break;
    }
}

void en_anim_set_step(const anim_ctx* ctx, uint8_t* node, uint32_t step)
{
    if (!node || node[DN_KIND] != DK_STEP || step >= node[DS_COUNT])
        return;
    node[DS_STEP] = uint8_t(step);
    const uint32_t target = le32(node + DS_TARGET);
    if (target != 0 && step == node[DS_TRIGGER_STEP])
        ctx->trigger(ctx->user, target, node[DS_ACTION]);
}

int en_sphere_visible(const sphere_flags* flags, const kx5_vector* centre, int32_t radius, const kx5_vector* offset,
                      const kx5_matrix* planes_a, const kx5_matrix* planes_b, uint8_t shift)
{
    if (flags->always_visible)
        return 1;
    kx5_vector p, a, c;
    for (int i = 0; i < 3; i++)
        p.v[i] = int32_t(uint32_t(centre->v[i]) + uint32_t(offset->v[i]));
    // 32-bit arithmetic as the game's, a shift count taken modulo 32 as its processor does.
    const int32_t limit = int32_t(0u - uint32_t(radius));
    kx5_mat_vec_mul_row(planes_a, &p, &a);
    for (int i = 0; i < 3; i++)
        if (a.v[i] < limit)
            return 0;
    kx5_mat_vec_mul_row(planes_b, &p, &c);
    if (c.v[0] < limit || c.v[1] < limit)
        return 0;
    const uint32_t far = uint32_t(radius) + (uint32_t(flags->margin) << (shift & 31));
    return c.v[2] >= int32_t(0u - far);
}
