/*
 * Answers reads of pickup counters: while the setting is on, a zero on an arena counter becomes 1,
 * and on the host counter only under qola_host_build's flag.
 */
#include "game/shell/hidden_arenas.h"

#include "game/shell/hooks.h"
#include "host/runtime/settings.h"

namespace {

int in_host_build = 0;

} // namespace

void qol_arenas_reset()
{
    in_host_build = 0;
}

void qola_host_build(int flag)
{
    in_host_build = flag;
}

uint32_t qola_counter(uint32_t index, uint32_t value)
{
    if (value != 0 || !qol_hidden_arenas())
        return value;
    for (uint32_t c : QA_ARENA_COUNTERS)
        if (index == c)
            return 1;
    if (index == QA_HOST_COUNTER)
        return in_host_build ? 1 : 0;
    return value;
}
