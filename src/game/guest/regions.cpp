/*
 * Turns a guest address into a host pointer through the table's first region, and stops the
 * program when the whole access doesn't fit there.
 */
#include "game/guest/regions.h"

#include "host/runtime/bind.h"

uint8_t* gp_host(const guest_region_table* t, uint32_t a, uint32_t width)
{
    const uint32_t count = t->count < 1 ? t->count : 1;
    for (uint32_t i = 0; i < count; i++) {
        const guest_region& r = t->region[i];
        if (a >= r.base && uint64_t(a) + width <= uint64_t(r.base) + r.size && r.host)
            return r.host + (a - r.base);
    }
    rt_stop("gameplay: guest address outside the module's regions", a);
}
