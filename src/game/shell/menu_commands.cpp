#include "game/shell/menu_commands.h"

#include "game/shell/scenes.h"

namespace {

// Posts an event only to a Scene whose fields, up to the last, lie in the
// context's memory.
void post(const ShellContext* c, uint32_t scene, uint8_t code, uint32_t value)
{
    if (sh_host(c, scene, SCENE_BYTES - 4) != nullptr)
        sh_call(c, gf::scene_post_event, scene, code, value);
}

} // namespace

void sh_cmd_set_value(const ShellContext* c, uint32_t command)
{
    sh_wr32(c, sh_rd32(c, command + CM_TARGET) + SC_SELECTION, sh_rd32(c, command + CMD_VALUE));
}

uint32_t sh_cmd_step_back(const ShellContext* c, uint32_t command)
{
    const uint32_t scene = sh_rd32(c, command + CM_TARGET);
    const int32_t n = int32_t(sh_rd32(c, scene + SC_ITEM_COUNT));
    const int32_t s = int32_t(sh_rd32(c, scene + SC_SELECTION));
    if (n == 0)
        return 0;
    // In 64 bits: a selection or count near the ends of the range does not overflow.
    const int64_t t = int64_t(s) + n - 1;
    sh_wr32(c, scene + SC_SELECTION, uint32_t(int32_t(t % n)));
    return uint32_t(int32_t(t / n));
}

void sh_cmd_post_when_ready(const ShellContext* c, uint32_t command)
{
    if (sh_call(c, gf::net_wait_ready, MENU_WAIT_POINT) == 0)
        return;
    post(c, sh_rd32(c, command + CM_TARGET), EV_DONE, command);
}

void sh_cmd_button_events(const ShellContext* c, uint32_t command)
{
    sh_call(c, gf::scene_cmd_wait_input, command);
    for (uint32_t j = 0; j < 3; j++) {
        const int8_t counter = int8_t(sh_rd8(c, command + CMD_COUNTERS + j));
        if (sh_call(c, gf::pickup_counter_take, uint32_t(int32_t(counter))) == 0)
            continue;
        sh_wr8(c, command + CMD_FIRED, uint8_t(j));
        const uint32_t scene = sh_rd32(c, command + CM_TARGET);
        const int32_t s = int32_t(sh_rd32(c, scene + SC_SELECTION));
        const uint32_t item = sh_rd32(c, scene + SC_ITEMS + 4 * uint32_t(s));
        post(c, scene, uint8_t(EV_COUNTER_0 + j), item);
    }
}
