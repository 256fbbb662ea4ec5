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

void deactivate(uint32_t c)
{
    const int32_t n = int32_t(g_rd32(S + SC_ACTIVE_COUNT));
    for (int32_t k = 0; k < n; k++)
        if (g_rd32(S + SC_ACTIVE + 4 * uint32_t(k)) == c) {
            for (int32_t j = k; j + 1 < n; j++)
                g_wr32(S + SC_ACTIVE + 4 * uint32_t(j), g_rd32(S + SC_ACTIVE + 4 * uint32_t(j + 1)));
            g_wr32(S + SC_ACTIVE_COUNT, uint32_t(n - 1));
            return;
        }
}

uint32_t selected_item()
{
    return g_rd32(S + SC_ITEMS + 4 * g_rd32(S + SC_SELECTION));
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
    for (uint32_t at : {SC_AUX_COUNT, SC_DECOR_COUNT, SC_ITEM_COUNT, SC_ACTION_COUNT, SC_ACTIVE_COUNT, SC_EVENT_COUNT,
                        SC_DONE, SC_SELECTION})
        g_wr32(S + at, 0);
    g_wr8(S + SC_LEAVE_KIND, 0);
    g_wr32(S + SC_HOME, w[1]);
    g_wr32(S + SC_BACK, w[2]);
    g_wr32(S + SC_IDLE, w[3]);
}

uint32_t scene_runner::run()
{
    call(POST_EVENT, {S, EV_START, 0});
    for (frames = 0; frames < 1000 && g_rd32(S + SC_DONE) == 0; frames++) {
        std::vector<uint32_t> active;
        for (int32_t k = 0; k < int32_t(g_rd32(S + SC_ACTIVE_COUNT)); k++)
            active.push_back(g_rd32(S + SC_ACTIVE + 4 * uint32_t(k)));
        for (uint32_t c : active)
            call(g_rd32(g_rd32(c + CM_CLASS)), {c, 0, 0, 0});
        call(DISPATCH, {S});
    }
    return g_rd32(S + SC_RESULT);
}

void scene_runner::run_command(const std::string& name, uint32_t c)
{
    const uint32_t target = g_rd32(c + CM_TARGET);
    if (name == "turn") { // a count of -1 turns for ever
        const uint32_t left = g_rd32(c + CM_LEFT);
        if (left != 0) {
            for (uint32_t k = 0; k < 3; k++)
                g_wr32(target + IT_ANGLES + 4 * k,
                       (g_rd32(target + IT_ANGLES + 4 * k) + g_rd32(c + CM_OPERANDS + 4 * k)) % 4096);
            if (left != 0xffffffff)
                g_wr32(c + CM_LEFT, left - 1);
        } else {
            call(POST_EVENT, {S, EV_DONE, c});
            deactivate(c);
            g_wr32(c + CM_LEFT, g_rd32(c + CM_FRAMES));
        }
    } else if (name == "move") {
        const uint32_t left = g_rd32(c + CM_LEFT);
        if (left != 0) {
            for (uint32_t k = 0; k < 3; k++)
                g_wr32(target + IT_POS + 4 * k, g_rd32(target + IT_POS + 4 * k) + g_rd32(c + CM_OPERANDS + 4 * k));
            g_wr32(c + CM_LEFT, left - 1);
        } else {
            call(POST_EVENT, {S, EV_DONE, c});
            deactivate(c);
            g_wr32(c + CM_LEFT, g_rd32(c + CM_FRAMES));
        }
    } else if (name == "wait_input") {
        if (next_input == script.size()) { // the idle limit
            call(POST_EVENT, {target, EV_DONE, c});
            deactivate(c);
            return;
        }
        const scene_input in = script[next_input++];
        if (in.click >= 0)
            g_wr32(S + SC_SELECTION, uint32_t(in.click));
        const uint32_t value = in.decor >= 0 ? g_rd32(S + SC_DECOR + 4 * uint32_t(in.decor)) : selected_item();
        call(POST_EVENT, {target, in.event, value});
    } else if (name == "sound") {
        EXPECT_EQ(g_rd32(c + CM_OPERANDS + 12), sound_bank);
        sounds.push_back(g_rd32(c + CM_OPERANDS));
    } else if (name == "choice") {
        const int32_t step = int32_t(g_rd32(c + CM_OPERANDS + 4));
        choices.push_back(std::to_string(g_rd16(target + IT_ID)) + (step < 0 ? "" : "+") + std::to_string(step));
    } else if (name == "redraw") {
        call(REQUEST_REDRAW, {target, g_rd32(c + CM_OPERANDS)});
    } else if (name == "leave") {
        const uint8_t kind = g_rd8(c + CM_OPERANDS);
        g_wr32(target + SC_DONE, 1);
        g_wr8(target + SC_LEAVE_KIND, kind);
        uint32_t results[] = {0, g_rd32(target + SC_HOME), g_rd32(target + SC_BACK), g_rd32(target + SC_IDLE), 0};
        const int32_t sel = int32_t(g_rd32(target + SC_SELECTION));
        if (kind == LEAVE_TARGET)
            results[0] = sel >= 0 && sel < int32_t(g_rd32(target + SC_ITEM_COUNT))
                             ? g_rd32(g_rd32(target + SC_ITEMS + 4 * uint32_t(sel)) + IT_TARGET)
                             : 0;
        if (kind <= LEAVE_NONE)
            g_wr32(target + SC_RESULT, results[kind]);
    } else if (name == "select_next") {
        const uint32_t n = g_rd32(target + SC_ITEM_COUNT);
        g_wr32(target + SC_SELECTION, (g_rd32(target + SC_SELECTION) + 1) % n);
    }
}

} // namespace kit
