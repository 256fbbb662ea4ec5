/*
 * Finds the lowest free index in each fixed pool by a scan from record 0. Nothing is claimed: the
 * same index comes back until the caller fills the record.
 */
#include "game/cars/weapon_pools.h"

int missile_first_free()
{
    for (int i = 0; i < missile_record::count; i++)
        if (missile_record::at(i).life() <= 0)
            return i;
    return -1;
}

int bullet_first_free()
{
    for (int i = 0; i < bullet_record::count; i++)
        if (bullet_record::at(i).life() <= 0)
            return i;
    return -1;
}

int fx_sprite_first_free()
{
    // Zero still counts as busy here, unlike in the life tests of the other pools.
    for (int i = 0; i < fx_sprite_record::count; i++)
        if (fx_sprite_record::at(i).tick_counter() < 0)
            return i;
    return -1;
}

int impact_particle_first_free()
{
    for (int i = 0; i < impact_particle_record::count; i++)
        if (impact_particle_record::at(i).life() <= 0)
            return i;
    return -1;
}
