/*
 * Turns the input found on a call into a new key or joystick code for the configuration screen's
 * dialog. The two readers poll the input, read the first key and set a candidate in the dialog
 * state, which stays in place between calls. show_candidate then copies a changed candidate to the
 * shown and result codes, and the row is passed on for marking. Enter and Escape end the capture
 * by clicking the dialog's own buttons. icfg_play, behind the accept and refuse tones here, also
 * serves the key dialog.
 */
#include "game/engine/calls.h"
#include "game/match/input_config.h"
#include "game/platform/sound_bank.h"
#include "game/shell/game_flow.h"

#include <string_view>

using namespace icfg;

namespace {

constexpr uint32_t LINE = 0, LINE_SIZE = 256; // in the adapter's frame
constexpr uint32_t ESCAPE = 1, TAB = 15, ENTER = 28, F1 = 59, F2 = 60, UP = 200, LEFT = 203, RIGHT = 205, DOWN = 208;

const dialog_state dlg = screen.dialog();

void play(const rt_callbacks* cb, uint32_t sound, uint32_t counter) { icfg_play(cb, sound, counter); }

void accept(const rt_callbacks* cb) { play(cb, SOUND_ACCEPT, ACCEPT_COUNTER); }

void click(const rt_callbacks* cb, uint32_t button)
{
    if (button)
        en_call(cb, gf::button_click, button, 0);
}
// The dialog's OK and Cancel buttons.
void click_ok(const rt_callbacks* cb) { click(cb, screen.dialog_widgets()[0]); }
void click_cancel(const rt_callbacks* cb) { click(cb, screen.dialog_widgets()[1]); }

// The status list shows b under its head a once, however often a key is refused.
void refuse(const rt_callbacks* cb, uint32_t a, uint32_t b)
{
    play(cb, SOUND_REFUSE, REFUSE_COUNTER);
    // A refusal also drops the candidate, so show_candidate, run later in the same call, replaces
    // a shown nonzero code with code 0 and its name.
    dlg.candidate() = 0;
    const uint32_t list = screen.dialog_status(), line = cb->frame + LINE;
    // Emptied first, so a list_text that writes nothing leaves an empty string to compare and not
    // old frame contents.
    guest::array<char, LINE_SIZE>{line}[0] = 0;
    en_call(cb, gf::list_text, list, 0, line);
    char got[LINE_SIZE], want[LINE_SIZE];
    g_strget(line, got, sizeof got);
    g_strget(a, want, sizeof want);
    if (std::string_view(got) != want) {
        en_call(cb, gf::list_reset, list);
        en_call(cb, gf::list_add, list, b);
    }
}

// The candidate, once it differs from the shown code, is shown and made the result.
bool show_candidate(const rt_callbacks* cb, uint32_t names)
{
    const uint8_t candidate = dlg.candidate();
    // Without this test the label, the result and the marks would be redone on calls that change
    // nothing.
    if (candidate == dlg.shown())
        return false;
    if (const uint32_t key = screen.dialog_key())
        en_call(cb, gf::widget_set_label, key, uint32_t(guest::array<uint32_t, 256>(names)[candidate]));
    dlg.shown() = candidate;
    dlg.result() = candidate;
    return true;
}

// The range test comes first, as c may be a full word from the pad and the codes stop at 49.
bool joy_present(uint32_t c) { return c <= JOY_HIGHEST && screen.joystick_table()[c] != 0; }

// Code 0 is always present, so the step ends; the count bounds a damaged table.
uint8_t joy_step(uint8_t c, int by)
{
    for (uint32_t i = 0; i <= JOY_HIGHEST; i++) {
        // Wraps at both ends: 49 steps up to 0, and 0 steps down to 49. If no code is present, 50
        // steps bring a c within range back to where it began.
        c = by > 0 ? (c >= JOY_HIGHEST ? 0 : uint8_t(c + 1)) : (c == 0 ? uint8_t(JOY_HIGHEST) : uint8_t(c - 1));
        if (joy_present(c))
            break;
    }
    return c;
}

} // namespace

void icfg_play(const rt_callbacks* cb, uint32_t sound, uint32_t counter)
{
    const uint32_t bank = shell_sound_bank;
    if (!bank)
        return;
    // Method 0 plays a program, method 1 follows the update.
    const guest::array<uint32_t, 2> methods{sound_bank_object(bank).methods()};
    const guest::ref<uint32_t> played{counter};
    const uint32_t n = played;
    en_call_at(cb, methods[0], {bank, sound, 0, 0, 99, n, 0});
    played = n + 1;
    en_call(cb, gf::sound_manager_update_thunk, bank);
    en_call_at(cb, methods[1], {bank});
}

uint32_t icfg_read_keyboard(const rt_callbacks* cb, uint32_t k)
{
    if (k >= ROWS)
        return 0;
    en_call(cb, gf::input_poll);
    const uint32_t ch = en_call(cb, gf::first_key);
    // Read before the branches raise it: an Enter taken as the key on this call still sees 0
    // further down and does not confirm itself at once.
    const uint32_t count = dlg.count();
    if (ch != 0 && ch != dlg.shown()) {
        if (ch < 256 && screen.key_table()[ch]) {
            // While the count is 0, Enter is taken as a key like the others; after that it
            // confirms.
            if (ch == ENTER && count > 0) {
                click_ok(cb);
            } else {
                accept(cb);
                dlg.candidate() = uint8_t(ch);
                dlg.count() = count + 1;
            }
        } else if (ch == F1) {
            accept(cb);
            dlg.candidate() = 0;
            dlg.count() = count + 1;
        } else if (ch == F2) {
            accept(cb);
            dlg.count() = count + 1;
            const uint32_t action = screen.row_of(0, k).action();
            dlg.candidate() = uint8_t(en_call(cb, gf::keyboard_edit_binding, action));
        } else if (ch == ESCAPE) {
            click_cancel(cb);
        } else {
            refuse(cb, T_KB_REFUSE_HEAD, T_KB_REFUSE);
        }
    }
    // Enter may be the code already shown, which the test above passes over; here it can still
    // confirm.
    if (ch == dlg.shown() && ch == ENTER && count > 0)
        click_ok(cb);
    if (show_candidate(cb, KB_NAMES) && dlg.candidate() != 0)
        mt_inputcfg_mark_left(cb, k, 1);
    return 0;
}

uint32_t icfg_read_joystick(const rt_callbacks* cb, uint32_t k)
{
    if (k >= ROWS)
        return 0;
    en_call(cb, gf::input_poll);
    const uint32_t key = en_call(cb, gf::first_key);
    const uint32_t c = en_call(cb, gf::pad_last_button);
    const uint8_t shown = dlg.shown();
    switch (key) {
    case 0:
        if (c != 0 && c != shown) {
            if (joy_present(c)) {
                accept(cb);
                dlg.candidate() = uint8_t(c);
            } else {
                refuse(cb, T_JOY_REFUSE_HEAD, T_JOY_REFUSE);
            }
        }
        break;
    case ESCAPE:
        click_cancel(cb);
        break;
    case ENTER:
        click_ok(cb);
        break;
    case TAB:
    case RIGHT:
    case DOWN:
    case UP:
    case LEFT:
        accept(cb);
        dlg.candidate() = joy_step(dlg.candidate(), key == UP || key == LEFT ? -1 : 1);
        break;
    case F1:
        if (shown != 0) {
            accept(cb);
            dlg.candidate() = 0;
        }
        break;
    case F2: {
        const uint8_t action = screen.row_of(1, k).action();
        // Kept as a full word for the range test: cut to a byte first, 257 would pass as 1.
        const uint32_t d = en_call(cb, gf::joy_edit_binding, action);
        // A default past the inputs there are names for is left alone.
        if (d != shown && d <= JOY_HIGHEST) {
            accept(cb);
            dlg.candidate() = uint8_t(d);
        }
        break;
    }
    default:
        // Only the tone here; refuse would also drop the candidate and write to the status list.
        play(cb, SOUND_REFUSE, REFUSE_COUNTER);
        break;
    }
    if (show_candidate(cb, JOY_NAMES))
        mt_inputcfg_mark_right(cb, k, 1);
    return 0;
}
