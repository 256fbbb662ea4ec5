/*
 * Ends a Scene by setting its done flag and storing the result that mt_scene_run returns, chosen
 * by the command's mode.
 */
#include "game/match/scene_operations.h"

#include "game/shell/scenes.h"

void scene_select(const rt_callbacks*, uint32_t command)
{
    const scene_ops::select_command c{command};
    const scene sc{c.head().target()};
    const uint8_t mode = c.mode();
    sc.done() = 1;
    sc.leave_kind() = mode;
    uint32_t result;
    switch (mode) {
    case 0: {
        const int32_t focus = sc.selection();
        const int32_t items = sc.item_count();
        // A focus outside the items, or past the list's capacity, gives 0 rather than reading
        // beyond the list.
        result = focus >= 0 && focus < items && focus < int32_t(sc.items().size())
                     ? scene_item{sc.items()[size_t(focus)]}.target().get()
                     : 0;
        break;
    }
    case 1:
        result = sc.home();
        break;
    case 2:
        result = sc.back();
        break;
    case 3:
        result = sc.idle();
        break;
    case 4:
        result = 0;
        break;
    default:
        // An unknown mode still ends the Scene but leaves the earlier result in place.
        return;
    }
    sc.result() = result;
}
