#include "game/combat/trails.h"

#include "game/render/scene_objects.h"
#include "game/round_view/hud_panels.h"
#include "host/runtime/guest_record.h"

#include <cstring>

namespace
{

void put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

int32_t get32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

constexpr uint32_t BULLET_PREVIOUS = 12, BULLET_WHITE = 52;

} // namespace

void gp_missile_trails_init(const trail_env* env)
{
    for (uint32_t i = 0; i < MISSILE_COUNT; i++)
        for (uint32_t k = 0; k < TRAIL_PACKETS; k++) {
            uint8_t* p = env->missiles + MISSILE_SIZE * i + MR_TRAIL_PACKETS + TRAIL_PACKET_SIZE * k;
            put32(p, 0x90c0104);
            put32(p + 4, 0x10000);
            put32(p + 8, 0x30002);
            put32(p + 16, 0x10842000);
            put32(p + 24, 0x2e808080);
        }
    for (uint32_t i = 0; i < MISSILE_COUNT; i++) {
        uint8_t* r = env->missiles + MISSILE_SIZE * i;
        const uint32_t guest = env->missiles_guest + MISSILE_SIZE * i;
        uint8_t* h = r + MR_TRAIL_HEADER;
        h[0] = 0;
        memset(h + 2, 0, 2);
        put32(h + 4, guest + 72);
        put32(h + 8, 0);
        put32(h + 12, guest + MR_TRAIL_PACKETS);
        put32(h + 16, TRAIL_PACKETS);
        put32(h + 20, 0x10000);
        put32(h + 24, 0x2000);
        put32(h + 28, 0);
        put32(h + 32, 0);
        put32(h + 36, 0);
        put32(h + 40, 0x7fff);
        const uint32_t object = env->new_object(env->user);
        put32(r + MR_TRAIL_OBJECT, object);
        // A spent pool gives 0: that record gets no trail.
        if (!object)
            continue;
        const scene_object o{object};
        o.model() = guest + MR_TRAIL_HEADER;
        o.draw() = 0u;
        for (size_t k = 0; k < 3; k++)
            o.position()[k] = 0;
        env->add(env->user, object);
    }
}

void gp_streaks_draw(const streak_env* env, uint32_t view, uint32_t second)
{
    uint8_t line[PRIM_RECORD_SIZE] = {};
    env->line_init(env->user, line, 1);
    env->line_mode(env->user, line, 0, 0);
    if (*env->flash_counter > 0)
        env->flash_fade(env->user, guest::ref<uint32_t>{view});
    env->drops(env->user, view, second);
    env->flames(env->user);
    env->arcs(env->user, view, second);
    for (uint32_t i = 0; i < BULLET_COUNT; i++) {
        const uint8_t* b = env->bullets + BULLET_SIZE * i;
        const int32_t life = get32(b + BULLET_LIFE);
        if (life <= 0)
            continue;
        env->corner(env->user, line, 0, get32(b), get32(b + 4), get32(b + 8));
        env->corner(env->user, line, 1, get32(b + BULLET_PREVIOUS), get32(b + BULLET_PREVIOUS + 4),
                    get32(b + BULLET_PREVIOUS + 8));
        if (b[BULLET_WHITE]) {
            env->colour(env->user, line, 0, 255, 255, 255);
            env->colour(env->user, line, 1, 255, 255, 255);
        } else {
            // The head glows white, the tail burns orange, both pulsing with the life.
            const int32_t e = life & 31;
            env->colour(env->user, line, 0, 223 + e, 223 + e, 223 + e);
            env->colour(env->user, line, 1, 163 + e, (163 + e) / 2, 0);
        }
        env->draw(env->user, view, line);
    }
}
