/*
 * Two commands that poll input once per run and turn it into Scene events, or finish when the
 * player stays idle too long. ui_wait_input stays on the active list after posting an event, while
 * ui_wait_timeout takes itself off at the first input. Both keep their idle start in the command,
 * where 0 means not yet started. The last mouse position and the button latch sit at fixed guest
 * addresses, so they outlast a single command.
 */
#include "game/match/scene_commands.h"

#include "game/match/scene_frame.h"
#include "game/shell/scenes.h"

namespace {

constexpr uint8_t EV_TIMED_INPUT = 3;
constexpr uint32_t ANY_INPUT = 7, KEY_PAIR_CLICK = 19;
constexpr uint8_t NO_EVENT = 255;

// Returns 0 when the focus is outside the items, and events are then posted with 0 as their item.
uint32_t focused_item(const scene& sc)
{
    const int32_t focus = sc.selection();
    const int32_t n = sc.item_count();
    const auto items = sc.items();
    return focus >= 0 && focus < n && focus < int32_t(items.size()) ? items[size_t(focus)].get() : 0;
}

// Item 0, an item without a choice and a choice of another kind are all left untouched.
void choice_mark(uint32_t item, uint8_t value)
{
    const choice_object choice{item ? scene_item{item}.choice().get() : 0};
    if (choice && choice.kind() == CHOICE_KIND)
        choice.current() = value;
}

// The waits' time-out: the idle time since start, in seconds, beyond the limit.
bool timed_out(const command_head& head, const guest::ref<uint32_t>& start, const guest::ref<uint32_t>& last,
               const cb_env* e)
{
    // The head's frames field serves here as a limit in seconds, and a negative one never times
    // out. Clock values are microseconds: an idle time of 2500001 passes a limit of 2. The
    // unsigned difference stays right when the 32-bit clock wraps between the two readings.
    last = cb_call(e, gf::clock_us);
    const int32_t limit = head.frames();
    const uint32_t idle = last - start;
    return limit >= 0 && double(idle) * 0.000001 > double(limit);
}

} // namespace

void ui_wait_input(uint32_t command, uint32_t mouse, const cb_env* e)
{
    static const uint8_t KEYS[15][2] = {{3, 10},  {2, 9},   {0, 7},   {1, 8},   {17, 3},  {19, 14}, {20, 16}, {21, 15},
                                        {24, 13}, {25, 15}, {26, 16}, {32, 11}, {33, 5},  {28, 12}, {27, 6}};
    const wait_input_command c{command};
    const uint32_t scene = c.head().target();
    if (c.start() == 0)
        c.start() = cb_call(e, gf::clock_us);
    cb_call(e, gf::input_poll);
    c.event() = NO_EVENT;
    cb_call(e, gf::mouse_init, mouse);
    c.argument() = 0;
    // The mouse object's reads fill its centred position into the frame.
    const guest::ref<int32_t> mouse_x{mouse + scmd::MOUSE_X}, mouse_y{mouse + scmd::MOUSE_Y};
    cb_call(e, gf::mouse_get_centered_pos, mouse, mouse_x.address(), mouse_y.address());
    const int32_t x = mouse_x, y = mouse_y;
    // Moving the mouse counts as activity and restarts the idle time.
    if (x != scmd::last_mouse[0] || y != scmd::last_mouse[1])
        c.start() = cb_call(e, gf::clock_us);
    scmd::last_mouse[0] = x;
    scmd::last_mouse[1] = y;

    if (cb_call(e, gf::mouse_primary_down, mouse) == 0) {
        scmd::button_latch = 0;
    } else if (scmd::button_latch == 0) {
        c.start() = cb_call(e, gf::clock_us);
        scmd::button_latch = 1;
        const ::scene sc{scene};
        const int32_t decor = sc.decor_count();
        for (int32_t i = 0; i < decor && i < int32_t(sc.decor().size()); i++) {
            const uint32_t entry = sc.decor()[size_t(i)];
            if (mt_scene_hit(entry, x, y)) {
                scene_post_event(scene, EV_DECOR_CLICK, entry);
                break;
            }
        }
        // A decor hit does not end the click; the items are tested as well, and the first one hit
        // takes the focus.
        const int32_t items = sc.item_count();
        for (int32_t i = 0; i < items && i < int32_t(sc.items().size()); i++) {
            const uint32_t item = sc.items()[size_t(i)];
            if (!mt_scene_hit(item, x, y))
                continue;
            // The old focus must be unmarked before the selection changes, since focused_item
            // reads the selection. Clicking the focused item again clears its mark and then sets
            // it.
            choice_mark(focused_item(sc), 0);
            sc.selection() = i;
            choice_mark(item, 1);
            cb_call(e, gf::key_from_pair, KEY_PAIR_CLICK, uint32_t(c.argument()));
            break;
        }
    }
    if (cb_call(e, gf::input_check, ANY_INPUT, uint32_t(c.argument())) != 0)
        c.start() = cb_call(e, gf::clock_us);
    // Each row pairs an input code with the event it posts. The first active row wins, so row
    // order is priority and one run posts at most one of these events.
    for (const auto& k : KEYS)
        if (cb_call(e, gf::input_check, k[0], uint32_t(c.argument())) != 0) {
            c.event() = k[1];
            break;
        }
    if (c.event() != NO_EVENT)
        scene_post_event(scene, c.event(), focused_item(::scene{scene}));
    if (timed_out(c.head(), c.start(), c.last(), e))
        mt_scmd_finish(scene, command);
}

void ui_wait_timeout(uint32_t command, const cb_env* e)
{
    const wait_timeout_command c{command};
    const uint32_t scene = c.head().target();
    if (c.start() == 0)
        c.start() = cb_call(e, gf::clock_us);
    cb_call(e, gf::input_poll);
    // Only the low byte of the answer counts, so 0x100 would read as no input.
    if (uint8_t(cb_call(e, gf::any_input_present, uint32_t(c.argument()))) == 0) {
        if (timed_out(c.head(), c.start(), c.last(), e))
            mt_scmd_finish(scene, command);
        return;
    }
    scene_post_event(scene, EV_TIMED_INPUT, focused_item(::scene{scene}));
    // Removed rather than finished: mt_scmd_finish would also post EV_COMMAND_DONE, which is kept
    // for the time-out.
    mt_scmd_remove(scene, command);
    c.start() = cb_call(e, gf::clock_us);
}
