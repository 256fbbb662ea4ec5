#include "game/shell/scenes.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <string>

namespace {

int32_t count_at(uint32_t at)
{
    return int32_t(g_rd32(at));
}

// A count outside 0 .. max - 1, full or spoilt, is no place to write.
int32_t append(uint32_t scene, uint32_t count_field, int32_t max, uint32_t list, uint32_t entry_bytes,
               uint32_t word_at, uint32_t word)
{
    const int32_t n = count_at(scene + count_field);
    if (n < 0 || n >= max)
        return -1;
    g_wr32(scene + list + uint32_t(n) * entry_bytes + word_at, word);
    g_wr32(scene + count_field, uint32_t(n + 1));
    return n;
}

void activate(uint32_t scene, uint32_t command)
{
    const int32_t n = count_at(scene + SC_ACTIVE_COUNT);
    if (n < 0 || n >= SC_ACTIVE_MAX)
        return;
    g_wr32(scene + SC_ACTIVE + 4 * uint32_t(n), command);
    g_wr32(scene + SC_ACTIVE_COUNT, uint32_t(n + 1));
}

void deactivate(uint32_t scene, uint32_t command)
{
    const int32_t n = std::clamp(count_at(scene + SC_ACTIVE_COUNT), 0, SC_ACTIVE_MAX);
    for (int32_t k = 0; k < n; k++)
        if (g_rd32(scene + SC_ACTIVE + 4 * uint32_t(k)) == command) {
            for (int32_t j = k; j + 1 < n; j++)
                g_wr32(scene + SC_ACTIVE + 4 * uint32_t(j), g_rd32(scene + SC_ACTIVE + 4 * uint32_t(j + 1)));
            g_wr32(scene + SC_ACTIVE_COUNT, uint32_t(n - 1));
            return;
        }
}

} // namespace

uint32_t scene_image_init(uint32_t record, uint32_t path, uint32_t value)
{
    const std::string p = g_str(path, IMG_PATH_MAX - 1);
    g_strput(record, p.c_str(), IMG_PATH_MAX);
    g_wr8(record + IMG_LOADED, 0);
    g_wr32(record + IMG_VALUE, value);
    return record;
}

int32_t scene_add_aux(uint32_t scene, uint32_t value)
{
    return append(scene, SC_AUX_COUNT, SC_AUX_MAX, SC_AUX, 4, 0, value);
}

int32_t scene_add_decor(uint32_t scene, uint32_t decor)
{
    return append(scene, SC_DECOR_COUNT, SC_DECOR_MAX, SC_DECOR, 4, 0, decor);
}

int32_t scene_add_item(uint32_t scene, uint32_t item)
{
    return append(scene, SC_ITEM_COUNT, SC_ITEM_MAX, SC_ITEMS, 4, 0, item);
}

// The padding bytes of an action or an event are left as they were.
int32_t scene_add_action(uint32_t scene, uint8_t code, uint32_t item, uint8_t kind, uint32_t command)
{
    const int32_t n = append(scene, SC_ACTION_COUNT, SC_ACTION_MAX, SC_ACTIONS, SA_BYTES, SA_ITEM, item);
    if (n < 0)
        return n;
    const uint32_t at = scene + SC_ACTIONS + uint32_t(n) * SA_BYTES;
    g_wr8(at, code);
    g_wr8(at + SA_KIND, kind);
    g_wr32(at + SA_COMMAND, command);
    return n;
}

int32_t scene_post_event(uint32_t scene, uint8_t code, uint32_t value)
{
    const int32_t n = append(scene, SC_EVENT_COUNT, SC_EVENT_MAX, SC_EVENTS, SE_BYTES, SE_VALUE, value);
    if (n >= 0)
        g_wr8(scene + SC_EVENTS + uint32_t(n) * SE_BYTES, code);
    return n;
}

void scene_request_redraw(uint32_t scene, uint32_t rect)
{
    g_wr32(scene + SC_REDRAW, 1);
    const uint32_t whole[4] = {0, 0, 640, 480};
    for (uint32_t k = 0; k < 4; k++)
        g_wr32(scene + SC_REDRAW_RECT + 4 * k, rect ? g_rd32(rect + 4 * k) : whole[k]);
}

uint32_t scene_choice_get(uint32_t choice)
{
    if (choice == 0 || g_rd8(choice) != CHOICE_KIND)
        return 0xff;
    return g_rd8(choice + CHOICE_CURRENT);
}

void scene_choice_set(uint32_t choice, uint8_t value)
{
    if (choice != 0 && g_rd8(choice) == CHOICE_KIND)
        g_wr8(choice + CHOICE_CURRENT, value);
}

// Both counts are read again after every step: a command run here may post
// events, which dispatch in this same call, or add actions.
uint32_t scene_dispatch_events(uint32_t scene, scene_run_fn run, void* user)
{
    for (int32_t e = 0; e < std::min(count_at(scene + SC_EVENT_COUNT), SC_EVENT_MAX); e++) {
        const uint32_t event = scene + SC_EVENTS + uint32_t(e) * SE_BYTES;
        const uint8_t code = g_rd8(event);
        const uint32_t value = g_rd32(event + SE_VALUE);
        for (int32_t a = 0; a < std::min(count_at(scene + SC_ACTION_COUNT), SC_ACTION_MAX); a++) {
            const uint32_t action = scene + SC_ACTIONS + uint32_t(a) * SA_BYTES;
            const uint32_t item = g_rd32(action + SA_ITEM);
            if (g_rd8(action) != code || (item != 0 && item != value))
                continue;
            const uint32_t command = g_rd32(action + SA_COMMAND);
            switch (g_rd8(action + SA_KIND)) {
            case SA_ADD:
                activate(scene, command);
                break;
            case SA_REMOVE:
                deactivate(scene, command);
                break;
            case SA_RUN:
                if (run)
                    run(user, command);
                break;
            default:
                break;
            }
        }
    }
    g_wr32(scene + SC_EVENT_COUNT, 0);
    return 0;
}

void scene_run_once(void*, uint32_t command)
{
    const uint32_t run = g_rd32(g_rd32(command + CM_CLASS));
    rt_call(run, &command, 1);
}
