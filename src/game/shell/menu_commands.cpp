#include "game/shell/menu_commands.h"

#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"

namespace {

// Posts an event only to a Scene whose fields, up to the last, lie in guest memory.
void post(const ShellContext* c, uint32_t scene, uint8_t code, uint32_t value)
{
    if (uint64_t(scene) + (SCENE_BYTES - 4) <= GUEST_SIZE)
        sh_call(c, gf::scene_post_event, scene, code, value);
}

} // namespace

void sh_cmd_set_value(const ShellContext*, uint32_t command)
{
    const set_selection_command cm{command};
    scene{cm.scene_at()}.selection() = int32_t(cm.value().get());
}

uint32_t sh_cmd_step_back(const ShellContext*, uint32_t command)
{
    const scene sc{scene_command{command}.head().target()};
    const int32_t n = sc.item_count();
    const int32_t s = sc.selection();
    if (n == 0)
        return 0;
    // In 64 bits: a selection or count near the ends of the range does not overflow.
    const int64_t t = int64_t(s) + n - 1;
    sc.selection() = int32_t(t % n);
    return uint32_t(int32_t(t / n));
}

void sh_cmd_post_when_ready(const ShellContext* c, uint32_t command)
{
    if (sh_call(c, gf::net_wait_ready, MENU_WAIT_POINT) == 0)
        return;
    post(c, scene_command{command}.head().target(), EV_DONE, command);
}

void sh_cmd_button_events(const ShellContext* c, uint32_t command)
{
    const button_events cm{command};
    sh_call(c, gf::scene_cmd_wait_input, command);
    for (uint32_t j = 0; j < 3; j++) {
        const int8_t counter = cm.counters()[j];
        if (sh_call(c, gf::pickup_counter_take, uint32_t(int32_t(counter))) == 0)
            continue;
        cm.fired() = uint8_t(j);
        const scene sc{cm.scene_at()};
        const int32_t s = sc.selection();
        const uint32_t item = sc.items()[uint32_t(s)];
        post(c, sc.address(), uint8_t(EV_COUNTER_0 + j), item);
    }
}
