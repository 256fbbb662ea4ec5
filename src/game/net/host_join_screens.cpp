/*
 * Runs two network screens: one sets up a hosted game, the other lists sessions to join. Each run
 * function has its widgets built, then loops over input, the arena picture and the texts for the
 * network worker until a handler or key sets the done word. The host and join handlers stop the
 * worker's thread before they open or join a session, and turn the result into "back" on failure.
 * State lies in words of the session object, and the chosen level and game type go to
 * the_game_setup. Texts, paths and registry words use scratch records in the adapter's frame.
 */
#include "game/net/host_join_screens.h"

#include "game/engine/picture.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/engine/win32_records.h"
#include "game/shell/game_setup.h"
#include "game/net/screen_calls.h"
#include "host/runtime/game_functions.h"

#include <string>

namespace {

using namespace netui;

constexpr uint32_t S = net_session.address();

// The screen's own functions and the handlers of its buttons.
constexpr uint32_t F_HOST_START = 0x4684ec;
// The three type buttons stand in the order 7, 6, 5, so button 0 sets type 7; press_type and the
// handler table in ui_net_host_build use the same order.
constexpr uint32_t F_TYPE_7 = 0x4686d4;
constexpr uint32_t F_TYPE_6 = 0x468724;
constexpr uint32_t F_TYPE_5 = 0x468774;
constexpr uint32_t F_ARENA_NEXT = 0x4685d4;
constexpr uint32_t F_ARENA_PREV = 0x468650;
constexpr uint32_t F_TO_TITLE = 0x4684d8;
constexpr uint32_t F_TO_BACK = 0x4684c0;

constexpr uint32_t T_NAME_READ = 0x4e16e8, T_NAME_WRITTEN = 0x4e16d8, T_TYPE_READ = 0x4e16f7,
                   T_TYPE_WRITTEN = 0x4e1703, T_EMPTY_TEXT = 0x4e171f, T_EMPTY_CAPTION = 0x4e170f;
// The session name offered when the thread's block holds none.
constexpr guest::ref<uint32_t> default_session_name{0x4e7afc};
// The guest addresses of the arenas' picture file names, by arena.
constexpr uint32_t ARENA_PICTURES = 0x4e7b20;

// The arena picture's class table and its operations, by slot.
constexpr uint32_t PICTURE_CLASS = 0x4e50d8, PIC_LOAD = 0, PIC_RELEASE = 3, PIC_PLACE = 7;
constexpr uint32_t PICTURE_X = 148, PICTURE_Y = 165, DATA_FOLDER = 1;
// A hidden arena a is tied to counter 25 + a, on top of the shared counter 31.
constexpr uint32_t PASSWORD_LIMIT = 10, HIDDEN_UNLOCK = 31, ARENA_UNLOCK_BASE = 25;

// Scratch in the adapter's frame: a text, a path, the registry key and its
// size word, and a number read from the registry.
struct host_scratch : guest::record<host_scratch, 524> {
    using record::record;
    // Name and password share this buffer, so each one is passed on before the next is read.
    auto text() const { return fields<char, 0, 128>(); }
    auto path() const { return fields<char, 128, 260>(); }
    auto key() const { return field<uint32_t, 512>(); }
    auto size_word() const { return field<uint32_t, 516>(); }
    auto word() const { return field<uint32_t, 520>(); }
    reg_key reg() const { return {key().address(), size_word().address()}; }
};

// The host and the join screen view the same session object, each through its own layout.
constexpr host_words hs{S};
constexpr join_words js{S};
// Calls a method of the picture through its class table, with the picture itself as the first
// argument. At most three further arguments fit; more are dropped. The table is viewed as 8 slots,
// of which PIC_PLACE, 7, is the last.
uint32_t picture_op(uint32_t picture, uint32_t slot, std::initializer_list<uint32_t> args)
{
    const uint32_t fn = guest::array<uint32_t, 8>(picture_object(picture).class_table())[slot];
    xarg words[4] = {xw(picture)};
    size_t n = 1;
    for (uint32_t w : args)
        if (n < 4)
            words[n++] = xw(w);
    return u_call_n(fn, words, n);
}

// Ends the host loop at its next test. The last call decides: a failed start overwrites the hosted
// result with the back result.
void finish(uint32_t result)
{
    hs.done() = 1;
    hs.result() = result;
}

// The picture of a table's entry loaded into the object and placed.
void load_picture(uint32_t picture, uint32_t path, uint32_t table, uint32_t entry, uint32_t x, uint32_t y)
{
    if (!picture)
        return;
    g_fill(path, 0, 260);
    // The table is viewed as 13 file names, so entry runs from 0 to 12.
    call(gf::file_build_path, path, guest::array<uint32_t, 13>(table)[entry].get(), DATA_FOLDER);
    picture_op(picture, PIC_LOAD, {path, 0});
    // Placing follows loading; a picture loaded again into the same object is placed again too.
    picture_op(picture, PIC_PLACE, {x, y});
}

// Loads without releasing, so a caller that already shows an arena has to release its picture
// first.
void show_arena(const rt_callbacks* cb, int32_t arena)
{
    load_picture(hs.picture(), host_scratch(cb->frame).path().address(), ARENA_PICTURES, uint32_t(arena), PICTURE_X,
                 PICTURE_Y);
}

// Returns 0 when the allocation fails; the callers keep that 0 and skip picture calls on it.
uint32_t new_picture()
{
    const uint32_t picture = call(gf::mem_alloc, picture_object::size);
    if (picture) {
        call(gf::picture_init, picture);
        // Set after picture_init, because picture_op finds its functions through this table.
        picture_object(picture).class_table() = PICTURE_CLASS;
    }
    return picture;
}

// A hidden arena stays only while unlocked; anything past them becomes the first.
int32_t checked_arena(int32_t a)
{
    if (a <= ND_PLAIN_ARENAS)
        return a;
    // Beyond the last arena the shared counter is still taken, but its answer does not matter.
    if (a > ND_ARENAS) {
        call(gf::pickup_counter_take, HIDDEN_UNLOCK);
        return 1;
    }
    // Both counters must be non-zero. The arena's own counter is not taken when the shared one
    // gives 0.
    if (call(gf::pickup_counter_take, HIDDEN_UNLOCK) && call(gf::pickup_counter_take, uint32_t(ARENA_UNLOCK_BASE + a)))
        return a;
    return 1;
}

// Shows one button down and the others up, like radio buttons: type 6 presses the middle one. A
// type outside 5 to 7 leaves all three up.
void press_type(uint32_t type)
{
    const uint32_t types[3] = {7, 6, 5};
    for (uint32_t i = 0; i < 3; i++)
        if (const uint32_t w = hs.type_buttons()[i].get())
            class_op(w, OP_PRESSED, {types[i] == type ? 1u : 0u});
}

// The typed name and password into the network thread's block.
void copy_texts(const rt_callbacks* cb)
{
    // Runs on each pass of the host loop and once more when the game is started, so the worker
    // holds the fields' latest texts.
    const uint32_t worker = net_session.worker(), text = host_scratch(cb->frame).text().address();
    edit_text(hs.name_edit(), text);
    call(gf::worker_session_name_set, worker, text);
    edit_text(hs.password_edit(), text);
    call(gf::worker_password_set, worker, text);
}

} // namespace

uint32_t ui_net_host_build(const rt_callbacks* cb)
{
    const reg_key reg = host_scratch(cb->frame).reg();
    reg.prepare();
    const uint32_t main = call(gf::main_window_get);
    const game_net_worker worker{net_session.worker()};
    // An empty first byte means the worker has no session name yet.
    const uint32_t name = worker.session_name()[0] ? worker.session_name().address() : default_session_name.get();

    create(hs.name_edit().address(), EDIT_SIZE, gf::widget_create_sprite, main, 171, name, 0, 322, 68, 296, 19);
    create(hs.password_edit().address(), EDIT_SIZE, gf::widget_create_sprite, main, 191, worker.password().address(), 0,
           322, 119, 296, 19);
    if (hs.password_edit())
        call(gf::edit_limit_text, uint32_t(hs.password_edit()), PASSWORD_LIMIT);
    const uint32_t type_keys[3][2] = {{137, 138}, {135, 136}, {139, 140}};
    for (uint32_t i = 0; i < 3; i++) {
        // The rows are 26 pixels apart: y = 68, 94 and 120.
        const uint32_t w = create(hs.type_buttons()[i].address(), BUTTON_SIZE, gf::widget_create_text_button,
                                  main, 121 + i, 0, 6, 18, 68 + 26 * i, 260, 19);
        if (w)
            call(gf::widget_set_keys, w, type_keys[i][0], type_keys[i][1], 0);
    }
    create(hs.arena_next().address(), BUTTON_SIZE, gf::widget_create_text_button, main, 131, 0, 1, 496, 244, 40, 100);
    create(hs.arena_prev().address(), BUTTON_SIZE, gf::widget_create_text_button, main, 132, 0, 1, 104, 244, 40, 100);

    // The level byte is read as signed, as in ui_net_host_run. The checked value is written back,
    // so a locked arena left over from an earlier choice does not stay in the setup.
    const int32_t arena = checked_arena(int8_t(the_game_setup.level().get()));
    the_game_setup.level() = uint8_t(arena);
    hs.picture() = new_picture();
    show_arena(cb, arena);
    // Recording the arena here keeps the first pass of the run loop from releasing and loading the
    // same picture again.
    hs.shown_arena() = arena;

    const uint32_t bx[3] = {16, 250, 484};
    const guest::ref<uint32_t> bottom[3] = {hs.start_button(), hs.title_button(), hs.back_button()};
    for (uint32_t i = 0; i < 3; i++)
        create(bottom[i].address(), BUTTON_SIZE, gf::widget_create_text_button, main, 181 + i, 0, 1, bx[i], 449, 140,
               23);
    // Pairs each button with its two bitmaps and its press handler, so one loop can set up all
    // five.
    const struct {
        guest::ref<uint32_t> at;
        uint32_t bitmaps[2], handler;
    } buttons[] = {{hs.arena_next(), {129, 128}, F_ARENA_NEXT}, {hs.arena_prev(), {131, 130}, F_ARENA_PREV},
                   {hs.start_button(), {127, 126}, F_HOST_START},      {hs.title_button(), {118, 117}, F_TO_TITLE},
                   {hs.back_button(), {120, 119}, F_TO_BACK}};
    for (const auto& b : buttons)
        if (const uint32_t w = b.at.get()) {
            call(gf::widget_set_nav_keys, w, b.bitmaps[0], b.bitmaps[1], 0, 0);
            call(gf::widget_set_colors, w, BUTTON_COLOUR_A, BUTTON_COLOUR_B);
            class_op(w, OP_PRESS, {b.handler});
        }
    const uint32_t type_handlers[3] = {F_TYPE_7, F_TYPE_6, F_TYPE_5};
    for (uint32_t i = 0; i < 3; i++)
        if (const uint32_t w = hs.type_buttons()[i].get()) {
            call(gf::widget_set_colors, w, BUTTON_COLOUR_A, BUTTON_COLOUR_B);
            class_op(w, OP_PRESS, {type_handlers[i]});
        }
    for (const uint32_t w :
         {hs.name_edit(), hs.password_edit(), hs.type_buttons()[0], hs.type_buttons()[1], hs.type_buttons()[2]})
        style(w);

    // Type 7 is the default when the registry holds no usable type.
    call(gf::session_game_type_set, S, 7);
    const uint32_t text = host_scratch(cb->frame).text().address();
    const guest::ref<uint32_t> type = host_scratch(cb->frame).word();
    if (reg.open()) {
        if (reg.read(T_NAME_READ, text) && hs.name_edit())
            call(gf::widget_set_label, uint32_t(hs.name_edit()), text);
        // Cleared before the read, so the range test does not see an old scratch value.
        type = 0;
        // A remembered type outside the network types is not taken.
        if (reg.read_int(T_TYPE_READ, type.address()) && type >= 5 && type <= 7) {
            // The session and the game setup both take the remembered type, so they agree from the
            // start.
            call(gf::session_game_type_set, S, type.get());
            the_game_setup.game_type() = uint8_t(type);
        }
    }
    reg.close();
    // The type is read back from the session, so the pressed button shows the default or the
    // remembered type, whichever was set last.
    press_type(net_session.game_type());

    const uint32_t t1 = hs.type_buttons()[0], t2 = hs.type_buttons()[1], t3 = hs.type_buttons()[2],
                   ne = hs.name_edit(), pw = hs.password_edit(), next = hs.arena_next(), prev = hs.arena_prev(),
                   start = hs.start_button(), title = hs.title_button(), back = hs.back_button();
    // Each row is a widget followed by its neighbours: up, down, left, right, back-tab, tab. From
    // start, left wraps round to back and right goes to title.
    const uint32_t nav[10][7] = {{t1, start, t2, ne, ne, back, t2},       {t2, t1, t3, ne, ne, t1, t3},
                                 {t3, t2, prev, pw, pw, t2, ne},          {ne, back, pw, 0, 0, t3, pw},
                                 {pw, ne, next, 0, 0, ne, prev},          {next, pw, back, prev, prev, prev, start},
                                 {prev, t3, start, next, next, pw, next}, {start, prev, t1, back, title, next, title},
                                 {title, prev, t1, start, back, start, back}, {back, next, ne, title, start, title, t1}};
    for (const auto& l : nav)
        links(l);
    call(gf::game_loop_run);
    for (uint32_t w : {ne, pw, t1, t2, t3, next, prev, start, title, back})
        if (w)
            call(gf::show_window, w, SW_SHOW);
    if (start)
        call(gf::widget_set_focus, start);
    return 0;
}

uint32_t ui_net_host_start(const rt_callbacks* cb)
{
    const auto text = host_scratch(cb->frame).text();
    edit_text(hs.name_edit(), text.address());
    // Refused before finish() is called, so the screen stays open for another try.
    if (text[0] == 0) {
        win("MessageBoxA", {call(gf::main_window_get), T_EMPTY_TEXT, T_EMPTY_CAPTION, MB_ICONEXCLAMATION});
        return 0;
    }
    finish(ND_HOSTED_RESULT);
    // The texts must reach the worker before its thread is stopped and the session is opened.
    copy_texts(cb);
    const uint32_t worker = net_session.worker();
    call(gf::thread_stop, worker);
    // A non-zero return means the session could not be hosted.
    const uint32_t failed = call(gf::dplay_host_session, S);
    the_game_setup.game_type() = uint8_t(call(gf::worker_type, worker));
    // Takes the arena whose picture is on the screen, so the game starts with what the player saw.
    the_game_setup.level() = uint8_t(hs.shown_arena());
    if (failed) {
        call(gf::session_leave, S);
        finish(ND_BACK_RESULT);
    }
    return 0;
}

uint32_t ui_net_host_destroy(const rt_callbacks* cb)
{
    const reg_key reg = host_scratch(cb->frame).reg();
    reg.prepare();
    // The type is remembered whatever the result was, unlike the session name, which
    // ui_net_host_run saves only after hosting.
    if (reg.open())
        reg.write_int(T_TYPE_WRITTEN, call(gf::session_game_type_get, S));
    reg.close();
    for (const uint32_t w : {hs.name_edit(), hs.password_edit(), hs.type_buttons()[0], hs.type_buttons()[1],
                             hs.type_buttons()[2], hs.arena_next(), hs.arena_prev(), hs.start_button(),
                             hs.title_button(), hs.back_button()})
        if (w)
            class_op(w, OP_DESTROY, {2});
    if (const uint32_t picture = hs.picture())
        picture_op(picture, PIC_RELEASE, {});
    return 0;
}

uint32_t ui_net_host_run(const rt_callbacks* cb)
{
    const reg_key reg = host_scratch(cb->frame).reg();
    reg.prepare();
    call(gf::netdlg_host_build);
    // Cleared after the build and before the loop, so a result from an earlier visit cannot end
    // the screen at once.
    hs.done() = 0;
    hs.result() = 0;
    while (hs.done() != 1) {
        const int32_t arena = int8_t(the_game_setup.level().get());
        // Compares the setup's level with the arena shown, so the picture is loaded only on a
        // change, whoever made it.
        if (arena != hs.shown_arena()) {
            hs.shown_arena() = arena;
            if (hs.picture())
                picture_op(hs.picture(), PIC_RELEASE, {});
            show_arena(cb, arena);
            // With a null window, InvalidateRect marks all windows for redrawing, so the controls
            // are painted again over the new picture.
            win("InvalidateRect", {0, 0, 0});
        }
        // Sent on every pass, so the worker's arena follows the setup even when the picture did
        // not change.
        call(gf::worker_arena_set, net_session.worker().get(), uint32_t(arena));
        call(gf::input_poll);
        if (call(gf::input_check, ACTION_LEAVE, 0) & 0xff)
            finish(ND_BACK_RESULT);
        // Tested after the leave action, so going to the title wins when both are down.
        if (call(gf::input_check, ACTION_CANCEL, 0) & 0xff)
            finish(ND_TITLE_RESULT);
        copy_texts(cb);
    }
    const uint32_t result = hs.result();
    // A failed start comes this way too, since it replaced its result with back; its session name
    // is then not remembered.
    if (result == ND_BACK_RESULT || result == ND_TITLE_RESULT) {
        call(gf::session_leave, S);
    } else {
        if (reg.open()) {
            const uint32_t text = host_scratch(cb->frame).text().address();
            edit_text(hs.name_edit(), text);
            reg.write(T_NAME_WRITTEN, text);
        }
        reg.close();
    }
    // Comes last because the name field is still read above.
    call(gf::netdlg_host_destroy);
    return result;
}

namespace {

constexpr uint32_t F_JOIN_GO = 0x4699c4;
constexpr uint32_t F_JOIN_SELECT = 0x469a8c;
constexpr uint32_t F_JOIN_CANCEL = 0x468850;
constexpr uint32_t F_JOIN_TO_TITLE = 0x469a60;
constexpr uint32_t F_JOIN_TO_BACK = 0x469a74;
constexpr uint32_t F_READ_SELECTED = 0x469b34;
// Corners of the picture's area, 302 by 228 pixels: 630 - 328 and 310 - 82.
constexpr uint32_t JOIN_X = 328, JOIN_Y = 82, JOIN_RIGHT = 630, JOIN_BOTTOM = 310;
constexpr uint32_t T_STALE_ROW = 0x4e18b8, T_MAX_LABEL = 0x4e1924, T_CURRENT_LABEL = 0x4e1932;
constexpr uint32_t T_TYPES[3] = {0x4e1914, 0x4e18f5, 0x4e18d6}; // types 5, 6, 7
// The placeholders of the information list, each with its compare text.
struct placeholder_text {
    // The first text is inserted into the list; the second is the one row 0 is compared with to
    // see whether the placeholder already stands.
    uint32_t text, compare;
};
// For an empty session list, for no selected row, and for a row the player has not yet chosen
// himself.
constexpr placeholder_text NO_SESSIONS{0x4e1986, 0x4e1978}, NO_SELECTION{0x4e196a, 0x4e195c},
                           NOT_CONFIRMED{0x4e194e, 0x4e1940};
constexpr uint32_t SW_RESTORE = 9, WS_VSCROLL = 0x200000, LBS_NOINTEGRALHEIGHT = 0x100, ES_PASSWORD = 0x20;
// LB_ERR read as unsigned is far above 50, so one comparison with MAX_SELECTION catches both a
// missing selection and a row past the limit.
constexpr uint32_t MAX_SELECTION = 50, LABEL_SIZE = 64;
constexpr uint32_t READ_SIZE = 512, ROW_SIZE = 256;
// Scratch of the join screen: a row read back, a row built, a path, a rectangle, the registry key.
struct join_scratch : guest::record<join_scratch, 1068> {
    using record::record;
    // Kept apart from the row being built, because set_row compares the two.
    auto read() const { return fields<char, 0, READ_SIZE>(); }
    auto row() const { return fields<char, 512, ROW_SIZE>(); }
    auto path() const { return fields<char, 768, 260>(); }
    auto rect() const { return block<win32::rect, 1040>(); }
    auto key() const { return field<uint32_t, 1060>(); }
    auto size_word() const { return field<uint32_t, 1064>(); }
};

// The join screen's counterpart of finish(); here too the last call before the loop's test
// decides.
void join_finish(uint32_t result)
{
    js.done() = 1;
    js.result() = result;
}

// A missing list and a failed count both give 0, so callers treat them like an empty list.
uint32_t items(uint32_t list)
{
    if (!list)
        return 0;
    const uint32_t n = call(gf::list_count, list);
    return n == LB_ERR ? 0 : n;
}

// The host's own words in the session description carry the type first and the arena second. A
// null entry gives 0, which is neither a known arena nor a known type.
uint32_t entry_arena(uint32_t entry) { return entry ? session_node(entry).user()[1].get() : 0; }
uint32_t entry_type(uint32_t entry) { return entry ? session_node(entry).user()[0].get() : 0; }
// The comparison is unsigned, so a negative number from a remote host is also out of range.
bool arena_known(uint32_t arena) { return arena >= 1 && arena <= uint32_t(ND_ARENAS); }
// A remote host's description says which arena and type: only the game's own are joined.
bool entry_joinable(uint32_t entry)
{
    const uint32_t type = entry_type(entry);
    return entry && arena_known(entry_arena(entry)) && type >= 5 && type <= 7;
}

// Overwrites the caller's buffer. Callers pass the row scratch, which works because session_rows
// fills it again before each use.
void copy_password(uint32_t text)
{
    edit_text(js.password_edit(), text);
    call(gf::worker_password_set, net_session.worker().get(), text);
}

// Shows the picture of the arena, 0 the default one, and redraws its place.
void join_picture(const rt_callbacks* cb, uint32_t arena)
{
    // The number is recorded even without a picture object, so callers do not ask for the same
    // change on every pass.
    js.shown_arena() = arena;
    const uint32_t picture = js.picture();
    if (picture)
        picture_op(picture, PIC_RELEASE, {});
    load_picture(picture, join_scratch(cb->frame).path().address(), JN_PICTURES, arena, JOIN_X, JOIN_Y);
    const win32::rect rect = join_scratch(cb->frame).rect();
    rect.left() = JOIN_X;
    rect.top() = JOIN_Y;
    rect.right() = JOIN_RIGHT;
    rect.bottom() = JOIN_BOTTOM;
    // Only the picture's rectangle is redrawn, with its background erased; the lists and buttons
    // are left alone.
    win("InvalidateRect", {call(gf::main_window_get), rect.address(), 1});
}

// Row i of the information list read back into the scratch; false when the list has no such row.
bool read_row(const rt_callbacks* cb, uint32_t info, uint32_t i)
{
    const auto read = join_scratch(cb->frame).read();
    g_fill(read.address(), 0, READ_SIZE);
    const uint32_t r = call(gf::list_text, info, i, read.address());
    // Ends the text even if the row filled the buffer, so the strcmp calls after it stop inside
    // the scratch.
    read[READ_SIZE - 1] = 0;
    return r != LB_ERR;
}

// A row is replaced only when its text changed, so the list does not flicker.
void set_row(const rt_callbacks* cb, uint32_t info, uint32_t i, uint32_t text)
{
    if (read_row(cb, info, i) && call(gf::strcmp, join_scratch(cb->frame).read().address(), text) == 0)
        return;
    // The text is changed by deleting the row and inserting a new one at the same index, which
    // keeps the rows below in place. A row that did not exist yet is simply added.
    call(gf::list_delete, info, i);
    call(gf::list_insert, info, i, text);
}

void show_placeholder(const rt_callbacks* cb, placeholder_text p)
{
    const uint32_t info = js.info_list();
    if (!info)
        return;
    // The placeholder is recognised by row 0, so calling this on every pass does not rebuild the
    // list.
    read_row(cb, info, 0);
    if (call(gf::strcmp, join_scratch(cb->frame).read().address(), p.compare) == 0)
        return;
    // The whole list is cleared, because rows 1 to 4 of a session shown before would otherwise
    // remain under the placeholder.
    call(gf::list_reset, info);
    call(gf::list_insert, info, 0, p.text);
}

// Appends the number to the label: a value of 8 gives the label text followed by "8". It returns
// the row so the call can stand directly as set_row's argument.
uint32_t label_row(uint32_t row, uint32_t label, uint32_t value)
{
    const std::string text = g_str(label, LABEL_SIZE) + std::to_string(int32_t(value));
    g_strput(row, text.c_str(), ROW_SIZE);
    return row;
}

void session_rows(const rt_callbacks* cb, uint32_t entry)
{
    const uint32_t info = js.info_list();
    const uint32_t arena = entry_arena(entry), row = join_scratch(cb->frame).row().address();
    // A session that cannot be joined shows the default picture, but its rows are still filled in.
    if (!entry_joinable(entry)) {
        if (js.shown_arena())
            join_picture(cb, 0);
    } else if (arena != js.shown_arena()) {
        join_picture(cb, arena);
    }
    if (!info)
        return;
    // A leftover first row with this text means the list does not hold session rows yet, so it is
    // cleared first.
    if (read_row(cb, info, 0) && call(gf::strcmp, join_scratch(cb->frame).read().address(), T_STALE_ROW) == 0)
        call(gf::list_reset, info);
    // The name comes from a remote host and is cut to 255 characters plus the terminator.
    g_strput(row, g_str(session_node(entry).name().address(), ROW_SIZE - 1).c_str(), ROW_SIZE);
    set_row(cb, info, 0, row);
    if (arena_known(arena)) {
        set_row(cb, info, 1, call(gf::level_short_name, the_game_setup.address(), arena));
    } else {
        // An unknown arena gets an empty row instead of none, so the type and the player counts
        // keep rows 2 to 4.
        join_scratch(cb->frame).row()[0] = 0;
        set_row(cb, info, 1, row);
    }
    const uint32_t type = entry_type(entry);
    // The range test guards the table index: type 6 reads T_TYPES[1].
    if (type >= 5 && type <= 7)
        set_row(cb, info, 2, T_TYPES[type - 5]);
    // The row buffer is reused for the next line, which works because set_row has handed the text
    // to the list before it returns.
    set_row(cb, info, 3, label_row(row, T_MAX_LABEL, session_node(entry).max_players()));
    set_row(cb, info, 4, label_row(row, T_CURRENT_LABEL, session_node(entry).current_players()));
}

// The player list follows the selected session only once the player chose it.
void follow_selection()
{
    const uint32_t sessions = js.session_list(), players = js.player_list();
    if (items(sessions) && call(gf::list_get_cursel, sessions) < MAX_SELECTION) {
        const uint32_t selected = call(gf::list_select_current, sessions);
        // The selection is stored on every pass, while the confirmed entry changes only in
        // ui_net_join_select; comparing the two tells a chosen row from one that is merely
        // highlighted.
        js.selected() = selected;
        // The LB_ERR test matters because a failed read can have been stored as the confirmed
        // entry, and the next step uses the value as an address.
        if (selected == js.confirmed() && selected != LB_ERR) {
            if (players)
                call(gf::session_listbox_sync, session_node(selected).players().address(), players);
            return;
        }
    }
    if (players)
        call(gf::list_reset, players);
}

} // namespace

uint32_t ui_net_join_build(const rt_callbacks* cb)
{
    const uint32_t main = call(gf::main_window_get);
    js.picture() = new_picture();
    // Entry 0 is the default picture and matches the shown arena of 0 that ui_net_join_run sets
    // before the build.
    load_picture(js.picture(), join_scratch(cb->frame).path().address(), JN_PICTURES, 0, JOIN_X, JOIN_Y);
    call(gf::present_frame);

    const game_net_worker worker{net_session.worker()};
    create(js.password_edit().address(), EDIT_SIZE, gf::widget_create_sprite, main, 121, worker.password().address(),
           ES_PASSWORD, 18, 260, 292, 19);
    if (js.password_edit())
        call(gf::edit_limit_text, uint32_t(js.password_edit()), PASSWORD_LIMIT);
    // Row data in this list are the session entries that the select, info and join functions read.
    create(js.session_list().address(), LIST_SIZE, gf::widget_create_panel, main, 131, WS_VSCROLL, 18, 84, 292, 147);
    create(js.player_list().address(), LIST_SIZE, gf::widget_create_panel, main, 141, WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
           18, 308, 292, 119);
    create(js.info_list().address(), LIST_SIZE, gf::widget_create_panel, main, 161, WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
           330, 335, 292, 92);
    const struct {
        guest::ref<uint32_t> at;
        uint32_t id, x, bitmaps[4], handler;
    } buttons[] = {{js.join_button(), 180, 16, {123, 121, 0, 122}, F_JOIN_GO},
                   {js.title_button(), 182, 250, {118, 117, 0, 0}, F_JOIN_TO_TITLE},
                   {js.back_button(), 183, 484, {120, 119, 0, 0}, F_JOIN_TO_BACK}};
    // Creation is separate from the handler loop below, so the lists already exist and are styled
    // before the buttons get their actions.
    for (const auto& b : buttons)
        create(b.at.address(), BUTTON_SIZE, gf::widget_create_text_button, main, b.id, 0, 1, b.x, 449, 140, 23);
    for (const uint32_t w : {js.password_edit(), js.session_list(), js.player_list(), js.info_list()})
        style(w);
    for (const auto& b : buttons)
        if (const uint32_t w = b.at.get()) {
            call(gf::widget_set_colors, w, BUTTON_COLOUR_A, BUTTON_COLOUR_B);
            call(gf::widget_set_nav_keys, w, b.bitmaps[0], b.bitmaps[1], b.bitmaps[2], b.bitmaps[3]);
            class_op(w, OP_PRESS, {b.handler});
        }
    // Both select operations of a list lead to one handler, so either way of selecting a row has
    // the same effect.
    const struct {
        guest::ref<uint32_t> at;
        uint32_t handler;
    } lists[] = {{js.session_list(), F_JOIN_SELECT}, {js.player_list(), F_READ_SELECTED}};
    for (const auto& l : lists)
        if (const uint32_t w = l.at.get()) {
            class_op(w, OP_SELECT_A, {l.handler});
            class_op(w, OP_SELECT_B, {l.handler});
        }

    const uint32_t sessions = js.session_list(), pw = js.password_edit(), join = js.join_button(),
                   title = js.title_button(), back = js.back_button();
    // Same column order as on the host screen. The player and information lists have no row, so
    // the arrow and tab keys pass them by.
    const uint32_t nav[5][7] = {{sessions, 0, 0, 0, 0, back, pw},
                                {pw, sessions, join, 0, 0, sessions, join},
                                {join, pw, sessions, back, title, pw, title},
                                {title, pw, sessions, join, back, join, back},
                                {back, pw, sessions, title, join, title, sessions}};
    for (const auto& l : nav)
        links(l);
    call(gf::game_loop_run);
    for (const uint32_t w : {js.password_edit(), js.session_list(), js.player_list(), js.info_list(),
                             js.join_button(), js.title_button(), js.back_button()})
        if (w)
            call(gf::show_window, w, SW_SHOW);
    // The focus goes to title because the join button is disabled just below.
    if (title)
        call(gf::widget_set_focus, title);
    if (join) {
        // Stays disabled until ui_net_join_select runs with a session in the list.
        call(gf::window_enable, join, 0);
        call(gf::invalidate, join, 0, 1);
    }
    return 0;
}

uint32_t ui_net_join_destroy(const rt_callbacks*)
{
    // These two lists are emptied while their widgets still exist.
    for (const uint32_t w : {js.session_list(), js.player_list()})
        if (w)
            call(gf::list_reset, w);
    for (const uint32_t w : {js.password_edit(), js.session_list(), js.player_list(), js.info_list(),
                             js.join_button(), js.title_button(), js.back_button()})
        if (w)
            class_op(w, OP_DESTROY, {2});
    if (const uint32_t picture = js.picture())
        picture_op(picture, PIC_RELEASE, {});
    return 0;
}

uint32_t ui_net_join_info(const rt_callbacks* cb)
{
    const uint32_t sessions = js.session_list();
    // The tests run from the broadest to the narrowest: no sessions, no row, no confirmed row.
    // Each shows its own placeholder and returns; session rows appear only when all three pass.
    if (!items(sessions)) {
        show_placeholder(cb, NO_SESSIONS);
        if (js.shown_arena())
            join_picture(cb, 0);
        return 0;
    }
    if (call(gf::list_get_cursel, sessions) >= MAX_SELECTION) {
        show_placeholder(cb, NO_SELECTION);
        if (js.shown_arena())
            join_picture(cb, 0);
        return 0;
    }
    const uint32_t entry = js.selected();
    // Rejects null and LB_ERR before the entry is used as an address further down.
    if (!entry || entry == LB_ERR || entry != js.confirmed()) {
        show_placeholder(cb, NOT_CONFIRMED);
        const uint32_t shown = js.shown_arena();
        // A picture that already fits the highlighted session stays; otherwise the default
        // returns. LB_ERR is turned into 0 first, so entry_arena does not read through it.
        if (shown && shown != entry_arena(entry == LB_ERR ? 0 : entry))
            join_picture(cb, 0);
        return 0;
    }
    session_rows(cb, entry);
    return 0;
}

uint32_t ui_net_join_select(const rt_callbacks*, uint32_t list)
{
    if (const uint32_t join = js.join_button(); join && items(js.session_list())) {
        // A select event enables the button; the session itself is checked for joining later, in
        // ui_net_join_go.
        call(gf::window_enable, join, 1);
        call(gf::invalidate, join, 0, 1);
    }
    const uint32_t entry = list ? call(gf::list_select_current, list) : 0;
    js.selected() = entry;
    // Has to be set before follow_selection, which fills the player list only when the selected
    // and confirmed entries match. The information list is then refreshed at once instead of on
    // the next pass.
    js.confirmed() = entry;
    follow_selection();
    call(gf::netdlg_join_info);
    return 0;
}

uint32_t ui_net_join_go(const rt_callbacks* cb)
{
    // A press on a session that cannot be joined does nothing, and the screen stays open.
    const uint32_t entry = js.selected();
    if (entry == LB_ERR || !entry_joinable(entry))
        return 0;
    join_finish(JN_JOINED_RESULT);
    // The password must be with the worker before the join below.
    copy_password(join_scratch(cb->frame).row().address());
    const uint32_t worker = net_session.worker();
    call(gf::thread_stop, worker);
    // Zero means the session was joined; the arena and type of the host then replace the local
    // setup.
    if (call(gf::dplay_join_session, S, entry) == 0) {
        the_game_setup.level() = uint8_t(call(gf::worker_arena_get, worker));
        the_game_setup.game_type() = uint8_t(call(gf::worker_type, worker));
    } else {
        // Overwrites the joined result set above, so the run loop cleans up as for back.
        join_finish(ND_BACK_RESULT);
    }
    return 0;
}

uint32_t ui_net_join_restore(const rt_callbacks*)
{
    const uint32_t main = call(gf::main_window_get);
    // The join loop calls this on every pass, so it returns at once unless the window is
    // minimised.
    if (!win("IsIconic", {main}))
        return 0;
    win("ShowWindow", {main, SW_RESTORE});
    call(gf::render_reset);
    // The picture is placed again without being loaded again. It comes after the renderer's reset
    // and before the frame is presented; the controls are redrawn last, on top.
    if (const uint32_t picture = js.picture())
        picture_op(picture, PIC_PLACE, {JOIN_X, JOIN_Y});
    call(gf::present_frame);
    for (const uint32_t w : {js.password_edit(), js.session_list(), js.player_list(), js.info_list(),
                             js.join_button(), js.title_button(), js.back_button()})
        if (w)
            call(gf::invalidate, w, 0, 1);
    return 0;
}

uint32_t ui_net_join_restore_cancel(const rt_callbacks* cb)
{
    // The window is brought back first, so the player sees the screen that follows.
    ui_net_join_restore(cb);
    join_finish(ND_BACK_RESULT);
    call(gf::thread_stop, net_session.worker().get());
    return 0;
}

uint32_t ui_net_join_run(const rt_callbacks* cb)
{
    const reg_key reg{join_scratch(cb->frame).key().address(), join_scratch(cb->frame).size_word().address()};
    reg.prepare();
    // Set before the build, which loads the default picture, so the number and the picture agree.
    js.shown_arena() = 0;
    call(gf::session_leave, S);
    call(gf::carsys_player_one_reset);
    call(gf::netdlg_join_build);
    const uint32_t text = join_scratch(cb->frame).row().address(), worker = net_session.worker();
    copy_password(text);
    // The thread is stopped before its handlers are replaced and the new session search begins.
    call(gf::thread_stop, worker);
    call(gf::set_on_failure, worker, F_JOIN_CANCEL);
    call(gf::set_on_success, worker, gf::netdlg_join_restore);
    call(gf::net_session_start, worker, net_session.dplay3().get(), uint32_t(js.session_list()), 0);
    // Row 0 is only highlighted. The join button stays disabled and the placeholder for an
    // unconfirmed row shows until the player selects.
    if (js.session_list())
        call(gf::list_set_cursel, uint32_t(js.session_list()), 0);
    js.done() = 0;
    js.result() = 0;
    while (js.done() != 1) {
        // Takes the button back when the last session vanishes from the list after it was enabled.
        if (!items(js.session_list()) && js.join_button())
            call(gf::window_enable, uint32_t(js.join_button()), 0);
        call(gf::input_poll);
        if (call(gf::input_check, ACTION_LEAVE, 0) & 0xff)
            join_finish(ND_BACK_RESULT);
        if (call(gf::input_check, ACTION_CANCEL, 0) & 0xff)
            join_finish(ND_TITLE_RESULT);
        // Comes before the information is drawn, because netdlg_join_info reads the selection
        // stored here.
        follow_selection();
        call(gf::netdlg_join_info);
        copy_password(text);
        call(gf::netdlg_join_restore);
    }
    const uint32_t result = js.result();
    if (result == ND_BACK_RESULT || result == ND_TITLE_RESULT) {
        // The failure handler is removed before the stop, so stopping the thread cannot call back
        // into a screen that is closing.
        call(gf::set_on_failure, worker, 0);
        call(gf::thread_stop, worker);
        // Runs for back and title; a joined session stays open for the game.
        call(gf::session_close, S);
    }
    call(gf::netdlg_join_destroy);
    return result;
}
