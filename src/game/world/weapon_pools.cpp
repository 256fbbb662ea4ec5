#include "game/world/weapon_pools.h"

#include "game/cars/record_fields.h"

int missile_first_free()
{
    for (int i = 0; i < missile::COUNT; i++)
        if (g_s16(missile::at(i) + missile::LIFE) <= 0)
            return i;
    return -1;
}

int bullet_first_free()
{
    for (int i = 0; i < bullet::COUNT; i++)
        if (g_s32(bullet::at(i) + bullet::LIFE) <= 0)
            return i;
    return -1;
}

int fx_sprite_first_free()
{
    for (int i = 0; i < fx_sprite::COUNT; i++)
        if (g_s8(fx_sprite::at(i) + fx_sprite::COUNTER) < 0)
            return i;
    return -1;
}

int impact_particle_first_free()
{
    for (int i = 0; i < impact_particle::COUNT; i++)
        if (g_s32(impact_particle::at(i) + impact_particle::LIFE) <= 0)
            return i;
    return -1;
}
