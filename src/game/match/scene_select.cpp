#include "game/match/scene_operations.h"

#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"

void scene_select(const rt_callbacks*, uint32_t command)
{
    const scene_ops::select_command c{command};
    const uint32_t scene = c.head().target();
    const uint8_t mode = c.mode();
    g_wr32(scene + SC_DONE, 1);
    g_wr8(scene + SC_LEAVE_KIND, mode);
    uint32_t result;
    switch (mode) {
    case 0: {
        const int32_t focus = int32_t(g_rd32(scene + SC_SELECTION));
        const int32_t items = int32_t(g_rd32(scene + SC_ITEM_COUNT));
        result = focus >= 0 && focus < items && focus < SC_ITEM_MAX
                     ? g_rd32(g_rd32(scene + SC_ITEMS + 4 * uint32_t(focus)) + IT_TARGET)
                     : 0;
        break;
    }
    case 1:
        result = g_rd32(scene + SC_HOME);
        break;
    case 2:
        result = g_rd32(scene + SC_BACK);
        break;
    case 3:
        result = g_rd32(scene + SC_IDLE);
        break;
    case 4:
        result = 0;
        break;
    default:
        return;
    }
    g_wr32(scene + SC_RESULT, result);
}
