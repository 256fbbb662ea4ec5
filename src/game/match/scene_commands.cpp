#include "game/match/scene_commands.h"

#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint32_t CHOICE_MODE = 16, CHOICE_STEP = 20, CHOICE_VALIDATOR = 24;
constexpr uint8_t EV_COMMAND_DONE = 2;
// A random draw misses a given choice of n this many times n over with a
// chance of about e^-64.
constexpr int32_t RANDOM_TRIES_PER_CHOICE = 64;

int32_t s32(uint32_t a) { return int32_t(g_rd32(a)); }

} // namespace

void mt_scmd_remove(uint32_t scene, uint32_t command)
{
    const int32_t n = s32(scene + SC_ACTIVE_COUNT);
    const int32_t count = n < 0 ? 0 : n > SC_ACTIVE_MAX ? SC_ACTIVE_MAX : n;
    for (int32_t i = 0; i < count; i++) {
        if (g_rd32(scene + SC_ACTIVE + 4 * uint32_t(i)) != command)
            continue;
        for (int32_t k = i; k + 1 < count; k++)
            g_wr32(scene + SC_ACTIVE + 4 * uint32_t(k), g_rd32(scene + SC_ACTIVE + 4 * uint32_t(k + 1)));
        g_wr32(scene + SC_ACTIVE_COUNT, uint32_t(n - 1));
        return;
    }
}

namespace {

// Applies the step while the count lasts; a negative count runs until removed.
template <class F> void counted(uint32_t command, F step)
{
    const int32_t left = s32(command + CM_LEFT);
    if (left != 0)
        step(g_rd32(command + CM_TARGET));
    if (left > 0)
        g_wr32(command + CM_LEFT, uint32_t(left - 1));
    else if (left == 0)
        mt_scmd_finish(SCENE_SHELL, command);
}

void add3(uint32_t to, uint32_t from, bool wrap)
{
    for (uint32_t k = 0; k < 3; k++) {
        int32_t v = int32_t(g_rd32(to + 4 * k) + g_rd32(from + 4 * k));
        if (wrap)
            v %= 4096;
        g_wr32(to + 4 * k, uint32_t(v));
    }
}

} // namespace

void mt_scmd_finish(uint32_t scene, uint32_t command)
{
    scene_post_event(scene, EV_COMMAND_DONE, command);
    mt_scmd_remove(scene, command);
    g_wr32(command + CM_LEFT, g_rd32(command + CM_FRAMES));
}

void mt_scmd_place(uint32_t command)
{
    g_move(g_rd32(command + CM_TARGET) + IT_POS, command + CM_OPERANDS, 12);
}

void mt_scmd_orient(uint32_t command)
{
    g_move(g_rd32(command + CM_TARGET) + IT_ANGLES, command + CM_OPERANDS, 12);
}

void mt_scmd_move(uint32_t command)
{
    counted(command, [&](uint32_t item) { add3(item + IT_POS, command + CM_OPERANDS, false); });
}

void mt_scmd_turn(uint32_t command)
{
    counted(command, [&](uint32_t item) { add3(item + IT_ANGLES, command + CM_OPERANDS, true); });
}

void mt_scmd_move_turn(uint32_t command)
{
    counted(command, [&](uint32_t item) {
        add3(item + IT_POS, command + CM_OPERANDS, false);
        add3(item + IT_ANGLES, command + CM_OPERANDS + 12, false);
    });
}

void mt_scmd_choice(uint32_t command, const cb_env* e)
{
    const uint32_t item = g_rd32(command + CM_TARGET);
    const uint32_t choice = g_rd32(item + IT_CHOICE);
    if (choice == 0 || g_rd8(choice) != CHOICE_KIND)
        return;
    const int32_t count = g_rd8(choice + CHOICE_COUNT);
    // A choice of no values has nowhere to go.
    if (count == 0)
        return;
    const uint32_t validator = g_rd32(command + CHOICE_VALIDATOR);
    auto accepted = [&](int32_t c) { return validator == 0 || cb_call_at(e, validator, {uint32_t(c)}) != 0; };
    int32_t current = g_rd8(choice + CHOICE_CURRENT);
    switch (g_rd8(command + CHOICE_MODE)) {
    case 0:
        // One pass over the values at most: a validator that refuses them all ends it.
        for (int32_t pass = 0; pass < count; pass++) {
            current = (current + count + s32(command + CHOICE_STEP)) % count;
            g_wr8(choice + CHOICE_CURRENT, uint8_t(current));
            if (accepted(current))
                break;
        }
        break;
    case 1: {
        const int32_t value = s32(command + CHOICE_STEP);
        if (validator != 0 && cb_call_at(e, validator, {uint32_t(value)}) == 0)
            break;
        g_wr8(choice + CHOICE_CURRENT, uint8_t(value % count));
        break;
    }
    case 2: {
        // Drawn again until the validator accepts. The game's validators accept
        // some choice, so the bound only ends a scene whose validator refuses
        // them all, which then keeps the choice it had.
        const int32_t start = current;
        for (int32_t pass = 0;; pass++) {
            if (pass == RANDOM_TRIES_PER_CHOICE * count) {
                g_wr8(choice + CHOICE_CURRENT, uint8_t(start));
                break;
            }
            current = int32_t((cb_call(e, gf::crt_rand) + uint32_t(current)) % uint32_t(count));
            g_wr8(choice + CHOICE_CURRENT, uint8_t(current));
            if (accepted(current))
                break;
        }
        break;
    }
    default:
        break;
    }
}
