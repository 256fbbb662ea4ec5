/*
 * Runs the waiting room of a network match, where players chat and mark themselves ready and the
 * host starts the match, locks the session or removes players. lobby_run has the windows built,
 * sets the host or member role, and loops until the done word in the session object is 1, which
 * finish() sets. The button handlers reach the windows and flags through the same session words. A
 * player's state is kept in the members' and players' lists and goes out through publish() or
 * control messages. If this machine becomes host during the loop, the windows are rebuilt in host
 * form. After a start, the match setup is filled in before the windows go.
 */
#include "game/net/lobby.h"

#include "game/engine/calls.h"
#include "game/engine/dplay.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/net/guest_state.h"
#include "game/net/screen_calls.h"
#include "game/shell/game_setup.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <utility>

namespace {

using namespace netui;

constexpr uint32_t S = net_session.address();
// The tries each player of a network match starts with.
constexpr uint8_t NET_TRIES = 5;

// The lobby's own functions and the handlers of its buttons.
constexpr uint32_t F_START = 0x4672fc;
constexpr uint32_t F_CHAT_CHOSEN = 0x4675c0;
constexpr uint32_t F_LOCK_TOGGLE = 0x467638;
constexpr uint32_t F_KICK = 0x4676d0;
constexpr uint32_t F_TO_TITLE = 0x467594;
constexpr uint32_t F_TO_BACK = 0x4675a8;
constexpr uint32_t F_SEND_ALL = 0x46761c;

constexpr uint32_t T_CHAT_EDIT = 0x4e1583, T_CHAT_KEY_EMPTY = 0x4e154c, T_CHAT_KEY_CLEAR = 0x4e154d,
                   T_REMOVED_CAPTION = 0x4e154e, T_REMOVED_TEXT = 0x4e155f, T_ROW_ITEM = 0x4e1685,
                   T_ROW_NO_RECIPIENT = 0x4e1686, T_RECEIVED_NO_RECIPIENT = 0x4e168b, T_CHOSEN_CLEAR = 0x4e16d4,
                   T_TYPES_END = 0x4e16aa;
// Titles and widths are matched by column index, so a column added to one table needs its entry in
// the others and in the loops of build_lobby.
constexpr uint32_t MEMBER_TITLES[4] = {0x4e15ae, 0x4e15ba, 0x4e15c7, 0x4e15d5},
                   HOST_TITLES[4] = {0x4e1584, 0x4e1590, 0x4e159d, 0x4e15ab}, PLAYER_WIDTHS[4] = {203, 201, 152, 42},
                   CHAT_TITLES[3] = {0x4e15d8, 0x4e15de, 0x4e15e7}, CHAT_WIDTHS[3] = {102, 402, 100};
constexpr uint32_t BITMAPS[4] = {134, 173, 132, 133};

constexpr uint32_t LISTVIEW_SIZE = 84, PLAYER_VIEW_STYLE = 0x4009, CHAT_VIEW_STYLE = 0x4001;
constexpr uint32_t ACTION_CHAT = 18, DPSET_GUARANTEED = 2, ALLOW_AGAIN = 142;
// The order matters: build_lobby creates the four buttons after B_READY by adding an index to
// B_TITLE, and its table of ids 181 to 184 follows this order.
enum button : uint32_t { B_READY, B_TITLE, B_BACK, B_CHOSEN, B_ALL, BUTTON_COUNT };

// Scratch in the adapter's frame: the message, the edit's text, names.
struct lobby_scratch : guest::record<lobby_scratch, 0x780> {
    using record::record;
    // These fields share one adapter frame, and several are in use at once: a chat row can need
    // the text, the sender and the recipient together. They must not overlap. The last three are
    // 0x80 bytes apart, which is TEXT_SIZE.
    auto message() const { return block<game_message, 0>(); }
    auto text() const { return fields<char, 0x400, 0x200>(); }
    auto name() const { return fields<char, 0x600, TEXT_SIZE>(); }
    auto other() const { return fields<char, 0x680, TEXT_SIZE>(); }
    auto line() const { return fields<char, 0x700, TEXT_SIZE>(); }
};

constexpr lobby_words lb{S};
uint32_t players() { return net_session.players(); }
uint32_t members() { return net_session.joined(); }
player_node local_node() { return net_player_list{players()}.local(); }
uint32_t my_id() { return local_node().id(); }
// Read afresh at each call, because the host role can pass to this machine while lobby_run is
// looping.
bool hosting() { return net_session.hosting() != 0; }

// Sets the flags and nothing more: the rest of the current pass of the loop still runs, and a
// later call in that pass replaces the result.
void finish(uint32_t result)
{
    lb.done() = 1;
    lb.result() = result;
}

// A text copied into the frame, cut to 128 bytes and ended.
uint32_t bounded(uint32_t at, uint32_t text)
{
    g_strput(at, g_str(text, TEXT_SIZE - 1).c_str(), TEXT_SIZE);
    return at;
}

void set_bitmaps(uint32_t w, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    if (w)
        call(gf::widget_set_nav_keys, w, a, b, c, d);
}

void invalidate(uint32_t w)
{
    if (w)
        call(gf::invalidate, w, 0, 1);
}

void enable(uint32_t w, uint32_t on)
{
    if (w)
        call(gf::window_enable, w, on);
}

// A row at the end of a list view with its three columns, scrolled into view.
void add_row(uint32_t view, uint32_t item, uint32_t c0, uint32_t c1, uint32_t c2)
{
    if (!view)
        return;
    // The count before the insert is the index of the new row: with three rows present, the new
    // one is row 3, and the column texts go to that index.
    const uint32_t i = call(gf::listview_item_count, view);
    call(gf::listview_insert, view, item, i, 0);
    call(gf::listview_get_text, view, c0, i, 0);
    call(gf::listview_get_text, view, c1, i, 1);
    call(gf::listview_get_text, view, c2, i, 2);
    call(gf::listview_ensure_visible, view, i, 0);
}

// The local player's node goes to the other machines as its player data.
void publish()
{
    // Without a DirectPlay interface there is nobody to send to, and the node stays a local
    // matter.
    const uint32_t dp = net_session.dplay3();
    if (!dp)
        return;
    const uint32_t set_data = com_method(dp, GN_DP_SET_PLAYER_DATA);
    // The whole node is sent as it stands, so local_state() has to be called before publish() for
    // the others to see the new state.
    call_at(set_data, {dp, my_id(), local_node().address(), player_node::size, DPSET_GUARANTEED});
}

// Changes the local player's node in the players' list only; the members' list is updated by
// separate calls, and the other machines hear of it through publish().
void local_state(uint32_t mode, uint32_t state, uint32_t ready)
{
    const player_node node = local_node();
    node.host_mode() = mode;
    node.kind() = int32_t(state);
    node.present() = ready;
}

// The host counts as ready from the outset, so its own row does not hold back the start button.
void host_mode()
{
    call(gf::keyed_list_set_mode, members(), my_id(), 1);
    local_state(1, LB_IS_HOST, 1);
    lb.host_mode() = 1;
    enable(lb.buttons()[B_READY], 0);
    // start_state mirrors whether the start button is enabled. It is cleared together with the
    // disabling above, so that lobby_start_enable sees a change once everyone is ready.
    lb.start_state() = 0;
}

// The ready button is left enabled here, since a member uses it to switch between waiting and
// ready.
void member_mode()
{
    call(gf::keyed_list_set_mode, members(), my_id(), 0);
    call(gf::keyed_list_set_kind, members(), my_id(), LB_WAITING);
    local_state(0, LB_WAITING, 0);
    lb.host_mode() = 0;
}

// Every chosen item of the player list view: selected, focused or marked.
template <typename F> void for_chosen(F f)
{
    const uint32_t view = lb.player_view();
    if (!view)
        return;
    const uint32_t n = call(gf::listview_item_count, view);
    // At most 256 rows are looked at. The mask takes the low four state bits and bits 8 to 11, and
    // one set bit is enough, so a row that has the focus without being selected is handled too.
    for (uint32_t i = 0; i < n && i < 256; i++)
        if (call(gf::listview_item_state_get, view, i) & 0xf0f)
            if (const uint32_t node = call(gf::listview_item_data, view, i))
                f(uint32_t(player_node{node}.id()));
}

// The chat edit's text as a class-17 message of the sub-type at the frame's start; its length.
uint32_t chat_message(const rt_callbacks* cb, uint32_t edit, uint8_t sub_type)
{
    // The text field is filled as well as the message, and the senders use it afterwards for their
    // own chat row.
    const uint32_t text = lobby_scratch(cb->frame).text().address();
    const game_message m{lobby_scratch(cb->frame).message().address()};
    edit_text(edit, text);
    const uint32_t length = uint32_t(g_strnlen(text, TEXT_SIZE - 1));
    g_fill(m.address(), 0, game_message::text_at + TEXT_SIZE);
    m.sub_type() = sub_type;
    g_move(m.text().address(), text, length + 1);
    // The length takes in the header, the characters and the closing zero, not the whole text
    // buffer: "hi" gives text_at + 3.
    return game_message::text_at + 1 + length;
}

uint32_t arena_name(const rt_callbacks* cb, uint32_t worker)
{
    // The arena is the low byte of the session's second user word, signed.
    const int32_t arena = int8_t(game_net_worker(worker).user2() & 0xff);
    // A low byte of 0x0c is arena 12 and gets its name; 0xff is read as -1 and, like 0, gives an
    // empty text in the frame.
    if (arena < 1 || arena > 12) {
        const auto other = lobby_scratch(cb->frame).other();
        other[0] = 0;
        return other.address();
    }
    return call(gf::level_display_name, the_game_setup.address(), uint32_t(arena));
}

} // namespace

uint32_t build_lobby(const rt_callbacks* cb, uint32_t, uint32_t, uint32_t, uint32_t)
{
    const uint32_t main = call(gf::main_window_get);
    // The role is read once and decides the whole layout: the remove and lock buttons, the
    // pictures of the first button, the column titles and the navigation. A change of role
    // therefore needs a rebuild.
    const bool host = hosting();
    lb.locked() = 0;
    const uint32_t images = win("ImageList_Create", {20, 20, 24, 4, 1});
    lb.image_list() = images;
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t bitmap = win("LoadBitmapA", {call(gf::app_instance), BITMAPS[i]});
        // The index that ImageList_Add returns is stored, so the pictures are later found by
        // position in this table rather than by bitmap id.
        lb.images()[i] = win("ImageList_Add", {images, bitmap, 0});
    }

    create(lb.player_view().address(), LISTVIEW_SIZE, gf::listview_ctor, main, 151, PLAYER_VIEW_STYLE, 18, 109, 601,
           142);
    style(lb.player_view());
    create(lb.chat_edit().address(), EDIT_SIZE, gf::widget_create_sprite, main, 171, T_CHAT_EDIT, 0, 18, 311, 390, 18);
    style(lb.chat_edit());
    create(lb.chat_view().address(), LISTVIEW_SIZE, gf::listview_ctor, main, 172, CHAT_VIEW_STYLE, 18, 363, 604, 76);
    style(lb.chat_view());

    create(lb.buttons()[B_READY].address(), BUTTON_SIZE, gf::widget_create_text_button, main, 180, 0, 1, 16, 449, 140,
           23);
    if (host) {
        create(lb.remove_button().address(), BUTTON_SIZE, gf::widget_create_text_button, main, 185, 0, 1, 16, 261, 140,
               23);
        create(lb.lock_button().address(), BUTTON_SIZE, gf::widget_create_text_button, main, 186, 0, 1, 481, 261, 140,
               23);
    }
    const struct {
        uint32_t id, x, y, w;
    } rest[] = {{181, 250, 449, 140}, {182, 484, 449, 140}, {183, 419, 309, 96}, {184, 524, 309, 96}};
    for (uint32_t b = 0; b < 4; b++)
        create(lb.buttons()[B_TITLE + b].address(), BUTTON_SIZE, gf::widget_create_text_button,
               main, rest[b].id, 0, 11, rest[b].x, rest[b].y, rest[b].w, 23);

    const uint32_t ready = lb.buttons()[B_READY], remove = lb.remove_button(), lock = lb.lock_button();
    // The same button starts the match for the host and marks a member ready, so its pictures
    // depend on the role. The host's set has a further picture in the fourth place.
    if (host)
        set_bitmaps(ready, 146, 144, 0, 145);
    else
        set_bitmaps(ready, 148, 147, 0, 0);
    // A zero in the picture column means the pictures are already set; B_READY has one because its
    // pictures were chosen by role just above.
    const struct {
        uint32_t at, bitmaps[2], handler;
    } buttons[] = {{B_READY, {0, 0}, F_START},          {B_TITLE, {118, 117}, F_TO_TITLE},
                   {B_BACK, {120, 119}, F_TO_BACK},     {B_CHOSEN, {154, 153}, F_CHAT_CHOSEN},
                   {B_ALL, {152, 151}, F_SEND_ALL}};
    for (const auto& b : buttons)
        if (const uint32_t w = lb.buttons()[b.at]) {
            if (b.bitmaps[0])
                set_bitmaps(w, b.bitmaps[0], b.bitmaps[1], 0, 0);
            call(gf::widget_set_colors, w, BUTTON_COLOUR_A, BUTTON_COLOUR_B);
            class_op(w, OP_PRESS, {b.handler});
        }
    if (host) {
        set_bitmaps(remove, 150, 149, 0, 0);
        if (lb.locked())
            set_bitmaps(lock, 156, 155, 0, 0);
        else
            set_bitmaps(lock, 142, 141, 0, 0);
        for (const auto& [w, handler] : {std::pair{lock, F_LOCK_TOGGLE}, std::pair{remove, F_KICK}})
            if (w) {
                call(gf::widget_set_colors, w, BUTTON_COLOUR_A, BUTTON_COLOUR_B);
                class_op(w, OP_PRESS, {handler});
            }
    }

    const uint32_t view = lb.player_view(), chat = lb.chat_view();
    if (view)
        for (uint32_t c = 0; c < 4; c++)
            call(gf::listview_insert_column, view, 0, PLAYER_WIDTHS[c], host ? HOST_TITLES[c] : MEMBER_TITLES[c], c);
    if (chat)
        for (uint32_t c = 0; c < 3; c++)
            call(gf::listview_insert_column, chat, 0, CHAT_WIDTHS[c], CHAT_TITLES[c], c);
    // The session's description carries the game type in its first user word and the arena in its
    // second.
    const uint32_t worker = net_session.worker(), type = game_net_worker(worker).user1();
    const uint32_t name =
        bounded(lobby_scratch(cb->frame).name().address(), game_net_worker(worker).session_name().address());
    // The type texts lie 16 bytes apart in falling order of type: type 7 gives 0x4e16aa - 112 =
    // 0x4e163a and type 5 gives 0x4e16aa - 80 = 0x4e165a. A type outside 5 to 7 would point
    // outside these texts and gets the fallback.
    const uint32_t type_text = type >= 5 && type <= 7 ? T_TYPES_END - 16 * type : T_RECEIVED_NO_RECIPIENT;
    const uint32_t info[5][3] = {{0x4e15eb, 0x4e15ec, 0x4e1609},
                                 {0x4e160d, name, 0x4e161a},
                                 {0x4e161e, arena_name(cb, worker), 0x4e162c},
                                 {0x4e1630, type_text, 0x4e166b},
                                 {0x4e166f, 0x4e167f, 0x4e1681}};
    // The chat view opens with these five rows about the session; later chat is appended below
    // them.
    for (const auto& r : info)
        add_row(chat, T_ROW_ITEM, r[0], r[1], r[2]);

    const uint32_t edit = lb.chat_edit(), title = lb.buttons()[B_TITLE], back = lb.buttons()[B_BACK],
                   chosen = lb.buttons()[B_CHOSEN], all = lb.buttons()[B_ALL];
    // A row starts with the widget being linked, followed by its six link targets. These four rows
    // serve both roles; only the first target of the send-to-all button differs, as a member has
    // no lock button.
    const uint32_t common[4][7] = {{all, host ? lock : view, back, chosen, edit, chosen, ready},
                                   {ready, edit, view, back, title, all, title},
                                   {title, edit, view, ready, back, ready, back},
                                   {back, all, view, title, ready, title, view}};
    if (host) {
        // The host's links thread the remove and lock buttons in between the player view and the
        // chat edit.
        const uint32_t nav[5][7] = {{view, ready, remove, 0, 0, back, remove},
                                    {remove, view, edit, lock, lock, view, lock},
                                    {lock, view, all, remove, remove, remove, edit},
                                    {edit, remove, ready, all, chosen, lock, chosen},
                                    {chosen, lock, back, edit, all, edit, all}};
        for (const auto& l : nav)
            links(l);
    } else {
        // A member's links go directly between the player view and the chat edit.
        const uint32_t nav[3][7] = {{view, ready, edit, 0, 0, back, edit},
                                    {edit, view, ready, all, chosen, view, chosen},
                                    {chosen, view, back, edit, all, edit, all}};
        for (const auto& l : nav)
            links(l);
    }
    for (const auto& l : common)
        links(l);
    call(gf::game_loop_run);
    // Windows are shown once they are created, filled and linked; a null word means that window
    // was not created and is passed over.
    for (uint32_t w : {view, edit, chat})
        if (w)
            call(gf::show_window, w, SW_SHOW);
    if (host)
        for (uint32_t w : {remove, lock})
            if (w)
                call(gf::show_window, w, SW_SHOW);
    for (uint32_t b = 0; b < BUTTON_COUNT; b++)
        if (const uint32_t w = lb.buttons()[b])
            call(gf::show_window, w, SW_SHOW);
    // Focus starts in the chat edit, which lobby_run requires before the chat key sends anything.
    if (edit)
        call(gf::widget_set_focus, edit);
    return 0;
}

// Takes down the windows common to both roles. The remove and lock buttons are not in the list;
// lobby_run destroys those at its end.
uint32_t lobby_hide(const rt_callbacks*)
{
    const auto b = lb.buttons();
    for (const auto& at : {lb.player_view(), lb.chat_edit(), lb.chat_view(), b[B_READY], b[B_TITLE], b[B_BACK],
                           b[B_CHOSEN], b[B_ALL]})
        if (const uint32_t w = at) {
            class_op(w, OP_DESTROY, {2});
            // The loop variable refers to the session word itself, so clearing it stops a second
            // call from destroying the same window again.
            at = 0;
        }
    win("ImageList_Destroy", {lb.image_list()});
    return 0;
}

uint32_t lobby_run(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Cleared before the build so that a member enters as not ready, in step with the pictures
    // build_lobby gives the button.
    lb.ready() = 0;
    call(gf::net_dialog_build, a, b, c, d);
    if (hosting())
        host_mode();
    else
        member_mode();
    // Must follow the choice of role, which writes the state that is sent here.
    publish();
    // Cleared just before the loop, because these words live in the session object and may hold
    // the outcome of an earlier lobby.
    lb.done() = 0;
    lb.result() = 0;
    lb.removed() = 0;
    while (lb.done() != 1) {
        call(gf::session_refresh, S, uint32_t(lb.player_view()), 0);
        // Received messages are handled inside the loop, so the host role may have changed by the
        // next line.
        call(gf::net_receive_pump);
        // The host left and this machine took over: the host's dialog from now on.
        if (hosting() && !lb.host_mode()) {
            // The old windows go first: build_lobby stores new handles in the same words and would
            // lose the old ones. As a member this machine had no remove or lock button to take
            // down.
            call(gf::net_dialog_hide);
            call(gf::net_dialog_build, a, b, c, d);
            host_mode();
            // The node now says host and ready, and the other machines have to be told.
            publish();
        }
        call(gf::net_start_enable);
        call(gf::input_poll);
        if (call(gf::input_check, ACTION_LEAVE, 0) & 0xff)
            finish(LB_BACK_RESULT);
        // Checked second, so if both keys are seen in one pass the title result stands.
        if (call(gf::input_check, ACTION_CANCEL, 0) & 0xff)
            finish(LB_TITLE_RESULT);
        if (call(gf::input_check, ACTION_CHAT, 0) & 0xff) {
            const uint32_t edit = lb.chat_edit(), text = lobby_scratch(cb->frame).text().address();
            edit_text(edit, text);
            // The key sends chat only while the edit has the focus and its text differs from the
            // empty one; the label is changed after the send, which still needs the text.
            if (edit && call(gf::has_focus, edit) && call(gf::strcmp, text, T_CHAT_KEY_EMPTY) != 0) {
                call(gf::net_chat_send, edit);
                call(gf::widget_set_label, edit, T_CHAT_KEY_CLEAR);
            }
        }
    }
    const uint32_t result = lb.result();
    if (result == LB_BACK_RESULT || result == LB_TITLE_RESULT) {
        // Backing out leaves the session; a start keeps it open for the match.
        call(gf::session_leave, S);
        // The notice waits until the session is left, since a message box holds up this loop's
        // machine until it is answered.
        if (lb.removed())
            win("MessageBoxA", {call(gf::main_window_get), T_REMOVED_TEXT, T_REMOVED_CAPTION, MB_ICONEXCLAMATION});
    }
    // started is set by this machine's own start button as host; start_arrived is the other way
    // into the match.
    if (lb.started() || lb.start_arrived()) {
        const uint32_t list = players();
        // The list is brought up to date before it is copied and counted, so the setup is built
        // from the players present at the start.
        call(gf::enum_players, list, net_session.dplay3().get());
        call(gf::session_copy_players, S);
        // The match has begun: newcomers are refused from now on.
        call(gf::session_allow_new_players, S, 0);
        // Held to GN_SLOTS, because the count is also the number of tries written below.
        const uint32_t count = std::min<uint32_t>(call(gf::player_count, list), uint32_t(GN_SLOTS));
        const game_setup& g = the_game_setup;
        g.player_count() = uint8_t(count);
        g.first_player_slot() = 0;
        // The opponents' cars and the bytes after them, through the third player's tries.
        for (uint32_t i = 0; i < 13; i++)
            g.opponent_cars()[i] = 0xff;
        g.opponent_count() = 0;
        // Has to come after the 0xff fill, which runs over the first three players' tries. With
        // two players, the first two become 5 and the third stays 0xff.
        for (uint32_t i = 0; i < count; i++)
            g.tries()[i] = NET_TRIES;
    }
    // Done after the setup is filled in, and on every way out of the loop.
    call(gf::net_dialog_hide);
    if (hosting())
        for (const auto& at : {lb.remove_button(), lb.lock_button()})
            if (const uint32_t w = at) {
                class_op(w, OP_DESTROY, {2});
                at = 0;
            }
    return result;
}

// Called on each pass of the lobby loop to keep the host's start button in line with the players'
// ready marks.
uint32_t lobby_start_enable(const rt_callbacks*)
{
    if (!hosting())
        return 0;
    const uint32_t view = lb.player_view(), start = lb.buttons()[B_READY];
    // One listed player who is not ready turns this off. An empty list, or no list view, leaves it
    // on.
    bool all_ready = true;
    if (view) {
        const uint32_t n = call(gf::listview_item_count, view);
        for (uint32_t i = 0; i < n && i < 256; i++) {
            const uint32_t node = call(gf::listview_item_data, view, i);
            if (node && player_node{node}.present() == 0)
                all_ready = false;
        }
    }
    // The button is touched only when the answer changes, so it is not repainted on each pass of
    // the loop.
    if (all_ready && lb.start_state() == 0) {
        enable(start, 1);
        invalidate(start);
        lb.start_state() = 1;
    } else if (!all_ready && lb.start_state() == 1) {
        enable(start, 0);
        invalidate(start);
        lb.start_state() = 0;
    }
    return 0;
}

uint32_t lobby_start_button(const rt_callbacks*)
{
    if (hosting()) {
        // The others are told before this machine leaves its own loop.
        call(gf::net_msg_all, LB_START_MSG, 0, 0, 0, 0);
        finish(LB_START_RESULT);
        lb.started() = 1;
        return 0;
    }
    if (lb.ready() == 0) {
        // The members' list is keyed by player id and yields the node, or 0 when there is none to
        // mark.
        if (const uint32_t n = call(gf::keyed_list_set, members(), my_id(), 1))
            player_node{n}.kind() = LB_IS_READY;
        // The host mode is passed back unchanged, so only the state and the ready mark differ when
        // the node is published.
        local_state(local_node().host_mode(), LB_IS_READY, 1);
        publish();
    } else {
        // Going back to waiting is announced with control messages, whereas becoming ready is
        // announced as player data.
        call(gf::net_msg_all, LB_NOT_READY, 0, 0, 0, 0);
        call(gf::net_msg_all, LB_NOT_READY, 0, 0, 0, 0);
        if (const uint32_t n = call(gf::keyed_list_set, members(), my_id(), 0))
            player_node{n}.kind() = LB_WAITING;
    }
    // Flipped after both branches, so that they test the old value and the choice of pictures
    // below sees the new one.
    lb.ready() = lb.ready() ? 0 : 1;
    const uint32_t ready = lb.buttons()[B_READY];
    if (lb.ready())
        set_bitmaps(ready, 158, 157, 0, 0);
    else
        set_bitmaps(ready, 148, 147, 0, 0);
    invalidate(ready);
    return 0;
}

namespace {

// A control message in the caller's frame: its sub-type and the four words at +16.
uint32_t put_control(const rt_callbacks* cb, uint32_t sub_type, uint32_t v16, uint32_t v20, uint32_t v24,
                     uint32_t v28)
{
    const game_message m{lobby_scratch(cb->frame).message().address()};
    // Zeroing first leaves no earlier chat or control bytes from this frame in the fields that are
    // not set. The sub-type is then cut to its low byte.
    g_fill(m.address(), 0, GN_CONTROL_SIZE);
    m.sub_type() = uint8_t(sub_type);
    m.w16() = v16;
    m.w20() = v20;
    m.w24() = v24;
    m.w28() = v28;
    // The address lies in the adapter's frame: it must be sent before the adapter returns, and the
    // next message built there overwrites it.
    return m.address();
}

} // namespace

uint32_t net_msg_to_all(const rt_callbacks* cb, uint32_t sub_type, uint32_t v16, uint32_t v20, uint32_t v24,
                      uint32_t v28)
{
    const uint32_t m = put_control(cb, sub_type, v16, v20, v24, v28);
    call(gf::net_send, GN_CLASS_CONTROL, m, GN_CONTROL_SIZE);
    return 0;
}

uint32_t net_msg_to_player(const rt_callbacks* cb, uint32_t player, uint32_t sub_type, uint32_t v16, uint32_t v20,
                      uint32_t v24, uint32_t v28)
{
    const uint32_t m = put_control(cb, sub_type, v16, v20, v24, v28);
    // The sub-type is passed on its own as well as inside the message, as the private chat does
    // too.
    call(gf::net_send_to, player, sub_type, m, GN_CONTROL_SIZE);
    return 0;
}

uint32_t lobby_chat_send(const rt_callbacks* cb, uint32_t edit)
{
    const uint32_t length = chat_message(cb, edit, LB_CHAT_ALL);
    call(gf::net_send, GN_CLASS_CONTROL, lobby_scratch(cb->frame).message().address(), length);
    // The sender's own line is added here directly, with the text that chat_message left in the
    // frame.
    const uint32_t me = bounded(lobby_scratch(cb->frame).name().address(), local_node().short_name().address());
    add_row(lb.chat_view(), T_ROW_ITEM, me, lobby_scratch(cb->frame).text().address(), T_ROW_NO_RECIPIENT);
    return 0;
}

uint32_t lobby_chat_to(const rt_callbacks* cb, uint32_t edit, uint32_t player)
{
    const uint32_t length = chat_message(cb, edit, LB_CHAT_ONE);
    call(gf::net_send_to, player, LB_CHAT_ONE, lobby_scratch(cb->frame).message().address(), length);
    const uint32_t me = bounded(lobby_scratch(cb->frame).name().address(), local_node().short_name().address());
    // A recipient who is no longer among the members still gets a row, with the placeholder in the
    // recipient column.
    const uint32_t node = call(gf::list_find, members(), player);
    const uint32_t to =
        node ? bounded(lobby_scratch(cb->frame).other().address(), player_node{node}.short_name().address()) : T_ROW_NO_RECIPIENT;
    add_row(lb.chat_view(), T_ROW_ITEM, me, lobby_scratch(cb->frame).text().address(), to);
    return 0;
}

uint32_t lobby_chat_list_add(const rt_callbacks* cb, uint32_t name, uint32_t text)
{
    // Name and text go into separate fields of the frame, each cut to its size, because add_row
    // uses both at once.
    add_row(lb.chat_view(), T_RECEIVED_NO_RECIPIENT, bounded(lobby_scratch(cb->frame).name().address(), name),
            bounded(lobby_scratch(cb->frame).line().address(), text), T_RECEIVED_NO_RECIPIENT);
    return 0;
}

uint32_t lobby_chat_list_add_private(const rt_callbacks* cb, uint32_t name, uint32_t text)
{
    // The recipient shown is the local player, whose name takes a third field so that the sender's
    // is not overwritten.
    add_row(lb.chat_view(), T_RECEIVED_NO_RECIPIENT, bounded(lobby_scratch(cb->frame).name().address(), name),
            bounded(lobby_scratch(cb->frame).line().address(), text), bounded(lobby_scratch(cb->frame).other().address(), local_node().short_name().address()));
    return 0;
}

uint32_t lobby_chat_private(const rt_callbacks*)
{
    const uint32_t edit = lb.chat_edit();
    // Each send is handed the edit rather than its text, so the label may be changed only after
    // the last recipient has been served.
    for_chosen([edit](uint32_t id) { call(gf::net_chat_to, edit, id); });
    if (edit)
        call(gf::widget_set_label, edit, T_CHOSEN_CLEAR);
    return 0;
}

// Switches the session's lock, not the ready mark: newcomers are refused while locked is 1 and
// admitted again when it returns to 0.
uint32_t lobby_ready_toggle(const rt_callbacks*)
{
    const uint32_t lock = lb.lock_button();
    if (lb.locked() == 1) {
        call(gf::dplay_allow_new, S, ALLOW_AGAIN);
        set_bitmaps(lock, 142, 141, 0, 0);
        lb.locked() = 0;
    } else {
        call(gf::session_allow_new_players, S, 0);
        set_bitmaps(lock, 156, 155, 0, 0);
        lb.locked() = 1;
    }
    // Sent after the switch, so the message carries the new state: 1 for locked, 0 for open.
    call(gf::net_msg_all, LB_LOCK_MSG, uint32_t(lb.locked()), 0, 0, 0);
    invalidate(lock);
    return 0;
}

uint32_t lobby_kick(const rt_callbacks*)
{
    if (!hosting())
        return 0;
    // This sends a message to each chosen player and alters no list here; the rows change when the
    // lobby loop refreshes the view.
    for_chosen([](uint32_t id) { call(gf::net_msg_to, id, LB_REMOVED_MSG, 0, 0, 0, 0); });
    return 0;
}
