#include "game/match/input_config.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

void rt_bind_match_inputcfg();
void rt_bind_match_mt2_icfg_keys();
void rt_bind_match_shell();
void rt_bind_match_mt2_icfg_setup();
void rt_bind_match_mt2_icfg_dlg();

namespace input_config_test {
namespace {

using kit::call_line;
using namespace icfg;

constexpr uint32_t DEVICE_LEFT = 0x460438, DEVICE_RIGHT = 0x4604f4, DEVICE_BUTTON = 0x461ae0, TOGGLE_RIGHT = 0x461b48, DESTROY = 0x4602b0;
constexpr uint32_t REBIND_LEFT = 0x461c10, REBIND_RIGHT = 0x461dc0, MARK_LEFT = 0x46086c, ACCEPT = 0x461924, DEFAULTS_LEFT = 0x4619e4,
                   DEFAULTS_RIGHT = 0x461a68, READ_KEYBOARD = 0x4605b0, READ_DEV4 = 0x460b04, INIT_KEYS = 0x45f080;
constexpr uint32_t CLASS = 0x2000000, BANK = 0x2000100, BANK_METHODS = 0x2000140, BUTTONS = 0x2001000;
constexpr uint32_t M_COLOUR = 0x41f000, M_CHECK_READ = 0x41f004, M_CHECK_SET = 0x41f008, M_PLAY = 0x41f00c,
                   M_BANK_1 = 0x41f010, M_DESTROY = 0x41f014;
constexpr uint32_t M_COLOUR_B = 0x41f018, M_COLOUR_C = 0x41f01c, M_FLAG = 0x41f020, M_HANDLER = 0x41f024;
constexpr uint32_t OK_BUTTON = 0x2002000, CANCEL_BUTTON = 0x2002100, STATUS = 0x2002200, KEY_LABEL = 0x2002300;

// The second column is the name that appears in the log and that the answer function compares.
// Tests search by prefix, so "destroy" would also find "destroy_panel", while "destroy(" finds the
// plain method alone.
const struct {
    uint32_t address;
    const char* name;
} callees[] = {
    {M_COLOUR, "colour"},
    {M_CHECK_READ, "check_read"},
    {M_CHECK_SET, "check_set"},
    {M_PLAY, "bank_play"},
    {M_BANK_1, "bank_1"},
    {gf::invalidate, "invalidate"},
    {gf::widget_set_focus, "focus"},
    {gf::window_enable, "enable"},
    {gf::widget_set_label, "set_label"},
    {gf::list_reset, "list_clear"},
    {gf::list_add, "list_add"},
    {gf::list_text, "list_line"},
    {gf::button_click, "click"},
    {gf::input_set_device, "set_device"},
    {gf::carsys_input_device_type, "device_type"},
    {gf::input_config_save, "config_save"},
    {gf::pad_byte_set, "pad_byte_set"},
    {gf::joy_binding_set, "joy_set"},
    {gf::keyboard_binding, "kb_bound"},
    {gf::keyboard_edit_binding, "kb_default"},
    {gf::joy_binding, "joy_bound"},
    {gf::joy_edit_binding, "joy_default"},
    {gf::pair_table_commit, "kb_commit"},
    {gf::joy_bindings_commit, "joy_commit"},
    {gf::input_poll, "input_poll"},
    {gf::first_key, "first_key"},
    {gf::pad_last_button, "pad_last"},
    {gf::sound_manager_update_thunk, "sound_update"},
    {gf::inputcfg_setup, "inputcfg_setup"},
    {gf::game_loop_run, "pump"},
    {gf::input_reset_all, "input_reset"},
    {gf::background_blit, "blit"},
    {gf::inputcfg_destroy_car_panel, "destroy_panel"},
    {gf::USER32_dll_InvalidateRect, "InvalidateRect"},
    {gf::USER32_dll_MessageBoxA, "MessageBoxA"},
    {gf::main_window_get, "main_window"},
    {gf::picture_release, "release_picture"},
    {M_DESTROY, "destroy"},
};

uint32_t call(uint32_t a, std::vector<uint32_t> w = {})
{
    return uint32_t(rt_call(a, w.data(), int(w.size())));
}

// A column takes sixteen slots of 0x100 bytes, so button(0, 3) is 0x2001300 and button(1, 7) is
// 0x2002700.
uint32_t button(uint32_t column, uint32_t k) { return BUTTONS + 0x100 * (16 * column + k); }

struct InputConfig : kit::guest_process {
    kit::call_log log;
    kit::guest_scratch texts{0x2100000};
    std::vector<std::string> status; // the status list's lines
    // key is handed out once and then reads as 0, like a single press. pad, the two defaults,
    // checked and device keep answering the same value until a test changes them.
    uint32_t key = 0, pad = 0, kb_default = 44, joy_default = 7, checked = 1, device = 1;
    // Both columns are answered from this one map, so an entry for action 2 applies to the
    // keyboard and the joystick alike. An action that is missing answers 0, no input.
    std::map<uint32_t, uint32_t> bound; // action -> code the engine answers
    // While keys remain here, first_key takes them from the front and ignores key. A rebind needs
    // this because it polls over several frames inside one call.
    std::deque<uint32_t> script;        // keys pressed in the dialog's frames, in turn
    int pumps = 0;

    // With the real dialog the key dialog's set-up and close are the bound ones.
    explicit InputConfig(bool real_dialog = false)
    {
        // The shell is bound too because INIT_KEYS, called further down, is one of its handlers.
        bind({rt_bind_match_inputcfg, rt_bind_match_mt2_icfg_keys, rt_bind_match_shell, rt_bind_match_mt2_icfg_setup,
              rt_bind_match_mt2_icfg_dlg});
        for (const auto& c : callees)
            if (!real_dialog || (c.address != gf::inputcfg_setup && c.address != gf::inputcfg_destroy_car_panel))
                kit::stand_in_anyway(log, c.address, c.name);
        // The destroy method sits in the first slot of the table; the others go in at their F_
        // offsets. A widget uses them through the class pointer at its +52.
        g_wr32(CLASS, M_DESTROY);
        g_wr32(CLASS + F_COLOR_METHOD, M_COLOUR);
        g_wr32(CLASS + F_CHECK_READ, M_CHECK_READ);
        g_wr32(CLASS + F_CHECK_SET, M_CHECK_SET);
        g_wr32(0x626010, BANK);
        g_wr32(BANK + 28, BANK_METHODS);
        g_wr32(BANK_METHODS, M_PLAY);
        g_wr32(BANK_METHODS + 4, M_BANK_1);
        for (uint32_t col = 0; col < 2; col++)
            for (uint32_t k = 0; k < ROWS; k++) {
                // Row k is given action k + 2 and a code of its own: 100 + k for the keyboard, k
                // for the joystick. No two rows of a column start in conflict, so a red row in a
                // test comes from codes the test itself set.
                const uint32_t row = (col ? JOY_ROWS : KB_ROWS) + ROW_SIZE * k;
                g_wr32(button(col, k) + 52, CLASS);
                g_wr32(row + 12u, button(col, k));
                g_wr8(row + 8u, uint8_t(k + 2));
                g_wr8(row + 9u, uint8_t(col ? k : 100 + k)); // all different
            }
        // The low address byte keeps the two apart: 0x50e108 gives 0x2004008 and 0x50e10c gives
        // 0x200400c. Their class words at +52 do not overlap.
        for (uint32_t w : {KB_BUTTON, JOY_BUTTON})
            g_wr32(w, BUTTONS + 0x3000 + (w & 0xff));
        g_wr32(g_rd32(KB_BUTTON) + 52, CLASS);
        g_wr32(g_rd32(JOY_BUTTON) + 52, CLASS);
        g_wr32(DLG_OK, OK_BUTTON);
        g_wr32(DLG_CANCEL, CANCEL_BUTTON);
        g_wr32(DLG_STATUS, STATUS);
        g_wr32(DLG_KEY, KEY_LABEL);
        for (uint32_t k = 0; k < ROWS; k++) {
            // An action entry is 8 bytes, a name pointer and then the action number. The numbers
            // follow the same k + 2 as the rows, so row 4 is action 6 and shows Action4.
            g_wr32(ACTIONS + 8 * k, texts.str("Action" + std::to_string(k)));
            g_wr8(ACTIONS + 8 * k + 4, uint8_t(k + 2));
        }
        // The name pointers carry the code in their low bits instead of pointing at text. A logged
        // label of 0x300001e therefore reads as key code 30, and 0x3100005 as joystick input 5.
        for (uint32_t c = 0; c < 256; c++)
            g_wr32(KB_NAMES + 4 * c, 0x3000000 + c);
        for (uint32_t c = 0; c <= JOY_HIGHEST; c++)
            g_wr32(JOY_NAMES + 4 * c, 0x3100000 + c);
        // The lengths count the terminating zero: "Also: " has six characters and is stored as 7
        // bytes.
        g_strput(T_CONFLICT[0], "Also: ", 7);
        g_strput(T_HEAD[0], "Keys", 5);
        g_strput(T_ADDED[0], "No conflicts", 13);
        g_strput(T_KB_REFUSE_HEAD, "Refused", 8);
        g_strput(T_KB_REFUSE, "Refused", 8);
        // Fills the table of bindable keys with the real handler, so the capture tests refuse
        // digits and function keys by the same table the shell builds.
        call(INIT_KEYS);
        // Replies depend on the logged name, and an unlisted name gets 0. Some names also act on
        // guest memory or on the status list, since the code under test reads those effects back.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            auto arg = [&](size_t i) { return i < w.size() ? w[i] : 0u; };
            if (name == "list_clear")
                status.clear();
            // The text is copied out at the time of the call, so a caller that reuses its buffer
            // for the next line does not alter a line already recorded.
            if (name == "list_add")
                status.push_back(kit::guest_scratch(0).text(arg(1)));
            // Copies the first status line, with its terminator, to the buffer in the third word.
            // With an empty list the buffer is left untouched.
            if (name == "list_line" && !status.empty())
                g_strput(arg(2), status[0].c_str(), status[0].size() + 1);
            if (name == "first_key") {
                if (script.empty())
                    return std::exchange(key, 0);
                const uint32_t k = script.front();
                script.pop_front();
                return k;
            }
            // The dialog's buttons and set-up as the game's own handlers do them.
            if (name == "click") {
                // Word +4 is the waiting flag that keeps a rebind looping and +8 tells whether OK
                // was the button. Any other button ends the wait with +8 at 0, which is how Escape
                // keeps the old key.
                g_wr32(DLG + 4u, 0);
                g_wr32(DLG + 8u, arg(0) == OK_BUTTON);
            }
            if (name == "inputcfg_setup") {
                // Kind 1 reads the keyboard rows, any other kind the joystick rows. The row's code
                // goes into opening, result, candidate and shown alike, the state of a dialog in
                // which nothing has been pressed.
                const uint32_t row = (arg(0) == 1 ? KB_ROWS : JOY_ROWS) + ROW_SIZE * arg(1);
                for (uint32_t off : {16u, 17u, 18u, 19u})
                    g_wr8(DLG + off, g_rd8(row + 9u));
            }
            // A guard against an endless loop: from the 51st frame on the waiting flag is cleared,
            // so a script that never ends the dialog fails the test instead of hanging it. The
            // count is not reset between cases of one test.
            if (name == "pump" && ++pumps > 50)
                g_wr32(DLG + 4u, 0);
            if (name == "pad_last")
                return pad;
            if (name == "kb_default")
                return kb_default;
            if (name == "joy_default")
                return joy_default;
            if (name == "kb_bound" || name == "joy_bound")
                return bound.count(arg(0)) ? bound[arg(0)] : 0;
            if (name == "check_read")
                return checked;
            if (name == "device_type")
                return device;
            return 0;
        };
    }
    // Puts the dialog state block as if it had just opened on code: open set, no key accepted yet,
    // all four code bytes equal. The waiting and accepted words are left as they were, and no
    // set-up code runs.
    void open_dialog(uint8_t code)
    {
        g_wr32(DLG + 0u, 1);
        g_wr32(DLG + 12u, 0);
        for (uint32_t off : {16u, 17u, 18u, 19u})
            g_wr8(DLG + off, code);
        log.lines.clear();
        status.clear();
    }
    // Finds the rows whose button was given colour 255 since the log was last cleared, in row
    // order. A row coloured red twice would be listed twice, so comparing with {2, 5} also checks
    // that each was marked once.
    std::vector<uint32_t> red(uint32_t column)
    {
        std::vector<uint32_t> rows;
        for (uint32_t k = 0; k < ROWS; k++)
            for (const auto& l : log.lines)
                if (l == call_line("colour", {g_rd32((column ? JOY_ROWS : KB_ROWS) + ROW_SIZE * k + 12u), 255}))
                    rows.push_back(k);
        return rows;
    }
};

// With a second word of 0, MARK_LEFT compares the column's rows with each other.
TEST_F(InputConfig, ADuplicateKeyMarksBothRowsUntilOneOfThemChanges)
{
    g_wr8(KB_ROWS + ROW_SIZE * 2 + 9u, 30);
    g_wr8(KB_ROWS + ROW_SIZE * 5 + 9u, 30);
    call(MARK_LEFT, {0, 0});
    EXPECT_EQ(red(0), (std::vector<uint32_t>{2, 5}));
    // Each of the sixteen rows is recoloured and redrawn, not just the two in conflict. That is
    // what takes the red off a row whose conflict has gone.
    EXPECT_EQ(log.starting("colour(").size(), 16u);
    EXPECT_EQ(log.starting("invalidate(").size(), 16u);

    // No key (code 0) is never a conflict, and the other column is its own.
    g_wr8(KB_ROWS + ROW_SIZE * 5 + 9u, 50);
    // Rows 7 and 8 share code 0, and joystick row 3 holds the same 30 as keyboard row 2; neither
    // pair may count. The byte at +10, the stored conflict mark, must drop back to 0 for rows 2
    // and 5 too.
    g_wr8(KB_ROWS + ROW_SIZE * 7 + 9u, 0);
    g_wr8(KB_ROWS + ROW_SIZE * 8 + 9u, 0);
    g_wr8(JOY_ROWS + ROW_SIZE * 3 + 9u, 30);
    log.lines.clear();
    call(MARK_LEFT, {0, 0});
    EXPECT_TRUE(red(0).empty());
    for (uint32_t k = 0; k < ROWS; k++)
        EXPECT_EQ(g_rd8(KB_ROWS + ROW_SIZE * k + 10u), 0) << k;
}

// With a second word of 1, the captured code at +17 is compared with the rows instead. Here 30
// matches row 4, so that row alone turns red and the status line joins the conflict text to the
// row's action name.
TEST_F(InputConfig, ACapturedKeyNamesTheRowsThatHoldItAlready)
{
    open_dialog(100);
    g_wr8(DLG + 17u, 30);
    g_wr8(KB_ROWS + ROW_SIZE * 4 + 9u, 30);
    call(MARK_LEFT, {0, 1});
    EXPECT_EQ(status, (std::vector<std::string>{"Also: Action4"}));
    EXPECT_EQ(red(0), (std::vector<uint32_t>{4}));

    // Without a conflict the emptied list gets its line.
    g_wr8(KB_ROWS + ROW_SIZE * 4 + 9u, 40);
    // Only the log is cleared, not the status list. The old line can vanish only if the handler
    // empties the list before it adds the new one.
    log.lines.clear();
    call(MARK_LEFT, {0, 1});
    EXPECT_EQ(status, (std::vector<std::string>{"No conflicts"}));
    EXPECT_TRUE(red(0).empty());
}

// Enter has two meanings: as the first key it is bound like any other, and once a key has been
// accepted it clicks OK. The accepted count at +12 decides, so {28, 28} binds Enter and then
// confirms it, with the count staying at 1.
TEST_F(InputConfig, TheKeyboardCaptureTakesBindableKeysAndItsOwnCommands)
{
    const struct {
        std::vector<uint32_t> keys;
        uint8_t shown;
        std::string click; // the dialog button clicked, "" for none
        uint32_t refusals;
        uint32_t accepted; // the count of keys accepted (+12)
    } cases[] = {
        {{28}, 28, "", 0, 1},                   // a first Enter binds Enter
        {{28, 28}, 28, call_line("click", {OK_BUTTON, 0}), 0, 1},
        {{30, 28}, 30, call_line("click", {OK_BUTTON, 0}), 0, 1},
        {{59}, 0, "", 0, 1},                    // F1: no key
        {{60}, 44, "", 0, 1},                   // F2: the action's default
        {{1}, 100, call_line("click", {CANCEL_BUTTON, 0}), 0, 0},
        {{4, 4}, 0, "", 2, 0},                  // a digit key is refused
        {{87}, 0, "", 1, 0},                    // so is a function key
        {{74}, 0, "", 1, 0},                    // and keypad minus
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first key " << c.keys[0] << " of " << c.keys.size());
        open_dialog(100);
        // One call per key, as in one frame each; the state block carries the shown code and the
        // accepted count from one call to the next.
        for (uint32_t k : c.keys) {
            key = k;
            call(READ_KEYBOARD, {3});
        }
        EXPECT_EQ(g_rd8(DLG + 19u), c.shown);
        EXPECT_EQ(g_rd8(DLG + 17u), c.shown);
        EXPECT_EQ(g_rd32(0x50e5b8 + 12), c.accepted);
        const std::vector<std::string> clicks = log.starting("click(");
        EXPECT_EQ(clicks, c.click.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.click});
        // The closing bracket is replaced by a comma, so the search finds plays of sound 63
        // whatever further words follow, and cannot match a longer number that begins the same
        // way.
        const std::string refuse = call_line("bank_play", {BANK, 63});
        EXPECT_EQ(log.starting(refuse.substr(0, refuse.size() - 1) + ",").size(), c.refusals);
        // Two refused digits play the sound twice but add one line, so repeated refusals do not
        // fill the status list.
        if (c.refusals) {
            EXPECT_EQ(log.starting("list_add(").size(), 1u) << "the refusal is listed once";
        }
        // Escape leaves the opening 100 in place and needs no new label. Each other case must have
        // put the name of its code on the key label, code 0 included.
        if (c.shown != 100) {
            EXPECT_TRUE(std::count(log.lines.begin(), log.lines.end(),
                                   call_line("set_label", {KEY_LABEL, 0x3000000u + c.shown})));
        }
    }
}

// With inputs 0, 1, 5 and 49 present, keys 205, 208 and 15 move forward and 200 and 203 back,
// skipping absent codes. From 1 forward gives 5, from 49 forward wraps to 0, and from 0 back wraps
// to 49.
TEST_F(InputConfig, TheJoystickCaptureStepsThroughThePresentInputsOnly)
{
    g_fill(JOY_TABLE, 0, 50);
    for (uint32_t c : {0u, 1u, 5u, 49u})
        g_wr8(JOY_TABLE + c, 1);
    const struct {
        uint8_t from;
        uint32_t key, pad;
        uint8_t to;
    } cases[] = {
        {1, 205, 0, 5}, {5, 208, 0, 49}, {49, 15, 0, 0}, {0, 200, 0, 49}, {5, 203, 0, 1},
        {1, 0, 5, 5},   {1, 0, 6, 0},    {5, 59, 0, 0},  {1, 60, 0, 7},   {1, 60, 77, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " key " << c.key << " pad " << c.pad);
        open_dialog(c.from);
        key = c.key;
        pad = c.pad;
        // In the F2 cases pad doubles as the default to answer: 0 means the usual 7, and 77 stands
        // for one out of range.
        joy_default = c.key == 60 ? (c.pad ? c.pad : 7) : 7;
        call(READ_DEV4, {2});
        EXPECT_EQ(g_rd8(DLG + 19u), c.to);
    }
}

// With no joystick input present but none (code 0), every step goes round
// the 50 codes back to none: nothing is shown.
TEST_F(InputConfig, WithOnlyNonePresentTheJoystickStepsComeBackToIt)
{
    g_fill(JOY_TABLE, 0, 50);
    g_wr8(JOY_TABLE, 1);
    for (uint32_t k : {205u, 208u, 15u, 200u, 203u}) {
        open_dialog(0);
        key = k;
        call(READ_DEV4, {2});
        EXPECT_EQ(g_rd8(DLG + 18u), 0) << k;
        EXPECT_EQ(g_rd8(DLG + 19u), 0) << k;
        EXPECT_TRUE(log.starting("set_label(").empty()) << k;
    }
}

// While the dialog is open Accept does nothing but return the focus to the dialog's key label, so
// the screen cannot be left from under it.
TEST_F(InputConfig, AcceptWritesBothColumnsAndSavesThem)
{
    open_dialog(100);
    call(ACCEPT, {0});
    EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("focus", {KEY_LABEL})}));
    g_wr32(DLG + 0u, 0);
    log.lines.clear();
    call(ACCEPT, {0});
    EXPECT_EQ(g_rd32(DONE), 1u);
    EXPECT_EQ(log.starting("set_device"),
              (std::vector<std::string>{call_line("set_device", {1, 1}), call_line("set_device", {4, 1})}));
    // The fourth call belongs to row 3, whose action is 5 and whose codes are 103 for the keyboard
    // and 3 for the joystick. The save has to be the last call, after both columns have been set.
    EXPECT_EQ(log.starting("pad_byte_set")[3], call_line("pad_byte_set", {5, 103}));
    EXPECT_EQ(log.starting("joy_set")[3], call_line("joy_set", {5, 3}));
    EXPECT_EQ(log.lines.back(), call_line("config_save"));
}

// Actions 2 and 3 share code 30, so rows 0 and 1 of either column end up equal. Only the keyboard
// column colours them. Action 4 answers 99, which is past the joystick's highest code 49 and is
// stored as 0.
TEST_F(InputConfig, DefaultsRelabelTheColumnAndOnlyTheKeyboardsMarksAreRecomputed)
{
    bound = {{2, 30}, {3, 30}, {4, 99}};
    call(DEFAULTS_LEFT, {0});
    EXPECT_EQ(g_rd8(KB_ROWS + 9u), 30);
    EXPECT_TRUE(std::count(log.lines.begin(), log.lines.end(), call_line("set_label", {button(0, 0), 0x300001e})));
    EXPECT_EQ(red(0), (std::vector<uint32_t>{0, 1}));

    log.lines.clear();
    call(DEFAULTS_RIGHT, {0});
    EXPECT_EQ(g_rd8(JOY_ROWS + 9u), 30);
    EXPECT_EQ(g_rd8(JOY_ROWS + ROW_SIZE * 2 + 9u), 0) << "an input past the table is none";
    EXPECT_TRUE(log.starting("colour(").empty());
}

// The script plays a whole dialog inside one call: {30, 28} takes 30, {30, 1} discards it and
// keeps 103, {28, 28} binds Enter and confirms it.
TEST_F(InputConfig, ARebindTakesTheCapturedKeyOrKeepsTheOldOneOnEscape)
{
    const struct {
        std::vector<uint32_t> keys;
        uint8_t code;
    } cases[] = {{{30, 28}, 30}, {{30, 1}, 103}, {{28, 28}, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size() + 100 * c.keys[1]);
        // The row is reset for each case because the case before may have left its own code there.
        g_wr8(KB_ROWS + ROW_SIZE * 3 + 9u, 103);
        script.assign(c.keys.begin(), c.keys.end());
        log.lines.clear();
        call(REBIND_LEFT, {button(0, 3)});
        // The clicked button is coloured 0xff00 before the dialog opens and gets the focus back at
        // the very end.
        EXPECT_EQ(log.lines.front(), call_line("colour", {button(0, 3), 0xff00}));
        EXPECT_TRUE(std::count(log.lines.begin(), log.lines.end(), call_line("inputcfg_setup", {1, 3})));
        // The binding is written after Escape too, with the unchanged 103, so the table and the
        // row agree whichever way the dialog ended.
        EXPECT_TRUE(std::count(log.lines.begin(), log.lines.end(), call_line("pad_byte_set", {5, c.code})));
        EXPECT_EQ(g_rd8(KB_ROWS + ROW_SIZE * 3 + 9u), c.code);
        EXPECT_EQ(g_rd32(DLG + 0u), 0u);
        EXPECT_EQ(log.lines.back(), call_line("focus", {button(0, 3)}));
    }
}

// The clicked widget is looked up among the column's own rows. A button of the other column, or 0,
// matches none and returns before a single engine call; with the dialog open, even a valid row
// only sends the focus back to it.
TEST_F(InputConfig, AClickOnNoRowOrWhileTheDialogIsOpenRebindsNothing)
{
    call(REBIND_RIGHT, {button(0, 3)}); // a keyboard row's button is no joystick row
    call(REBIND_LEFT, {0});
    EXPECT_TRUE(log.lines.empty());
    open_dialog(100);
    call(REBIND_LEFT, {button(0, 3)});
    EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("focus", {KEY_LABEL})}));
}

// The keyboard cannot be switched off: its button is set back on first, no device call is made,
// and the user is told by a message box. The last word, 48, is the Windows warning icon. Focus
// returns to the button after the box closes.
TEST_F(InputConfig, TheKeyboardButtonStaysOnAndSaysSo)
{
    const uint32_t kb = g_rd32(KB_BUTTON);
    call(DEVICE_BUTTON, {kb});
    EXPECT_EQ(log.lines.front(), call_line("check_set", {kb, 1}));
    EXPECT_TRUE(log.starting("set_device").empty());
    EXPECT_EQ(log.starting("MessageBoxA"),
              (std::vector<std::string>{call_line("MessageBoxA", {0, T_KEYBOARD_STAYS, T_KEYBOARD_STAYS_CAPTION, 48})}));
    EXPECT_EQ(log.lines.back(), call_line("focus", {kb}));
}

// A click asks for the opposite of the button's present check, and set_device is called only if
// that differs from the setting. Unchecked with setting 0 switches on, checked with setting 1
// switches off, and unchecked with setting 1 needs no call.
TEST_F(InputConfig, TheJoystickColumnFollowsItsSetting)
{
    const uint32_t joy = g_rd32(JOY_BUTTON);
    const struct {
        uint32_t setting, checked;
        std::vector<std::string> set_device;
        uint32_t button_on, rows_on;
    } cases[] = {
        {0, 0, {call_line("set_device", {4, 1})}, 1, 0},
        {1, 1, {call_line("set_device", {4, 0})}, 1, 1},
        {1, 0, {}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.checked);
        device = c.setting;
        checked = c.checked;
        log.lines.clear();
        call(TOGGLE_RIGHT, {joy});
        EXPECT_EQ(log.starting("set_device"), c.set_device);
        // The check is turned over in each case, even where the device call was not needed.
        EXPECT_TRUE(std::count(log.lines.begin(), log.lines.end(), call_line("check_set", {joy, c.checked ? 0u : 1u})));
        EXPECT_TRUE(std::count(log.lines.begin(), log.lines.end(), call_line("enable", {joy, c.button_on})));
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), call_line("enable", {button(1, 7), c.rows_on})), 1);
        EXPECT_EQ(log.starting("set_label").size(), 16u);
    }
    // Not present: the button and every row are disabled.
    device = 2;
    log.lines.clear();
    call(DEVICE_RIGHT);
    EXPECT_TRUE(std::count(log.lines.begin(), log.lines.end(), call_line("enable", {joy, 0})));
    for (uint32_t k = 0; k < ROWS; k++)
        EXPECT_TRUE(std::count(log.lines.begin(), log.lines.end(), call_line("enable", {button(1, k), 0}))) << k;
}

// The keyboard column asks for device kind 1, the joystick column for kind 4.
TEST_F(InputConfig, EachDeviceColumnAsksForItsOwnKind)
{
    for (const auto& [fn, kind] : {std::pair{DEVICE_LEFT, 1u}, std::pair{DEVICE_RIGHT, 4u}}) {
        log.lines.clear();
        call(fn);
        EXPECT_EQ(log.starting("device_type"), std::vector<std::string>{call_line("device_type", {kind})});
    }
}

// Of the 32 row buttons one is set to 0, leaving 31, and the two device buttons make 33. The
// missing widget is passed over, and the background picture is released after the widgets.
TEST_F(InputConfig, TheScreensWidgetsAreDestroyedWhereTheyExist)
{
    g_wr32(JOY_ROWS + ROW_SIZE * 4 + 12u, 0);
    call(DESTROY);
    EXPECT_EQ(log.starting("destroy").size(), 2u + 31u);
    EXPECT_EQ(log.lines.back(), call_line("release_picture", {BACKGROUND}));
}

// The screen and the dialog made by the bound set-up over stand-ins that
// make widgets in guest memory.
struct InputScreen : InputConfig {
    // next is the last address handed out. polls counts questions to input_check, end_action is
    // the control action that finally answers yes, and code is what the engine reports for the row
    // the dialog opens on.
    uint32_t next = 0x2200000, mice = 0, polls = 0, end_action = 20, code = 0;
    // Lowering this makes later allocations fail, to reach the paths for widgets that could not be
    // made.
    int allocations_left = 1000;

    InputScreen() : InputConfig(true)
    {
        const struct {
            uint32_t address;
            const char* name;
        } more[] = {
            {gf::mem_alloc, "alloc"},
            {gf::widget_create_text_button, "create_button"},
            {gf::widget_create_panel, "create_panel"},
            {gf::widget_create_sprite, "create_edit"},
            {gf::widget_image_create, "create_label"},
            {gf::widget_set_colors, "set_colors"},
            {gf::widget_set_nav_keys, "nav_keys"},
            {gf::widget_set_keys, "set_keys"},
            {gf::widget_set_keys_alt, "set_keys_alt"},
            {gf::widget_set_nav_links, "links"},
            {gf::show_window, "show"},
            {gf::file_build_path, "build_path"},
            {gf::render_set_background, "load_picture"},
            {gf::present_frame, "present"},
            {gf::input_table_byte, "code_for_kind"},
            {gf::mouse_inputs, "mouse_inputs"},
            {gf::input_check, "input_check"},
            {gf::inputcfg_load_data, "load_data"},
            {M_COLOUR_B, "colour_b"},
            {M_COLOUR_C, "colour_c"},
            {M_FLAG, "flag"},
            {M_HANDLER, "handler"},
        };
        for (const auto& m : more)
            kit::stand_in_anyway(log, m.address, m.name);
        g_wr32(CLASS + 180, M_COLOUR_B);
        g_wr32(CLASS + 184, M_COLOUR_C);
        g_wr32(CLASS + F_FLAG_METHOD, M_FLAG);
        g_wr32(CLASS + F_CLICK_HANDLER, M_HANDLER);
        // Mouse input names follow the same scheme as the keys, with 0x3200000 plus the code.
        for (uint32_t c = 0; c < 8; c++)
            g_wr32(MOUSE_NAMES + 4 * c, 0x3200000 + c);
        // Keeps the answer function of the fixture below. Names not handled here fall through to
        // it, so key, bound and the other base fields work for the derived tests as well.
        auto base = log.answer;
        log.answer = [this, base](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "alloc") {
                // Once the allowance is spent each call returns 0. With 3 allowed, the widgets get
                // 0x2200200, 0x2200400 and 0x2200600, and the fourth request fails.
                if (allocations_left-- <= 0)
                    return 0;
                // Addresses are never reused, so a logged word identifies one widget for the whole
                // test. A thousand blocks of 0x200 bytes end well below the object that the last
                // fixture keeps at 0x2300000.
                next += 0x200;
                return next;
            }
            // Each creator is given the widget's memory as its first word. Writing the class
            // pointer at +52 is needed because the screen calls colour, handler and destroy
            // methods through it.
            if (name.rfind("create_", 0) == 0) {
                g_wr32(w[0] + 52, CLASS);
                return w[0];
            }
            if (name == "build_path")
                return w[0];
            if (name == "mouse_inputs")
                return mice;
            if (name == "code_for_kind")
                return code;
            if (name == "input_check")
                return ++polls >= 3 && w[0] == end_action ? 1 : 0;
            return base(name, w);
        };
        log.lines.clear();
    }
    uint32_t count(const std::string& line) const
    {
        // Compares whole lines, so every word of the call has to match, not just its beginning.
        return uint32_t(std::count(log.lines.begin(), log.lines.end(), line));
    }
};

// The first five mouse entries are present whatever the mouse; each button adds one more, up to
// the eight entries. One button gives six, three give eight, and nine are held at eight.
TEST_F(InputScreen, TheScreenRunsUntilAControlActionEndsIt)
{
    const struct {
        uint32_t mice, end_action;
        uint8_t mouse[8];
    } cases[] = {
        {0, 20, {1, 1, 1, 1, 1, 0, 0, 0}},
        {1, 21, {1, 1, 1, 1, 1, 1, 0, 0}},
        {3, 20, {1, 1, 1, 1, 1, 1, 1, 1}},
        {9, 21, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mice);
        mice = c.mice;
        end_action = c.end_action;
        // The question count restarts with each case, otherwise the later screens would end on
        // their first frame.
        polls = 0;
        log.lines.clear();
        // Leaves an old result in place beforehand; the call must still return 0.
        g_wr32(RESULT, 7);
        EXPECT_EQ(call(0x45f2dc), 0u);
        EXPECT_EQ(g_rd32(DONE), 1u);
        for (uint32_t i = 0; i < 8; i++)
            EXPECT_EQ(g_rd8(MOUSE_TABLE + i), c.mouse[i]) << i;
        EXPECT_EQ(log.starting("input_poll").size(), 2u);
        // The 38 widgets are 32 row buttons, two device buttons and four along the bottom.
        EXPECT_EQ(log.starting("destroy(").size(), 38u) << "every widget the screen made goes";
        EXPECT_EQ(log.lines.back(), call_line("release_picture", {BACKGROUND}));
    }
}

// The answers for actions 2, 3 and 4 land in rows 0, 1 and 2. Code 77 is a valid key but is beyond
// the joystick names, so the same answer is kept on the left and becomes 0 on the right.
TEST_F(InputScreen, TheRowsHoldTheBoundCodesWithTheirNamesAndLinks)
{
    bound = {{2, 30}, {3, 77}, {4, 30}};
    device = 2;
    call(gf::inputcfg_create_widgets);
    const uint32_t kb = g_rd32(KB_BUTTON), accept = g_rd32(BOTTOM_BUTTONS), kb_def = g_rd32(BOTTOM_BUTTONS + 8);
    for (uint32_t column = 0; column < 2; column++) {
        const uint32_t row0 = column ? JOY_ROWS : KB_ROWS;
        // The first word of a row is 1 for the keyboard column and 2 for the joystick column. The
        // joystick's 2 is not the kind used to ask the engine, which is 4.
        EXPECT_EQ(g_rd32(row0 + 0u), column ? 2u : 1u);
        EXPECT_EQ(g_rd32(row0 + ROW_SIZE * 5 + 4u), (column ? 200u : 180u) + 5);
        EXPECT_EQ(g_rd8(row0 + ROW_SIZE * 5 + 8u), 7);
        EXPECT_EQ(g_rd8(row0 + 9u), 30);
        EXPECT_EQ(g_rd8(row0 + ROW_SIZE + 9u), column ? 0 : 77) << "an input past the names is none";
        EXPECT_EQ(count(call_line("set_label", {g_rd32(row0 + 12u), (column ? 0x3100000u : 0x3000000u) + 30})),
                  1u);
    }
    EXPECT_EQ(g_rd8(DEVICE_RECORDS + 3), 8) << "a device not present";
    // Rows 0 and 2 both hold 30, so creating the widgets already marks conflicts before any key is
    // changed.
    EXPECT_EQ(red(0), (std::vector<uint32_t>{0, 2}));
    const uint32_t kb15 = g_rd32(KB_ROWS + ROW_SIZE * 15 + 12u);
    // For row 0 the words after the widget are up to the keyboard button, down to row 1, left and
    // right both to the joystick's row 0, then back-tab to the keyboard button and tab to the
    // joystick button.
    EXPECT_EQ(count(call_line("links", {g_rd32(KB_ROWS + 12u), kb, g_rd32(KB_ROWS + ROW_SIZE + 12u),
                                        g_rd32(JOY_ROWS + 12u), g_rd32(JOY_ROWS + 12u), kb,
                                        g_rd32(JOY_BUTTON)})),
              1u);
    EXPECT_EQ(count(call_line("links", {accept, kb15, kb, kb_def, g_rd32(BOTTOM_BUTTONS + 4), kb_def,
                                        g_rd32(BOTTOM_BUTTONS + 4)})),
              1u);
    EXPECT_EQ(count(call_line("handler", {g_rd32(JOY_ROWS + 12u), H_REBIND_RIGHT})), 1u);
    EXPECT_EQ(count(call_line("focus", {accept})), 1u);
    EXPECT_EQ(log.starting("show(").size(), 38u);
}

// The screen's six buttons whole (id, text, flags, x, y, width, height), the
// rows' geometry, every button's keys, colours and click handler, and the six
// buttons' links (up, down, left, right, back-tab, tab).
TEST_F(InputScreen, TheScreensButtonsWhole)
{
    call(gf::inputcfg_create_widgets);
    // The addresses are written out here, not taken from the header's names, so the placement is
    // checked without relying on those constants.
    const uint32_t kb = g_rd32(0x50e108), joy = g_rd32(0x50e10c), accept = g_rd32(0x50e414),
                   cancel = g_rd32(0x50e418), kb_def = g_rd32(0x50e41c), joy_def = g_rd32(0x50e420);
    const struct {
        uint32_t w;
        std::string made, handler;
    } buttons[] = {
        {kb, call_line("create_button", {kb, 0, 111, 0x4e0716, 3, 19, 47, 135, 23}),
         call_line("handler", {kb, 0x461ae0})},
        {joy, call_line("create_button", {joy, 0, 112, 0x4e0717, 3, 486, 47, 135, 23}),
         call_line("handler", {joy, 0x461b48})},
        {accept, call_line("create_button", {accept, 0, 150, 0x4e0718, 1, 172, 449, 140, 23}),
         call_line("handler", {accept, 0x461924})},
        {cancel, call_line("create_button", {cancel, 0, 151, 0x4e0719, 1, 328, 449, 140, 23}),
         call_line("handler", {cancel, 0x4618f8})},
        {kb_def, call_line("create_button", {kb_def, 0, 152, 0x4e071a, 1, 16, 449, 140, 23}),
         call_line("handler", {kb_def, 0x4619e4})},
        {joy_def, call_line("create_button", {joy_def, 0, 153, 0x4e071b, 1, 484, 449, 140, 23}),
         call_line("handler", {joy_def, 0x461a68})},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(count(b.made), 1u) << b.made;
        EXPECT_EQ(count(b.handler), 1u) << b.handler;
        EXPECT_EQ(count(call_line("set_colors", {b.w, 0x0cc0ff, 0x0c0c0c})), 1u) << b.made;
    }
    for (uint32_t k = 0; k < 16; k++) {
        const uint32_t left = g_rd32(0x50e114 + 16 * k + 12), right = g_rd32(0x50e214 + 16 * k + 12);
        // Rows are 22 apart and 20 high, which leaves a gap of 2. Row 15 lies at 407 and ends at
        // 427, above the bottom buttons at 449.
        const uint32_t y = 77 + 22 * k;
        EXPECT_EQ(count(call_line("create_button", {left, 0, 180 + k, 0x4e071c, 1, 16, y, 140, 20})), 1u) << k;
        EXPECT_EQ(count(call_line("create_button", {right, 0, 200 + k, 0x4e071d, 1, 484, y, 140, 20})), 1u) << k;
        EXPECT_EQ(count(call_line("handler", {left, 0x461c10})), 1u) << k;
        EXPECT_EQ(count(call_line("handler", {right, 0x461dc0})), 1u) << k;
        EXPECT_EQ(count(call_line("nav_keys", {left, 183, 182, 0, 0})), 1u) << k;
        EXPECT_EQ(count(call_line("nav_keys", {right, 183, 182, 0, 0})), 1u) << k;
    }
    // The totals catch an extra widget or colour call that the line-by-line checks would not
    // notice.
    EXPECT_EQ(log.starting("create_button(").size(), 38u);
    EXPECT_EQ(log.starting("set_colors(").size(), 38u);
    // The two device buttons take their keys through set_keys and not nav_keys, which is why the
    // nav_keys total below is 36, not 38. The joystick button has one more key, given through
    // set_keys_alt.
    EXPECT_EQ(log.starting("set_keys("), (std::vector<std::string>{call_line("set_keys", {kb, 180, 181, 0}),
                                                                    call_line("set_keys", {joy, 176, 177, 0})}));
    EXPECT_EQ(log.starting("set_keys_alt("), (std::vector<std::string>{call_line("set_keys_alt", {joy, 213, 0, 0})}));
    for (const std::string& keys :
         {call_line("nav_keys", {accept, 202, 199, 0, 0}), call_line("nav_keys", {cancel, 120, 119, 0, 0}),
          call_line("nav_keys", {kb_def, 179, 178, 0, 0}), call_line("nav_keys", {joy_def, 175, 174, 0, 0})})
        EXPECT_EQ(count(keys), 1u) << keys;
    EXPECT_EQ(log.starting("nav_keys(").size(), 36u);

    auto row = [](uint32_t rows, uint32_t k) { return g_rd32(rows + 16 * k + 12); };
    const uint32_t kb0 = row(0x50e114, 0), kb15 = row(0x50e114, 15), joy0 = row(0x50e214, 0), joy15 = row(0x50e214, 15);
    // Tab and back-tab have to agree. Tab goes from kb to its first row, then joy and its first
    // row; from kb_def it goes on through accept, cancel and joy_def, and back to kb. Back-tab
    // from kb_def returns to the joystick's first row.
    for (const std::string& links : {
             call_line("links", {kb, kb_def, kb0, joy, joy, joy_def, kb0}),
             call_line("links", {joy, joy_def, joy0, kb, kb, kb0, joy0}),
             call_line("links", {kb_def, kb15, kb, joy_def, accept, joy0, accept}),
             call_line("links", {accept, kb15, kb, kb_def, cancel, kb_def, cancel}),
             call_line("links", {cancel, joy15, joy, accept, joy_def, accept, joy_def}),
             call_line("links", {joy_def, joy15, joy, cancel, kb_def, cancel, kb}),
         })
        EXPECT_EQ(count(links), 1u) << links;
}

// The dialog's five help lines by device kind, whole and in order.
TEST_F(InputScreen, TheDialogsHelpLinesByDeviceKindWhole)
{
    const struct {
        uint32_t kind, lines[5];
    } cases[] = {
        {1, {0x4e0739, 0x4e075a, 0x4e0781, 0x4e07a7, 0x4e07d0}},
        {4, {0x4e07dd, 0x4e07fe, 0x4e0826, 0x4e0850, 0x4e0875}},
        {2, {0x4e0899, 0x4e08b7, 0x4e08df, 0x4e0909, 0x4e092e}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        log.lines.clear();
        call(gf::inputcfg_setup, {c.kind, 4});
        const uint32_t help = g_rd32(0x50e438);
        std::vector<std::string> want, got;
        for (uint32_t line : c.lines)
            want.push_back(call_line("list_add", {help, line}));
        // The status list receives list_add calls as well, so the lines are filtered by their
        // first word, the help list's own address.
        for (const std::string& l : log.starting("list_add("))
            if (kit::call_words(l).front() == help)
                got.push_back(l);
        EXPECT_EQ(got, want);
        // Closes the dialog so that the next kind builds its widgets anew.
        call(gf::inputcfg_destroy_car_panel);
    }
}

TEST_F(InputScreen, WidgetsThatCouldNotBeMadeAreSkipped)
{
    // Three widgets can be made before memory runs out, so Cancel has no widget and its pointer
    // stays 0. The dialog then gets none at all, and both set-ups must go on without using the
    // missing ones.
    allocations_left = 3;
    call(gf::inputcfg_create_widgets);
    EXPECT_EQ(g_rd32(BOTTOM_BUTTONS + 4), 0u);
    EXPECT_EQ(log.starting("show(").size(), 3u);
    call(gf::inputcfg_setup, {1, 2});
    EXPECT_EQ(g_rd32(DLG_KEY), 0u);
    log.lines.clear();
    call(DESTROY);
    call(gf::inputcfg_destroy_car_panel);
    // Three is what the screen managed to create. Closing the dialog adds nothing, as its seven
    // pointers are 0.
    EXPECT_EQ(log.starting("destroy(").size(), 3u);
}

// The dialog's seven widgets whole (kept at 0x50e428 on), their navigation
// keys and links (up, down, left, right, back-tab, tab).
TEST_F(InputScreen, TheDialogsWidgetGeometryKeysAndLinks)
{
    call(gf::inputcfg_setup, {1, 4});
    uint32_t w[7];
    // The seven pointers lie next to each other: OK, Cancel, name, current, help, status and key.
    // They are read back first because the addresses come from the allocator.
    for (uint32_t i = 0; i < 7; i++)
        w[i] = g_rd32(0x50e428 + 4 * i);
    const uint32_t ok = w[0], cancel = w[1], key = w[6];
    std::vector<std::string> made;
    // Gathers every kind of creator under one prefix, so the order of creation across the kinds is
    // compared too.
    for (const std::string& l : log.lines)
        if (l.rfind("create_", 0) == 0)
            made.push_back(l);
    EXPECT_EQ(made, (std::vector<std::string>{
                        call_line("create_button", {ok, 0, 300, 0x4e0734, 1, 172, 393, 140, 23}),
                        call_line("create_button", {cancel, 0, 301, 0x4e0735, 1, 328, 393, 140, 23}),
                        call_line("create_label", {w[2], 0, 302, 0x4e0736, 11, 327, 193, 132, 22}),
                        call_line("create_label", {w[3], 0, 303, 0x4e0737, 11, 327, 218, 132, 22}),
                        call_line("create_panel", {w[4], 0, 304, 0x200000, 180, 96, 278, 90}),
                        call_line("create_panel", {w[5], 0, 305, 0x200000, 174, 300, 290, 82}),
                        call_line("create_edit", {key, 0, 306, 0x4e0738, 2048, 326, 264, 132, 22}),
                    }));
    EXPECT_EQ(log.starting("nav_keys("), (std::vector<std::string>{call_line("nav_keys", {ok, 206, 205, 0, 0}),
                                                                    call_line("nav_keys", {cancel, 120, 119, 0, 0})}));
    // The key label, OK and Cancel form a closed tab ring in that order. The label has no arrow
    // links, which is why its four middle words are 0.
    EXPECT_EQ(log.starting("links("), (std::vector<std::string>{
                                          call_line("links", {key, 0, 0, 0, 0, cancel, ok}),
                                          call_line("links", {ok, key, key, cancel, cancel, key, cancel}),
                                          call_line("links", {cancel, key, key, ok, ok, ok, key}),
                                      }));
}

// The panel creator takes (panel, parent, id, style, x, y, width, height): the
// dialog's help and status panels, style 0x200000.
TEST_F(InputScreen, TheDialogsPanelsAreMadeWithTheCreatorsEightWords)
{
    call(gf::inputcfg_setup, {1, 4});
    const std::vector<std::string> made = log.starting("create_panel(");
    // Stops here if the number of panels is wrong, because the loop below indexes made by case.
    ASSERT_EQ(made.size(), 2u);
    const struct {
        std::vector<uint32_t> words; // after the panel and its parent
    } cases[] = {
        {{304, 0x200000, 180, 96, 278, 90}},
        {{305, 0x200000, 174, 300, 290, 82}},
    };
    for (size_t i = 0; i < 2; i++) {
        const std::vector<uint32_t> w = kit::call_words(made[i]);
        // The length must hold before the first two words are skipped. A creator call with a word
        // too few or too many ends the test at this point.
        ASSERT_EQ(w.size(), 8u) << made[i];
        EXPECT_EQ(std::vector<uint32_t>(w.begin() + 2, w.end()), cases[i].words) << made[i];
    }
}

// Row 4 has action 6, so that is what the engine is asked for. A code with no name, such as
// joystick 200 or mouse 9, is shown under the name of code 0, while the state bytes keep the raw
// code.
TEST_F(InputScreen, TheDialogShowsTheRowsCodeByDeviceKind)
{
    const struct {
        uint32_t kind, code, name, help;
    } cases[] = {
        {1, 30, 0x300001e, 0x4e0739}, {4, 7, 0x3100007, 0x4e07dd}, {2, 3, 0x3200003, 0x4e0899},
        {4, 200, 0x3100000, 0x4e07dd}, // past the joystick's names: shown as none
        {2, 9, 0x3200000, 0x4e0899},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.code);
        code = c.code;
        log.lines.clear();
        call(gf::inputcfg_setup, {c.kind, 4});
        EXPECT_EQ(log.starting("code_for_kind"), (std::vector<std::string>{call_line("code_for_kind", {c.kind, 6})}));
        for (uint32_t off : {16u, 17u, 18u, 19u})
            EXPECT_EQ(g_rd8(DLG + off), c.code) << off;
        const uint32_t key = g_rd32(DLG_KEY);
        EXPECT_EQ(count(call_line("set_label", {key, c.name})), 1u);
        EXPECT_EQ(count(call_line("set_label", {g_rd32(DLG_CURRENT), c.name})), 1u);
        // Action entries are 8 bytes, so the offset 32 is the name pointer of row 4.
        EXPECT_EQ(count(call_line("set_label", {g_rd32(DLG_NAME), g_rd32(ACTIONS + 32)})), 1u);
        EXPECT_EQ(count(call_line("list_add", {g_rd32(DLG_HELP), c.help})), 1u);
        EXPECT_EQ(log.starting("list_add(").size(), 5u + 1u) << "five help lines and the status line";
        EXPECT_EQ(count(call_line("handler", {g_rd32(DLG_OK), H_DLG_OK})), 1u);
        EXPECT_EQ(log.lines.back(), call_line("focus", {key}));

        // Closing destroys the seven widgets, then releases the picture, and sets the pointers to
        // 0, so no address of a destroyed widget is left behind.
        log.lines.clear();
        call(gf::inputcfg_destroy_car_panel);
        EXPECT_EQ(log.starting("destroy(").size(), 7u);
        EXPECT_EQ(log.lines.back(), call_line("release_picture", {DLG_PICTURE}));
        for (uint32_t i = 0; i < 7; i++)
            EXPECT_EQ(g_rd32(DLG_OK + 4 * i), 0u) << i;
    }
    // Rows run from 0 to 15; row 16 is turned away with 0.
    EXPECT_EQ(call(gf::inputcfg_setup, {1, 16}), 0u);
}

// The object form of the dialog over stand-ins for the engine's widget classes.
struct KeyObject : InputScreen {
    static constexpr uint32_t OBJ = 0x2300000, M_CLOSE = 0x41f028;
    // found is handed out once, like key, and then reads as 0; direction keeps its value until a
    // test changes it.
    uint32_t found = 0, direction = 0;

    KeyObject()
    {
        using namespace keydlg;
        const struct {
            uint32_t address;
            const char* name;
        } more[] = {
            {gf::dialog_create, "dialog_ctor"},
            {gf::picture_button_create, "button_ctor"},
            {gf::widget_base_create, "base_ctor"},
            {gf::create_button, "dlg_button"},
            {gf::create_static, "static"},
            {gf::object_set_owner, "owner"},
            {gf::brush_set, "brush"},
            {gf::widget_face_colour_set, "set_40"},
            {gf::widget_text_colour_set, "set_3c"},
            {gf::widget_destroy, "widget_destroy"},
            {gf::gdi_free, "gdi_free"},
            {gf::block_header, "block"},
            {gf::mem_free, "free_block"},
            {gf::object_delete, "free"},
            {gf::key_state_find_pressed, "find_key"},
            {gf::key_states_clear, "clear_keys"},
            {gf::joy_direction, "joy_direction"},
            {M_CLOSE, "close"},
        };
        for (const auto& m : more)
            kit::stand_in_anyway(log, m.address, m.name);
        // The object uses the game's own class table, so just the close entry is redirected there.
        g_wr32(keydlg::CLASS + keydlg::M_CLOSE, M_CLOSE);
        g_strput(0x4e0ac2, "Also: ", 7);
        auto base = log.answer;
        log.answer = [this, base](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "find_key")
                return std::exchange(found, 0);
            if (name == "joy_direction")
                return direction;
            // Answers with the address 4 bytes before the object, as if a small header preceded
            // it. The array form of deletion has to free that address and not the object's.
            if (name == "block")
                return w[0] - 4;
            return base(name, w);
        };
        // Runs the constructor at 0x462168 on OBJ, then drops its calls from the log so that each
        // test begins with a constructed object and an empty log.
        call(0x462168, {OBJ});
        log.lines.clear();
    }
    // Joystick inputs 0, 1, 5 and 49 present, mouse inputs 0, 2 and 7.
    static void present_joystick_and_mouse()
    {
        using namespace keydlg;
        g_fill(JOY_TABLE, 0, 50);
        for (uint32_t c : {0u, 1u, 5u, 49u})
            g_wr8(JOY_TABLE + c, 1);
        g_fill(MOUSE_TABLE, 0, 8);
        for (uint32_t c : {0u, 2u, 7u})
            g_wr8(MOUSE_TABLE + c, 1);
    }
    // Sets the object as if it were already built for this kind, row and code, without making its
    // widgets. The code is kept as a 32-bit word, where 0xffffffff means none chosen, while
    // candidate and shown are bytes.
    void open(uint32_t kind, uint32_t row, uint8_t shown)
    {
        g_wr32(OBJ + keydlg::O_KIND, kind);
        g_wr32(OBJ + keydlg::O_ROW, row);
        g_wr32(OBJ + keydlg::O_CODE, shown);
        g_wr8(OBJ + keydlg::O_CANDIDATE, shown);
        g_wr8(OBJ + keydlg::O_SHOWN, shown);
        log.lines.clear();
    }
    // The calls of a function whose first word is w.
    std::vector<std::string> calls_on(const std::string& name, uint32_t w) const
    {
        // Swaps the closing bracket for a comma so that any further words may follow, while the
        // first word still has to match in full.
        const std::string line = call_line(name, {w});
        return log.starting(line.substr(0, line.size() - 1) + ",");
    }
};

TEST_F(KeyObject, ConstructionAndDestructionCoverEveryMember)
{
    using namespace keydlg;
    // A new object defaults to the keyboard. Row and code begin as 0xffffffff, which later code
    // takes as no row and no code, since 0 is a valid value for both.
    EXPECT_EQ(g_rd32(OBJ + O_CLASS), keydlg::CLASS);
    EXPECT_EQ(g_rd32(OBJ + O_KIND), 1u);
    EXPECT_EQ(g_rd32(OBJ + O_ROW), 0xffffffffu);
    EXPECT_EQ(g_rd32(OBJ + O_CODE), 0xffffffffu);
    EXPECT_EQ(g_rd32(OBJ + O_LABEL + 52), TEXT_CLASS);
    // A null object is turned away with 0 before any engine call.
    EXPECT_EQ(call(0x462168, {0}), 0u);
    EXPECT_TRUE(log.lines.empty());

    EXPECT_EQ(call(0x4621f8, {OBJ, 2}), OBJ);
    EXPECT_EQ(log.starting("widget_destroy").size(), 8u);
    EXPECT_EQ(log.starting("gdi_free").size(), 8u);
    // Each button's four drawing objects, the 20-byte members at +108 .. +168.
    std::vector<std::string> freed = log.starting("gdi_free"), members;
    for (uint32_t button : {108u, 300u})
        for (uint32_t member : {108u, 128u, 148u, 168u})
            members.push_back(call_line("gdi_free", {OBJ + button + member}));
    std::sort(freed.begin(), freed.end());
    std::sort(members.begin(), members.end());
    EXPECT_EQ(freed, members);
    EXPECT_EQ(log.lines.front(), call_line("widget_destroy", {OBJ + O_LABEL, 0}));
    EXPECT_EQ(log.lines.back(), call_line("free", {OBJ}));
    log.lines.clear();
    // Flag 4 takes the array path: it asks for the block that belongs to the object and frees
    // that, here OBJ - 4. Flag 2 frees the object's own address. Both return the object.
    EXPECT_EQ(call(0x4621f8, {OBJ, 4}), OBJ);
    EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("block", {OBJ, ARRAY_TYPE}),
                                                   call_line("free_block", {OBJ - 4})}));
}

// Building starts from code 0, so the codes found afterwards must have come from the engine's
// answer. Row 3 asks for action 5, and an unset row asks for action 0. Joystick 99 and mouse 9
// have no name and are labelled as none.
TEST_F(KeyObject, BuildingShowsTheCodeByDeviceKind)
{
    using namespace keydlg;
    const struct {
        uint32_t kind, row, code, help, name;
    } cases[] = {
        {1, 3, 30, 0x4e0b21, 0x300001e}, {4, 3, 7, 0x4e0b5b, 0x3100007}, {2, 3, 3, 0x4e0bda, 0x3200003},
        {4, 3, 99, 0x4e0b5b, 0x3100000}, {2, 0xffffffff, 9, 0x4e0bda, 0x3200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.code);
        code = c.code;
        open(c.kind, c.row, 0);
        EXPECT_EQ(call(0x462a88, {OBJ}), 1u);
        const uint32_t action = c.row < 16 ? c.row + 2 : 0;
        EXPECT_EQ(log.starting("code_for_kind"), (std::vector<std::string>{call_line("code_for_kind", {c.kind, action})}));
        for (uint32_t off : {O_OPENING, O_CANDIDATE, O_SHOWN})
            EXPECT_EQ(g_rd8(OBJ + off), c.code) << off;
        EXPECT_EQ(count(call_line("set_label", {OBJ + O_HELP, c.help})), 1u);
        EXPECT_EQ(count(call_line("set_label", {OBJ + O_CURRENT, c.name})), 1u);
        EXPECT_EQ(count(call_line("set_label", {OBJ + O_LABEL, c.name})), 1u);
        // Without a valid row there is no action to name, so the name text is left alone.
        EXPECT_EQ(calls_on("set_label", OBJ + O_NAME).size(), c.row < 16 ? 1u : 0u);
        EXPECT_EQ(count(call_line("owner", {OBJ + O_OK, OBJ, H_FIRST, 0, 0})), 1u);
        EXPECT_EQ(log.starting("static(").size(), 5u);
    }
}

// The two buttons and five texts with their ids and texts, and the key
// label's colours, whole.
TEST_F(KeyObject, BuildingMakesItsButtonsTextsAndColoursWhole)
{
    open(1, 3, 0);
    call(0x462a88, {OBJ});
    // Buttons take 192 bytes of the object each, from 108 and 300, and texts 84 each, from 492 to
    // 828. The ids 1 and 2 are the usual Windows ones for OK and Cancel.
    EXPECT_EQ(log.starting("dlg_button("), (std::vector<std::string>{
                                               call_line("dlg_button", {OBJ + 108, OBJ, 1, 0x4e0b1b}),
                                               call_line("dlg_button", {OBJ + 300, OBJ, 2, 0x4e0b1b}),
                                           }));
    EXPECT_EQ(log.starting("owner("), (std::vector<std::string>{
                                          call_line("owner", {OBJ + 108, OBJ, 0x462f60, 0, 0}),
                                          call_line("owner", {OBJ + 300, OBJ, 0x462f50, 0, 0}),
                                      }));
    EXPECT_EQ(log.starting("static("), (std::vector<std::string>{
                                           call_line("static", {OBJ + 492, OBJ, 0xffffffff, 0x4e0b1c}),
                                           call_line("static", {OBJ + 576, OBJ, 1000, 0x4e0b1d}),
                                           call_line("static", {OBJ + 660, OBJ, 1003, 0x4e0b1e}),
                                           call_line("static", {OBJ + 744, OBJ, 1001, 0x4e0b1f}),
                                           call_line("static", {OBJ + 828, OBJ, 1002, 0x4e0b20}),
                                       }));
    // The key label at 828 alone is recoloured: brush and set_40 get white, set_3c gets black.
    EXPECT_EQ(log.starting("brush("), std::vector<std::string>{call_line("brush", {OBJ + 828, 0xffffff})});
    EXPECT_EQ(log.starting("set_40("), std::vector<std::string>{call_line("set_40", {OBJ + 828, 0xffffff})});
    EXPECT_EQ(log.starting("set_3c("), std::vector<std::string>{call_line("set_3c", {OBJ + 828, 0})});
    EXPECT_EQ(calls_on("set_label", OBJ + 492),
              std::vector<std::string>{call_line("set_label", {OBJ + 492, 0x4e0c53})});
}

// A refused key such as 4 leaves the shown 50 and puts up the refusal text. Escape shows that text
// too but sets the code to 0. The binding is written at once, and only if the code changed, so
// pressing 50 again writes nothing.
TEST_F(KeyObject, TheKeyboardTakesBindableKeysAndNamesARowThatHoldsOne)
{
    using namespace keydlg;
    g_strput(0x4e0aa6, "Refused", 8);
    const struct {
        uint32_t key;
        uint8_t shown;
        bool refused;
    } cases[] = {{30, 30, false}, {4, 50, true}, {87, 50, true}, {1, 0, true}, {50, 50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        open(1, 3, 50);
        found = c.key;
        call(0x4622fc, {OBJ});
        EXPECT_EQ(g_rd8(OBJ + O_SHOWN), c.shown);
        EXPECT_EQ(g_rd32(OBJ + O_CODE), c.shown);
        EXPECT_EQ(count(call_line("set_label", {OBJ + O_STATUS, 0x4e0aa6})), c.refused ? 1u : 0u);
        EXPECT_EQ(log.starting("pad_byte_set").size(), c.shown != 50 ? 1u : 0u);
        EXPECT_EQ(log.lines.front(), call_line("find_key", {KEYBOARD}));
    }
    open(1, 0xffffffff, 50);
    found = 30;
    call(0x4622fc, {OBJ});
    EXPECT_EQ(g_rd8(OBJ + O_SHOWN), 30);
    EXPECT_TRUE(log.starting("pad_byte_set").empty()) << "no row, no action to bind";
    // Another keyboard row with the new key is named in the status line.
    open(1, 3, 50);
    g_wr8(KB_ROWS + ROW_SIZE * 9 + 9u, 30);
    found = 30;
    call(0x4622fc, {OBJ});
    // The status text is built in guest memory, so the log has only its address. The hexadecimal
    // word after the comma is parsed and the text is read from there, which works while that
    // buffer still holds it.
    const std::string last = calls_on("set_label", OBJ + O_STATUS).back();
    EXPECT_EQ(kit::guest_scratch(0).text(uint32_t(std::stoul(last.substr(last.find(',') + 1), nullptr, 16))),
              "Also: Action9");
}

TEST_F(KeyObject, JoystickAndMouseStepThroughTheirPresentInputsOnly)
{
    using namespace keydlg;
    present_joystick_and_mouse();
    // The fixture gives joystick row k the code k, so row 5 would conflict with input 5. Setting
    // the codes to 0 keeps conflict texts out of the stepping cases.
    for (uint32_t k = 0; k < ROWS; k++)
        g_wr8(JOY_ROWS + ROW_SIZE * k + 9u, 0);
    // Unlike the screen's own dialog, an absent input does not clear the code: joystick 6 leaves 1
    // and shows a text, as does 200, which is past the table. Mouse steps run over eight codes, so
    // from 2 down gives 7, and from 7 down wraps to 0.
    const struct {
        uint32_t kind;
        uint8_t from;
        uint32_t key, input;
        uint8_t to;
        uint32_t status; // the status text given, 0 for none
    } cases[] = {
        {4, 1, 205, 0, 5, 0},      {4, 49, 15, 0, 0, 0},      {4, 0, 200, 0, 49, 0},  {4, 1, 0, 5, 5, 0},
        {4, 1, 0, 6, 1, 0x4e0ad1}, {4, 1, 0, 200, 1, 0x4e0ad1}, {4, 5, 1, 0, 0, 0},   {4, 5, 30, 0, 5, 0},
        {2, 2, 208, 0, 7, 0},      {2, 7, 208, 0, 0, 0},      {2, 0, 203, 0, 7, 0},   {2, 2, 0, 3, 2, 0x4e0af6},
        {2, 2, 0, 7, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int(c.from) << " key " << c.key << " input " << c.input);
        open(c.kind, 2, c.from);
        key = c.key;
        // A joystick input arrives through the pad's last button and a mouse input through
        // joy_direction. The source of the other kind is held at 0 so that it cannot supply the
        // code.
        pad = c.kind == 4 ? c.input : 0;
        direction = c.kind == 2 ? c.input : 0;
        call(c.kind == 4 ? 0x462500 : 0x4627c4, {OBJ});
        EXPECT_EQ(g_rd8(OBJ + O_SHOWN), c.to);
        EXPECT_EQ(g_rd32(OBJ + O_CODE), c.to);
        EXPECT_EQ(calls_on("set_label", OBJ + O_STATUS),
                  c.status ? std::vector<std::string>{call_line("set_label", {OBJ + O_STATUS, c.status})}
                           : std::vector<std::string>{});
    }
    // A row of the column that holds the new input is a conflict.
    open(4, 2, 1);
    g_wr8(JOY_ROWS + ROW_SIZE * 6 + 9u, 5);
    key = 205;
    call(0x462500, {OBJ});
    EXPECT_EQ(calls_on("set_label", OBJ + O_STATUS),
              (std::vector<std::string>{call_line("set_label", {OBJ + O_STATUS, 0x4e0aed})}));
}

// Any row of the column other than the dialog's own, row 0 among them, that
// holds the new input shows the column's conflict text.
TEST_F(KeyObject, AnotherRowWithTheNewInputShowsItsColumnsConflictText)
{
    using namespace keydlg;
    present_joystick_and_mouse();
    // Row 2 is the dialog's own. A new input that it already holds is no conflict, so the text
    // stays unset there, while rows 0, 6 and 15 show it.
    const struct {
        uint32_t kind;
        uint8_t from, to; // Down steps the joystick from 1 to 5, the mouse from 2 to 7
        uint32_t row, text; // the row that holds the new input; the text shown, 0 for none
    } cases[] = {
        {4, 1, 5, 6, 0x4e0aed}, {4, 1, 5, 0, 0x4e0aed}, {4, 1, 5, 15, 0x4e0aed}, {4, 1, 5, 2, 0},
        {2, 2, 7, 0, 0x4e0b12}, {2, 2, 7, 9, 0x4e0b12}, {2, 2, 7, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " row " << c.row);
        for (uint32_t k = 0; k < ROWS; k++) {
            // The code bytes of both columns, at +9 of each row, are cleared so that the one row
            // written next is the only one that can match.
            g_wr8(0x50e21d + 16 * k, 0);
            g_wr8(0x50e31d + 16 * k, 0);
        }
        g_wr8((c.kind == 4 ? 0x50e21d : 0x50e31d) + 16 * c.row, c.to);
        open(c.kind, 2, c.from);
        key = 208;
        call(c.kind == 4 ? 0x462500 : 0x4627c4, {OBJ});
        EXPECT_EQ(g_rd32(OBJ + O_CODE), c.to);
        EXPECT_EQ(calls_on("set_label", OBJ + O_STATUS),
                  c.text ? std::vector<std::string>{call_line("set_label", {OBJ + O_STATUS, c.text})}
                         : std::vector<std::string>{});
    }
}

TEST_F(KeyObject, OkWritesTheCodeToTheScreensRowAndCloses)
{
    using namespace keydlg;
    // Opening with 0 and then setting the code to 5 shows that OK uses the code word, not the
    // shown byte. The screen's row takes 5, its button is relabelled, and then the dialog closes.
    open(4, 3, 0);
    g_wr32(OBJ + O_CODE, 5);
    call(0x462d90, {OBJ});
    EXPECT_EQ(g_rd8(JOY_ROWS + ROW_SIZE * 3 + 9u), 5);
    EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("set_label", {button(1, 3), 0x3100005}),
                                                   call_line("close", {OBJ})}));
    // No row, no code chosen, and code 50, one past the joystick's highest, each skip the write.
    // The dialog still closes, and the row keeps the 5 from the first OK.
    for (const auto& [row, code] : {std::pair{0xffffffffu, 5u}, std::pair{3u, 0xffffffffu}, std::pair{3u, 50u}}) {
        open(4, row, 0);
        g_wr32(OBJ + O_CODE, code);
        call(0x462d90, {OBJ});
        EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("close", {OBJ})})) << row << " " << code;
        EXPECT_EQ(g_rd8(JOY_ROWS + ROW_SIZE * 3 + 9u), 5);
    }
}

// The screen's block, the dialog's state, the game's tables and texts and
// the handlers these tests reach by name, pinned whole.
TEST(InputConfigLayout, TheBlocksTablesTextsAndHandlersWhole)
{
    // Records placed at address 0 turn each field's address into its offset. The tables lie end to
    // end: sixteen rows of 16 bytes from 0x50e114 reach 0x50e214, where the joystick rows begin,
    // so a wrong size would make one table run into the next.
    const std::pair<int64_t, int64_t> fields[] = {
        {DONE, 0x50e100}, {RESULT, 0x50e104}, {KB_BUTTON, 0x50e108}, {JOY_BUTTON, 0x50e10c},
        {KB_ROWS, 0x50e114}, {JOY_ROWS, 0x50e214}, {ROW_SIZE, 16}, {ROWS, 16},
        {row{0}.kind().address(), 0}, {row{0}.id().address(), 4}, {row{0}.action().address(), 8},
        {row{0}.code().address(), 9}, {row{0}.conflict().address(), 10}, {row{0}.button().address(), 12},
        {BOTTOM_BUTTONS, 0x50e414}, {DLG_OK, 0x50e428}, {DLG_CANCEL, 0x50e42c}, {DLG_NAME, 0x50e430},
        {DLG_CURRENT, 0x50e434}, {DLG_HELP, 0x50e438}, {DLG_STATUS, 0x50e43c}, {DLG_KEY, 0x50e440},
        {DLG_PICTURE, 0x50e444}, {DLG_WIDGETS, 7}, {BACKGROUND, 0x50e4f8}, {DEVICE_RECORDS, 0x50e5ac},
        {DLG, 0x50e5b8}, {dialog_state{0}.open().address(), 0}, {dialog_state{0}.waiting().address(), 4},
        {dialog_state{0}.accepted().address(), 8}, {dialog_state{0}.count().address(), 12},
        {dialog_state{0}.opening().address(), 16},
        {dialog_state{0}.result().address(), 17}, {dialog_state{0}.candidate().address(), 18},
        {dialog_state{0}.shown().address(), 19},
        {KEY_TABLE, 0x50e5cc}, {MOUSE_TABLE, 0x50e6cc}, {JOY_TABLE, 0x50e6d4}, {JOY_HIGHEST, 49},
        {ACTIONS, 0x4e7a44}, {KB_NAMES, 0x4e755c}, {JOY_NAMES, 0x4e797c}, {MOUSE_NAMES, 0x4e795c},
        {ACCEPT_COUNTER, 0x4e7554}, {REFUSE_COUNTER, 0x4e7558},
        {SOUND_ACCEPT, 24}, {SOUND_REFUSE, 63},
        {T_CONFLICT[0], 0x4e098a}, {T_CONFLICT[1], 0x4e09ed}, {T_HEAD[0], 0x4e0999}, {T_HEAD[1], 0x4e09fc},
        {T_ADDED[0], 0x4e09a7}, {T_ADDED[1], 0x4e0a0a}, {T_KB_REFUSE_HEAD, 0x4e0952}, {T_KB_REFUSE, 0x4e096e},
        {T_JOY_REFUSE_HEAD, 0x4e09b5}, {T_JOY_REFUSE, 0x4e09d1}, {T_KEYBOARD_STAYS, 0x4e0a89},
        {T_KEYBOARD_STAYS_CAPTION, 0x4e0a7b}, {T_BACKGROUND, 0x4e0700}, {T_DLG_PICTURE, 0x4e071e},
        {F_COLOR_METHOD, 176}, {F_FLAG_METHOD, 192}, {F_CHECK_READ, 200}, {F_CHECK_SET, 208},
        {F_CLICK_HANDLER, 224}, {gf::widget_set_nav_links, 0x4a70ac},
        {H_DEVICE_BUTTON, 0x461ae0}, {H_TOGGLE_RIGHT, 0x461b48}, {H_ACCEPT, 0x461924}, {H_CANCEL, 0x4618f8},
        {H_DEFAULTS_LEFT, 0x4619e4}, {H_DEFAULTS_RIGHT, 0x461a68}, {H_REBIND_LEFT, 0x461c10},
        {H_REBIND_RIGHT, 0x461dc0}, {H_DLG_OK, 0x461f6c}, {H_DLG_CANCEL, 0x461f84},
        {keydlg::O_CLASS, 52}, {keydlg::O_KIND, 88}, {keydlg::O_ROW, 92}, {keydlg::O_CODE, 96},
        {keydlg::O_OPENING, 100}, {keydlg::O_KEY, 101}, {keydlg::O_JOY, 102}, {keydlg::O_MOUSE, 103},
        {keydlg::O_CANDIDATE, 104}, {keydlg::O_SHOWN, 105}, {keydlg::O_OK, 108}, {keydlg::O_CANCEL, 300},
        {keydlg::O_STATUS, 492}, {keydlg::O_HELP, 576}, {keydlg::O_NAME, 660}, {keydlg::O_CURRENT, 744},
        {keydlg::O_LABEL, 828}, {keydlg::CLASS, 0x4e5008}, {keydlg::TEXT_CLASS, 0x4e50fc},
        {keydlg::ARRAY_TYPE, 0x4e4fe0}, {keydlg::KEYBOARD, 0x50ea98}, {keydlg::H_FIRST, 0x462f60},
        {keydlg::H_SECOND, 0x462f50}, {keydlg::M_CLOSE, 200}, {keydlg::MOUSE_ROWS, 0x50e314},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

} // namespace
} // namespace input_config_test
