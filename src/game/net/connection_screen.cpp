/*
 * Runs the screen on which the player picks a network connection, edits a name and callsign, and
 * joins, hosts or leaves. netui_run drives it: it closes the old session, has the widgets built
 * and polls until something marks the screen done through finish(). Choosing a row enables the
 * join and host buttons; netui_connect then hands the names and the chosen entry to the game. The
 * functions share words of the session object and pass texts through one scratch record in the
 * adapter's frame. The edit fields must be read before the widgets are freed.
 */
#include "game/net/connection_screen.h"

#include "game/engine/dplay.h"
#include "game/engine/session.h"
#include "game/engine/windows.h"
#include "game/net/screen_calls.h"
#include "host/runtime/game_functions.h"

namespace {

using namespace netui;

// The same address serves as the base of the screen's own words and as the argument that session
// calls such as session_close take.
constexpr uint32_t S = net_session.address();

// The screen's own functions, called at their guest addresses as handlers are.
constexpr uint32_t F_LEAVE = 0x465cbc;

// The game's texts.
constexpr uint32_t T_EMPTY_NAME = 0x4e1406, T_EMPTY_CALLSIGN = 0x4e1407, T_WARN_CONNECTION = 0x4e1428,
                   T_WARN_CAPTION = 0x4e1449, T_WARN_TEXT = 0x4e145c, T_NONE_CAPTION = 0x4e1348,
                   T_NONE_TEXT = 0x4e1368, T_LAST_READ = 0x4e13d6, T_LAST_WRITTEN = 0x4e14d1;

constexpr uint32_t WS_VSCROLL = 0x200000;
// DirectInput scan codes of the keys netui_run tests: J joins, N hosts and C leaves.
constexpr uint32_t DIK_J = 0x24, DIK_C = 0x2e, DIK_N = 0x31;

// Scratch in the adapter's frame: a text, the registry key, a size word
// and the value names.
struct connection_scratch : guest::record<connection_scratch, 304> {
    using record::record;
    // The name, the callsign and list rows pass through this one buffer in turn, so a text has to
    // be used or copied before the next read overwrites it.
    auto text() const { return fields<char, 0, 256>(); }
    auto key() const { return field<uint32_t, 256>(); }
    auto size_word() const { return field<uint32_t, 260>(); }
    // The longest value name used here, NetPlayerCallsign, takes 18 of the 32 bytes with its
    // terminator.
    auto value() const { return fields<char, 272, 32>(); }
    reg_key reg() const { return {key().address(), size_word().address()}; }
};

// Widget i is the word at 0x48 + 4 * i of the session object: the join button, index 3, lies at
// 0x54.
constexpr connection_words screen{S};
uint32_t screen_widget(uint32_t i) { return screen.widgets()[i]; }
// Sets both words that netui_run looks at. It does not leave the loop by itself, and a later call
// in the same pass replaces the earlier result.
void finish(uint32_t result)
{
    screen.done() = 1;
    screen.result() = int32_t(result);
}

// Puts a host string where guest code can read it. The address stays the same from call to call,
// so a name holds only until the next call.
uint32_t value_name(const rt_callbacks* cb, const char* name)
{
    const uint32_t value = connection_scratch(cb->frame).value().address();
    g_strput(value, name, 32);
    return value;
}

// The selected item's data, or 0 without a selection.
uint32_t selected_entry(uint32_t list)
{
    // The cursor is tested first, and a failed data read also becomes 0, so callers have one value
    // to test for "nothing selected".
    if (!list || call(gf::list_get_cursel, list) == LB_ERR)
        return 0;
    const uint32_t data = call(gf::list_select_current, list);
    return data == LB_ERR ? 0 : data;
}

// Switches join and host together; the leave button is untouched, so a way out remains when there
// is no connection. The invalidate makes the new state visible.
void enable_buttons(uint32_t enable)
{
    for (uint32_t i : {NU_JOIN, NU_HOST})
        if (screen_widget(i)) {
            call(gf::window_enable, screen_widget(i), enable);
            call(gf::invalidate, screen_widget(i), 0, 1);
        }
}

} // namespace

uint32_t build_connection_screen(const rt_callbacks* cb)
{
    const reg_key reg = connection_scratch(cb->frame).reg();
    reg.prepare();
    const uint32_t main = call(gf::main_window_get);
    const uint32_t players = net_session.players().get();
    const uint32_t name_block = call(gf::player_name_block, players),
                   callsign_block = call(gf::callsign_block, players);
    // lstrcmpA gives 0 for equal texts, so a block that still equals the empty text is replaced by
    // the default and any other content is kept.
    const uint32_t name = win("lstrcmpA", {name_block, T_EMPTY_NAME}) ? name_block : uint32_t(nu::default_name);
    const uint32_t callsign =
        win("lstrcmpA", {callsign_block, T_EMPTY_CALLSIGN}) ? callsign_block : uint32_t(nu::default_callsign);

    create(screen.widgets()[NU_LIST].address(), LIST_SIZE, gf::widget_create_panel, main, 121, WS_VSCROLL, 18, 117, 291,
           164);
    create(screen.widgets()[NU_NAME].address(), EDIT_SIZE, gf::widget_create_sprite, main, 151, name, 0, 18, 311, 291,
           18);
    create(screen.widgets()[NU_CALLSIGN].address(), EDIT_SIZE, gf::widget_create_sprite, main, 161, callsign, 0, 18,
           360, 291, 18);
    const uint32_t bx[3] = {16, 250, 484};
    // The loop relies on NU_JOIN, NU_HOST and NU_LEAVE being consecutive: b = 1 fills the host
    // button's word, with id 181 at x = 250.
    for (uint32_t b = 0; b < 3; b++)
        create(screen.widgets()[NU_JOIN + b].address(), BUTTON_SIZE, gf::widget_create_text_button, main, 180 + b, 0, 1,
               bx[b], 449, 140, 23);

    const uint32_t bitmaps[3][4] = {{123, 121, 0, 122}, {125, 124, 0, 209}, {120, 119, 0, 0}};
    const uint32_t handlers[3] = {gf::netui_connect_a, gf::netui_connect_b, F_LEAVE};
    for (uint32_t b = 0; b < 3; b++) {
        const uint32_t w = screen_widget(NU_JOIN + b);
        if (!w)
            continue;
        call(gf::widget_set_nav_keys, w, bitmaps[b][0], bitmaps[b][1], bitmaps[b][2], bitmaps[b][3]);
        call(gf::widget_set_colors, w, BUTTON_COLOUR_A, BUTTON_COLOUR_B);
        // Join and host get the same two functions that the J and N keys call in netui_run.
        class_op(w, OP_PRESS, {handlers[b]});
    }
    for (uint32_t i : {NU_LIST, NU_NAME, NU_CALLSIGN})
        style(screen_widget(i));
    if (const uint32_t list = screen_widget(NU_LIST)) {
        class_op(list, OP_SELECT_A, {gf::netui_select});
        class_op(list, OP_SELECT_B, {gf::netui_select});
    }

    // Names remembered in the registry replace the labels given at creation. A value that cannot
    // be read leaves its label as it was.
    const uint32_t text = connection_scratch(cb->frame).text().address();
    if (reg.open()) {
        if (reg.read(value_name(cb, "NetPlayerName"), text) && screen_widget(NU_NAME))
            call(gf::widget_set_label, screen_widget(NU_NAME), text);
        if (reg.read(value_name(cb, "NetPlayerCallsign"), text) && screen_widget(NU_CALLSIGN))
            call(gf::widget_set_label, screen_widget(NU_CALLSIGN), text);
    }
    reg.close();

    const uint32_t list = screen_widget(NU_LIST), edit = screen_widget(NU_NAME), sign = screen_widget(NU_CALLSIGN),
                   join = screen_widget(NU_JOIN), host = screen_widget(NU_HOST), leave = screen_widget(NU_LEAVE);
    // Up, down, left, right, back-tab, tab.
    const uint32_t nav[6][7] = {{list, 0, 0, 0, 0, leave, edit},        {edit, list, sign, 0, 0, list, sign},
                                  {sign, edit, join, 0, 0, edit, join},   {join, sign, list, leave, host, sign, host},
                                  {host, sign, list, join, leave, join, leave},
                                  {leave, sign, list, host, join, host, list}};
    for (const auto& l : nav)
        links(l);

    call(gf::game_loop_run);
    for (uint32_t i = 0; i < NU_WIDGET_COUNT; i++)
        if (screen_widget(i))
            call(gf::show_window, screen_widget(i), SW_SHOW);
    // Without a usable join button the focus falls to leave, so the keyboard starts on a button
    // that can act.
    if (join && call(gf::window_enabled, join))
        call(gf::widget_set_focus, join);
    else if (leave)
        call(gf::widget_set_focus, leave);
    return 0;
}

uint32_t select_connection(const rt_callbacks* cb, uint32_t list)
{
    if (!list)
        return 0;
    const uint32_t items = call(gf::list_count, list);
    if (items == 0 || items == LB_ERR)
        return 0;
    const uint32_t index = call(gf::list_get_cursel, list);
    const uint32_t connections = uint32_t(screen.connections());
    // The row must lie below the engine's connection count, since the list may hold rows without a
    // connection behind them. With 3 connections, rows 0 to 2 pass and row 3 is ignored.
    if (index == LB_ERR || !connections || int32_t(index) >= int32_t(call(gf::connection_count, connections)))
        return 0;
    enable_buttons(1);
    // Records the entry's data, not its row number.
    screen.chosen() = call(gf::list_select_current, list);
    g_fill(connection_scratch(cb->frame).text().address(), 0, TEXT_SIZE);
    call(gf::list_text, list, index, connection_scratch(cb->frame).text().address());
    return 0;
}

uint32_t netui_connect(const rt_callbacks* cb, uint32_t code)
{
    // The result is set before the work below, so the loop in netui_run ends after this press.
    finish(code);
    const uint32_t players = net_session.players().get(), text = connection_scratch(cb->frame).text().address();
    edit_text(screen_widget(NU_NAME), text);
    // The name has to be handed over before the callsign is read into the same buffer.
    call(gf::copy_player_name, players, text);
    edit_text(screen_widget(NU_CALLSIGN), text);
    call(gf::copy_callsign, players, text);

    const reg_key reg = connection_scratch(cb->frame).reg();
    reg.prepare();
    const uint32_t entry = selected_entry(screen_widget(NU_LIST));
    screen.chosen() = entry;
    // The warning needs an entry to name; without one there is nothing to connect.
    if (!entry)
        return 0;
    // The warning is for one particular connection name and does not stop the connect, which goes
    // on once the box is closed.
    if (call(gf::strcmp, player_slot(entry).name().address(), T_WARN_CONNECTION) == 0)
        win("MessageBoxA", {call(gf::main_window_get), T_WARN_TEXT, T_WARN_CAPTION, MB_ICONEXCLAMATION});
    // The row's text, not its index, is what gets remembered, so netui_run can find the connection
    // again when the list order differs.
    g_fill(text, 0, TEXT_SIZE);
    call(gf::list_text, screen_widget(NU_LIST), call(gf::list_get_cursel, screen_widget(NU_LIST)), text);
    // Ends the text even if the row filled the whole buffer.
    guest::array<char, TEXT_SIZE>{text}[TEXT_SIZE - 1] = 0;
    call(gf::dsound_create, S, entry);
    if (reg.open())
        reg.write(T_LAST_WRITTEN, text);
    reg.close();
    return 0;
}

uint32_t netui_connect_join(const rt_callbacks* cb) { return netui_connect(cb, NU_JOIN_RESULT); }
uint32_t netui_connect_host(const rt_callbacks* cb) { return netui_connect(cb, NU_HOST_RESULT); }

uint32_t free_connection_screen(const rt_callbacks*)
{
    // The list is emptied while its widget still exists; the loop below then destroys it with the
    // others.
    if (screen_widget(NU_LIST))
        call(gf::list_reset, screen_widget(NU_LIST));
    for (uint32_t i = 0; i < NU_WIDGET_COUNT; i++)
        if (const uint32_t w = screen_widget(i))
            class_op(w, OP_DESTROY, {2});
    return 0;
}

uint32_t netui_run(const rt_callbacks* cb)
{
    const reg_key reg = connection_scratch(cb->frame).reg();
    reg.prepare();
    // Hooks 1 and 2 of the application and their user data are cleared.
    const application_object app{EN_APP};
    for (uint32_t k : {1u, 2u}) {
        app.hook_data()[k] = 0;
        app.hooks()[k] = 0;
    }
    // Any session still open is closed before the player can choose a new connection.
    call(gf::session_close, S);
    call(gf::netui_build);
    nu::first_pass = 1;
    screen.done() = 0;
    screen.result() = 0;
    const uint32_t text = connection_scratch(cb->frame).text().address();
    for (;;) {
        const uint32_t list = screen_widget(NU_LIST);
        // Repeated on every pass, so join and host stay disabled for as long as the list is empty.
        if (list && call(gf::list_count, list) == 0)
            enable_buttons(0);
        if (nu::first_pass) {
            // A count of 0 or a negative error both end the screen. first_pass then stays 1, but
            // the loop is left in this same pass, so the message appears once.
            if (int32_t(call(gf::connections_fill_list, uint32_t(screen.connections()), list)) < 1) {
                call(gf::flip_to_gdi);
                win("MessageBoxA", {call(gf::main_window_get), T_NONE_TEXT, T_NONE_CAPTION, MB_ICONEXCLAMATION});
                finish(NU_LEAVE_RESULT);
            } else {
                nu::first_pass = 0;
            }
            if (reg.open() && reg.read(T_LAST_READ, text) && list) {
                const uint32_t at = call(gf::list_find_exact, list, 0, text);
                if (at != LB_ERR) {
                    call(gf::list_set_cursel, list, at);
                    // Moving the cursor from code sends no selection notice in a Win32 list box,
                    // so the handler is called by hand to enable the buttons and record the entry.
                    call(gf::netui_select, list);
                }
            }
            reg.close();
        }
        call(gf::input_poll);
        // Only the low byte of the answer counts. The cancel test comes second, so it wins when
        // both actions are down.
        if (call(gf::input_check, ACTION_LEAVE, 0) & 0xff)
            finish(NU_LEAVE_RESULT);
        if (call(gf::input_check, ACTION_CANCEL, 0) & 0xff)
            finish(NU_CANCEL_RESULT);
        // The keys do what the buttons do, so the next screen has a
        // connection and the player's names.
        if (call(gf::key_down, DIK_C))
            finish(NU_LEAVE_RESULT);
        else if (call(gf::key_down, DIK_J))
            call(gf::netui_connect_a);
        else if (call(gf::key_down, DIK_N))
            call(gf::netui_connect_b);
        if (screen.done() != 1)
            continue;
        const uint32_t result = uint32_t(screen.result());
        // Leaving or cancelling closes the session; joining and hosting keep it for the next
        // screen.
        if (result == NU_LEAVE_RESULT || result == NU_CANCEL_RESULT) {
            call(gf::session_close, S);
        } else if (result == NU_JOIN_RESULT || result == NU_HOST_RESULT) {
            if (reg.open()) {
                // The fields are read again here, while the widgets still exist, because
                // netui_free below destroys them.
                edit_text(screen_widget(NU_NAME), text);
                reg.write(value_name(cb, "NetPlayerName"), text);
                edit_text(screen_widget(NU_CALLSIGN), text);
                reg.write(value_name(cb, "NetPlayerCallsign"), text);
            }
            reg.close();
        }
        call(gf::netui_free);
        return result;
    }
}
