#include "kit/scene_runner.h"

#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <gtest/gtest.h>

namespace kit {

namespace {

constexpr uint32_t S = SCENE_SHELL;
constexpr uint32_t POST_EVENT = 0x46a2e4, DISPATCH = 0x46a36c, REQUEST_REDRAW = 0x46a0d8, SET_VALUE = 0x485880,
                   STEP_BACK = 0x4858a0;

uint32_t call(uint32_t address, std::vector<uint32_t> w)
{
    return uint32_t(rt_call(address, w.data(), int(w.size())));
}

// Closes the gap so the remaining commands keep their order: with A, B, C listed, removing B
// copies C into slot 1 and sets the count to 2. A command that is not listed changes nothing.
void deactivate(uint32_t c)
{
    const int32_t n = int32_t(g_rd32(S + 2720));
    for (int32_t k = 0; k < n; k++)
        if (g_rd32(S + 2724 + 4 * uint32_t(k)) == c) {
            for (int32_t j = k; j + 1 < n; j++)
                g_wr32(S + 2724 + 4 * uint32_t(j), g_rd32(S + 2724 + 4 * uint32_t(j + 1)));
            g_wr32(S + 2720, uint32_t(n - 1));
            return;
        }
}

uint32_t selected_item()
{
    return g_rd32(S + 188 + 4 * g_rd32(S + 72));
}

} // namespace

void scene_runner::start(uint32_t bank)
{
    sound_bank = bank;
    const struct {
        uint32_t cls, run;
        const char* name;
    } runs[] = {
        {CLS_WAIT_INPUT, 0x46ace8, "wait_input"}, {CLS_SOUND, 0x485af0, "sound"},
        {CLS_CHOICE_STEP, 0x46ab34, "choice"},    {CLS_MOVE, 0x46a760, "move"},
        {CLS_REDRAW, 0x485900, "redraw"},         {CLS_LEAVE, 0x46ac4c, "leave"},
        {CLS_SELECT_NEXT, 0x4858d0, "select_next"}, {CLS_TURN, 0x46a878, "turn"},
    };
    for (const auto& r : runs) {
        stand_in_anyway(commands, r.run, r.name); // the real ones too, where they are bound
        g_wr32(r.cls, r.run);
    }
    g_wr32(CLS_SELECT_PREVIOUS, STEP_BACK);
    g_wr32(CLS_SET_SELECTION, SET_VALUE);
    commands.answer = [this](const std::string& name, const std::vector<uint32_t>& w) {
        run_command(name, w[0]);
        return 0u;
    };
}

void scene_runner::reset(std::vector<scene_input> inputs)
{
    script = std::move(inputs);
    next_input = 0;
    sounds.clear();
    choices.clear();
}

void scene_runner::init(const std::vector<uint32_t>& w)
{
    // The counts of aux, decor, items, actions, active commands and events,
    // the done flag and the selection.
    for (uint32_t at : {80, 116, 184, 316, 2720, 2764, 64, 72})
        g_wr32(S + at, 0);
    g_wr8(S + 68, 0);
    // These three words come back as results[1] to results[3] when a leave command ends the scene.
    g_wr32(S + 3968, w[1]);
    g_wr32(S + 3972, w[2]);
    g_wr32(S + 3976, w[3]);
}

uint32_t scene_runner::run()
{
    call(POST_EVENT, {S, EV_START, 0});
    // The limit of 1000 frames ends a scene that no command leaves. The frame in which the leave
    // runs is counted too.
    for (frames = 0; frames < 1000 && g_rd32(S + 64) == 0; frames++) {
        // Copied first because a finished command takes itself off the list during the loop;
        // walking the live list would skip the command that moves into its slot.
        std::vector<uint32_t> active;
        for (int32_t k = 0; k < int32_t(g_rd32(S + 2720)); k++)
            active.push_back(g_rd32(S + 2724 + 4 * uint32_t(k)));
        for (uint32_t c : active)
            call(g_rd32(g_rd32(c + 8)), {c, 0, 0, 0});
        call(DISPATCH, {S});
    }
    return g_rd32(S + 3988);
}

void scene_runner::run_command(const std::string& name, uint32_t c)
{
    const uint32_t target = g_rd32(c + 12);
    if (name == "turn") { // a count of -1 turns for ever
        const uint32_t left = g_rd32(c + 4);
        if (left != 0) {
            // The unsigned remainder keeps angles in 0 to 4095 for negative steps too: 10 plus -20
            // is 0xfffffff6, which gives 4086.
            for (uint32_t k = 0; k < 3; k++)
                g_wr32(target + 40 + 4 * k,
                       (g_rd32(target + 40 + 4 * k) + g_rd32(c + 16 + 4 * k)) % 4096);
            if (left != 0xffffffff)
                g_wr32(c + 4, left - 1);
        } else {
            // Reached one frame after the last step: a count of 2 turns in two frames and finishes
            // in the third. The count is then reloaded from the command's first word, so it can
            // run again.
            call(POST_EVENT, {S, EV_DONE, c});
            deactivate(c);
            g_wr32(c + 4, g_rd32(c));
        }
    } else if (name == "move") {
        const uint32_t left = g_rd32(c + 4);
        if (left != 0) {
            for (uint32_t k = 0; k < 3; k++)
                g_wr32(target + 28 + 4 * k, g_rd32(target + 28 + 4 * k) + g_rd32(c + 16 + 4 * k));
            g_wr32(c + 4, left - 1);
        } else {
            call(POST_EVENT, {S, EV_DONE, c});
            deactivate(c);
            g_wr32(c + 4, g_rd32(c));
        }
    } else if (name == "wait_input") {
        if (next_input == script.size()) { // the idle limit
            call(POST_EVENT, {target, EV_DONE, c});
            deactivate(c);
            return;
        }
        const scene_input in = script[next_input++];
        if (in.click >= 0)
            g_wr32(S + 72, uint32_t(in.click));
        const uint32_t value = in.decor >= 0 ? g_rd32(S + 120 + 4 * uint32_t(in.decor)) : selected_item();
        call(POST_EVENT, {target, in.event, value});
    } else if (name == "sound") {
        EXPECT_EQ(g_rd32(c + 16 + 12), sound_bank);
        sounds.push_back(g_rd32(c + 16));
    } else if (name == "choice") {
        // A negative number brings its own minus sign, so only the other steps need the plus.
        const int32_t step = int32_t(g_rd32(c + 16 + 4));
        choices.push_back(std::to_string(g_rd16(target)) + (step < 0 ? "" : "+") + std::to_string(step));
    } else if (name == "redraw") {
        call(REQUEST_REDRAW, {target, g_rd32(c + 16)});
    } else if (name == "leave") {
        const uint8_t kind = g_rd8(c + 16);
        g_wr32(target + 64, 1);
        g_wr8(target + 68, kind);
        uint32_t results[] = {0, g_rd32(target + 3968), g_rd32(target + 3972), g_rd32(target + 3976), 0};
        const int32_t sel = int32_t(g_rd32(target + 72));
        // A selection outside the item list gives 0 instead of reading past the item pointers.
        if (kind == LEAVE_TARGET)
            results[0] = sel >= 0 && sel < int32_t(g_rd32(target + 184))
                             ? g_rd32(g_rd32(target + 188 + 4 * uint32_t(sel)) + 80)
                             : 0;
        if (kind <= LEAVE_NONE)
            g_wr32(target + 3988, results[kind]);
    } else if (name == "select_next") {
        // Wraps to the first item: with 3 items, 2 becomes 0. The list must not be empty, since
        // its count is the divisor.
        const uint32_t n = g_rd32(target + 184);
        g_wr32(target + 72, (g_rd32(target + 72) + 1) % n);
    }
}

} // namespace kit
