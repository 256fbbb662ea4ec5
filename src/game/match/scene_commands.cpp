#include "game/match/scene_commands.h"

#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint8_t EV_COMMAND_DONE = 2;
// A random draw misses a given choice of n this many times n over with a
// chance of about e^-64.
constexpr int32_t RANDOM_TRIES_PER_CHOICE = 64;


} // namespace

void mt_scmd_remove(uint32_t scene, uint32_t command)
{
    const ::scene sc{scene};
    const auto active = sc.active();
    const int32_t n = sc.active_count();
    const int32_t max = int32_t(active.size());
    const int32_t count = n < 0 ? 0 : n > max ? max : n;
    for (int32_t i = 0; i < count; i++) {
        if (active[size_t(i)] != command)
            continue;
        for (int32_t k = i; k + 1 < count; k++)
            active[size_t(k)] = active[size_t(k + 1)];
        sc.active_count() = n - 1;
        return;
    }
}

namespace {

// Applies the step while the count lasts; a negative count runs until removed.
template <class F> void counted(uint32_t command, F step)
{
    const command_head head{command};
    const int32_t left = head.left();
    if (left != 0)
        step(head.target());
    if (left > 0)
        head.left() = left - 1;
    else if (left == 0)
        mt_scmd_finish(SCENE_SHELL, command);
}

// The item's three words take the command's three.
void add3(const guest::array<int32_t, 3>& item, const guest::array<int32_t, 3>& from, bool wrap)
{
    for (uint32_t k = 0; k < 3; k++) {
        // Wrapping, as the game's sums.
        int32_t v = int32_t(uint32_t(item[k].get()) + uint32_t(from[k].get()));
        if (wrap)
            v %= 4096;
        item[k] = v;
    }
}

} // namespace

void mt_scmd_finish(uint32_t scene, uint32_t command)
{
    scene_post_event(scene, EV_COMMAND_DONE, command);
    mt_scmd_remove(scene, command);
    const command_head head{command};
    head.left() = head.frames();
}

void mt_scmd_place(uint32_t command)
{
    const motion_command c{command};
    g_move(scene_item{c.head().target()}.position().address(), c.operands().address(), 12);
}

void mt_scmd_orient(uint32_t command)
{
    const motion_command c{command};
    g_move(scene_item{c.head().target()}.angles().address(), c.operands().address(), 12);
}

void mt_scmd_move(uint32_t command)
{
    const motion_command c{command};
    counted(command, [&](uint32_t item) { add3(scene_item{item}.position(), c.operands(), false); });
}

void mt_scmd_turn(uint32_t command)
{
    const motion_command c{command};
    counted(command, [&](uint32_t item) { add3(scene_item{item}.angles(), c.operands(), true); });
}

void mt_scmd_move_turn(uint32_t command)
{
    const motion_command c{command};
    counted(command, [&](uint32_t item) {
        add3(scene_item{item}.position(), c.operands(), false);
        add3(scene_item{item}.angles(), c.angle_step(), false);
    });
}

void mt_scmd_choice(uint32_t command, const cb_env* e)
{
    const choice_command c{command};
    const uint32_t item = c.head().target();
    const choice_object choice{scene_item{item}.choice()};
    if (!choice || choice.kind() != CHOICE_KIND)
        return;
    const int32_t count = choice.count();
    // A choice of no values has nowhere to go.
    if (count == 0)
        return;
    const uint32_t validator = c.validator();
    auto accepted = [&](int32_t c) { return validator == 0 || cb_call_at(e, validator, {uint32_t(c)}) != 0; };
    int32_t current = choice.current();
    switch (c.mode()) {
    case 0:
        // One pass over the values at most: a validator that refuses them all ends it.
        for (int32_t pass = 0; pass < count; pass++) {
            current = (current + count + c.step()) % count;
            choice.current() = uint8_t(current);
            if (accepted(current))
                break;
        }
        break;
    case 1: {
        const int32_t value = c.step();
        if (validator != 0 && cb_call_at(e, validator, {uint32_t(value)}) == 0)
            break;
        choice.current() = uint8_t(value % count);
        break;
    }
    case 2: {
        // Drawn again until the validator accepts. The game's validators accept
        // some choice, so the bound only ends a scene whose validator refuses
        // them all, which then keeps the choice it had.
        const int32_t start = current;
        for (int32_t pass = 0;; pass++) {
            if (pass == RANDOM_TRIES_PER_CHOICE * count) {
                choice.current() = uint8_t(start);
                break;
            }
            current = int32_t((cb_call(e, gf::crt_rand) + uint32_t(current)) % uint32_t(count));
            choice.current() = uint8_t(current);
            if (accepted(current))
                break;
        }
        break;
    }
    default:
        break;
    }
}
