/*
 * Fills the fixed-size lists of a Scene record in guest memory and turns its queued events into
 * commands. A screen appends items, decor and actions, and later posts events that wait in the
 * queue. scene_dispatch_events then matches each event against the action table, and a matching
 * row adds its command to the active list, removes it or hands it to the caller's callback. The
 * lists keep their counts inside the Scene, so the counts are checked or capped before they are
 * used as indexes.
 */
#include "game/shell/scenes.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <string>

namespace {

// A count outside 0 .. max - 1, full or spoilt, is no place to write.
int32_t append(const guest::ref<int32_t>& count, int32_t max, auto entry, uint32_t word)
{
    // The entry callback maps an index to the guest word to fill, so this one routine serves plain
    // word lists as well as rows of which only one word is written here.
    const int32_t n = count;
    if (n < 0 || n >= max)
        return -1;
    entry(n) = word;
    count = n + 1;
    return n;
}

// A full list drops the command. A command already listed takes a second slot, and deactivate
// frees just the first match.
void activate(scene sc, uint32_t command)
{
    const int32_t n = sc.active_count();
    if (n < 0 || n >= SC_ACTIVE_MAX)
        return;
    sc.active()[uint32_t(n)] = command;
    sc.active_count() = n + 1;
}

void deactivate(scene sc, uint32_t command)
{
    // Clamping keeps the search inside the ten slots even when the stored count is out of range.
    const int32_t n = std::clamp(sc.active_count().get(), 0, SC_ACTIVE_MAX);
    for (int32_t k = 0; k < n; k++)
        if (sc.active()[uint32_t(k)] == command) {
            // The later entries move down one slot, which keeps their order: removing A from A, B,
            // C leaves B, C and a count of 2.
            for (int32_t j = k; j + 1 < n; j++)
                sc.active()[uint32_t(j)] = sc.active()[uint32_t(j + 1)];
            sc.active_count() = n - 1;
            return;
        }
}

} // namespace

uint32_t scene_image_init(uint32_t record, uint32_t path, uint32_t value)
{
    const image_record image{record};
    const std::string p = g_str(path, IMG_PATH_MAX - 1);
    g_strput(image.path().address(), p.c_str(), IMG_PATH_MAX);
    image.loaded() = 0;
    image.value() = value;
    return record;
}

int32_t scene_add_aux(uint32_t at, uint32_t value)
{
    const scene sc{at};
    return append(sc.aux_count(), SC_AUX_MAX, [sc](int32_t n) { return sc.aux()[uint32_t(n)]; }, value);
}

int32_t scene_add_decor(uint32_t at, uint32_t decor)
{
    const scene sc{at};
    return append(sc.decor_count(), SC_DECOR_MAX, [sc](int32_t n) { return sc.decor()[uint32_t(n)]; }, decor);
}

int32_t scene_add_item(uint32_t at, uint32_t item)
{
    const scene sc{at};
    return append(sc.item_count(), SC_ITEM_MAX, [sc](int32_t n) { return sc.items()[uint32_t(n)]; }, item);
}

// The padding bytes of an action or an event are left as they were.
int32_t scene_add_action(uint32_t at, uint8_t code, uint32_t item, uint8_t kind, uint32_t command)
{
    const scene sc{at};
    // append claims the row and stores its item word; the other fields are written only once a row
    // is known to exist.
    const int32_t n =
        append(sc.action_count(), SC_ACTION_MAX, [sc](int32_t k) { return sc.action(k).item(); }, item);
    if (n < 0)
        return n;
    const scene_action action = sc.action(n);
    action.event() = code;
    action.kind() = kind;
    action.command() = command;
    return n;
}

int32_t scene_post_event(uint32_t at, uint8_t code, uint32_t value)
{
    const scene sc{at};
    const int32_t n =
        append(sc.event_count(), SC_EVENT_MAX, [sc](int32_t k) { return sc.event(k).value(); }, value);
    if (n >= 0)
        sc.event(n).code() = code;
    return n;
}

void scene_request_redraw(uint32_t at, uint32_t rect)
{
    const scene sc{at};
    sc.redraw() = 1;
    const int32_t whole[4] = {0, 0, 640, 480};
    const guest::array<int32_t, 4> given{rect};
    // For rect 0 the given array is never read, so binding it to address 0 does no access.
    for (uint32_t k = 0; k < 4; k++)
        sc.redraw_rect()[k] = rect ? given[k].get() : whole[k];
}

uint32_t scene_choice_get(uint32_t at)
{
    const choice_object choice{at};
    if (!choice || choice.kind() != CHOICE_KIND)
        return 0xff;
    return choice.current();
}

void scene_choice_set(uint32_t at, uint8_t value)
{
    const choice_object choice{at};
    if (choice && choice.kind() == CHOICE_KIND)
        choice.current() = value;
}

// Both counts are read again after every step: a command run here may post
// events, which dispatch in this same call, or add actions.
uint32_t scene_dispatch_events(uint32_t at, scene_run_fn run, void* user)
{
    const scene sc{at};
    for (int32_t e = 0; e < std::min(sc.event_count().get(), SC_EVENT_MAX); e++) {
        // Code and value are copied out first, so a command run for one row cannot change what the
        // remaining rows are compared with.
        const uint8_t code = sc.event(e).code();
        const uint32_t value = sc.event(e).value();
        for (int32_t a = 0; a < std::min(sc.action_count().get(), SC_ACTION_MAX); a++) {
            const scene_action action = sc.action(a);
            const uint32_t item = action.item();
            // A row with item 0 answers the code for every value; a row with an item answers only
            // when the event's value equals it. Several rows may match one event, and they apply
            // in table order.
            if (action.event() != code || (item != 0 && item != value))
                continue;
            const uint32_t command = action.command();
            switch (action.kind()) {
            case SA_ADD:
                activate(sc, command);
                break;
            case SA_REMOVE:
                deactivate(sc, command);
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
    // Handled events keep their slots until here. As e only rises and stops at 150, commands that
    // keep posting events cannot make the loop endless.
    sc.event_count() = 0;
    return 0;
}

void scene_run_once(void*, uint32_t command)
{
    // The first word of the command's method table is its run function.
    const uint32_t run = guest::ref<uint32_t>(scene_command{command}.head().scene_class().get());
    rt_call(run, &command, 1);
}
