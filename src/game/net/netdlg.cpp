/*
 * Runs the screen on which a player sets up a network session to host: name, password, one of
 * three game types and an arena shown as a picture. The run function has the screen built, then
 * loops, polling input and copying the typed texts to the network thread's block, until a done
 * word is set. Button handlers and the loop report through finish, which writes that word and the
 * result into the session block at S; the chosen arena travels in a setup byte that the loop
 * compares with the arena on show. Afterwards the session is left or the name stored, and the
 * screen is destroyed.
 */
#include "game/net/netdlg.h"

#include "game/engine/en_session.h"
#include "game/engine/en_session_browser.h"
#include "game/net/netui_calls.h"

namespace {

using namespace netui;

constexpr uint32_t S = EN_NET_SESSION;

constexpr uint32_t F_LIMIT_TEXT = 0x4a5fe0, F_SET_KEYS = 0x4a4c00, F_PICTURE_INIT = 0x4a2e60,
                   F_BUILD_PATH = 0x499408, F_COUNTER_TAKE = 0x44eee4, F_SET_TYPE = 0x4aaa74,
                   F_GET_TYPE = 0x4aaa70, F_WORKER_ARENA = 0x4ac0a4, F_WORKER_NAME = 0x4ac01c,
                   F_WORKER_PASSWORD = 0x4ac044, F_WORKER_TYPE = 0x4ac0b8, F_THREAD_STOP = 0x4abd38,
                   F_HOST_SESSION = 0x4aa690, F_SESSION_LEAVE = 0x4aa638;
// The screen's own functions and the handlers of its buttons.
constexpr uint32_t F_HOST_BUILD = 0x467904, F_HOST_DESTROY = 0x4682c8, F_HOST_START = 0x4684ec,
                   F_TYPE_7 = 0x4686d4, F_TYPE_6 = 0x468724, F_TYPE_5 = 0x468774, F_ARENA_NEXT = 0x4685d4,
                   F_ARENA_PREV = 0x468650, F_TO_TITLE = 0x4684d8, F_TO_BACK = 0x4684c0;

constexpr uint32_t T_NAME_READ = 0x4e16e8, T_NAME_WRITTEN = 0x4e16d8, T_TYPE_READ = 0x4e16f7,
                   T_TYPE_WRITTEN = 0x4e1703, T_EMPTY_TEXT = 0x4e171f, T_EMPTY_CAPTION = 0x4e170f;
constexpr uint32_t DEFAULT_SESSION_NAME = 0x4e7afc, ARENA_PICTURES = 0x4e7b20;

// The arena picture object and its class operations.
constexpr uint32_t PICTURE_SIZE = 180, PICTURE_CLASS_AT = 48, PICTURE_CLASS = 0x4e50d8, PIC_LOAD = 0, PIC_RELEASE = 3,
                   PIC_PLACE = 7;
constexpr uint32_t PICTURE_X = 148, PICTURE_Y = 165, DATA_FOLDER = 1;
constexpr uint32_t PASSWORD_LIMIT = 10, HIDDEN_UNLOCK = 31, ARENA_UNLOCK_BASE = 25;

// Scratch in the adapter's frame.
constexpr uint32_t SC_TEXT = 0, SC_PATH = 128, SC_KEY = 512, SC_SIZE = 516, SC_WORD = 520;

uint32_t word(uint32_t at) { return g_rd32(S + at); }
// Calls through the object's own class table, whose address lies 48 bytes into it: slot 7 is the
// word at table + 28. The object goes first, and at most three further arguments are passed on;
// more would be dropped.
uint32_t picture_op(uint32_t picture, uint32_t slot, std::initializer_list<uint32_t> args)
{
    const uint32_t fn = g_rd32(g_rd32(picture + PICTURE_CLASS_AT) + 4 * slot);
    xarg words[4] = {xw(picture)};
    size_t n = 1;
    for (uint32_t w : args)
        if (n < 4)
            words[n++] = xw(w);
    return u_call_n(fn, words, n);
}

// A later call overwrites the result of an earlier one, and run looks at it only after its loop
// ends, so the last call decides.
void finish(uint32_t result)
{
    g_wr32(S + ND_DONE, 1);
    g_wr32(S + ND_RESULT, result);
}

// The picture of the arena loaded into the object and placed.
void show_arena(const rt_callbacks* cb, int32_t arena)
{
    // The object is 0 when its allocation failed; the screen then works without a picture.
    const uint32_t picture = word(ND_PICTURE);
    if (!picture)
        return;
    const uint32_t path = cb->frame + SC_PATH;
    g_fill(path, 0, 260);
    call(F_BUILD_PATH, {path, g_rd32(ARENA_PICTURES + 4 * uint32_t(arena)), DATA_FOLDER});
    picture_op(picture, PIC_LOAD, {path, 0});
    picture_op(picture, PIC_PLACE, {PICTURE_X, PICTURE_Y});
}

// A hidden arena stays only while unlocked; anything past them becomes the first.
int32_t checked_arena(int32_t a)
{
    // Plain arenas need no counter. For a hidden arena a, counter 31 is asked first and counter 25
    // + a only if that gave a nonzero answer; both must, or arena 1 is taken.
    if (a <= ND_PLAIN_ARENAS)
        return a;
    if (a > ND_ARENAS) {
        call(F_COUNTER_TAKE, {HIDDEN_UNLOCK});
        return 1;
    }
    if (call(F_COUNTER_TAKE, {HIDDEN_UNLOCK}) && call(F_COUNTER_TAKE, {uint32_t(ARENA_UNLOCK_BASE + a)}))
        return a;
    return 1;
}

void press_type(uint32_t type)
{
    // The order must match the order in which the buttons are created and given their handlers:
    // first 7, then 6, then 5. Each button is set or cleared, so one choice releases the other
    // two.
    const uint32_t types[3] = {7, 6, 5};
    for (uint32_t i = 0; i < 3; i++)
        if (const uint32_t w = word(ND_TYPE_BUTTONS + 4 * i))
            class_op(w, OP_PRESSED, {types[i] == type ? 1u : 0u});
}

// The typed name and password into the network thread's block.
void copy_texts(const rt_callbacks* cb)
{
    const uint32_t worker = word(ND_WORKER), text = cb->frame + SC_TEXT;
    // One scratch text serves both fields, so the name has to be handed over before the password
    // is read into it.
    edit_text(word(ND_NAME), text);
    call(F_WORKER_NAME, {worker, text});
    edit_text(word(ND_PASSWORD), text);
    call(F_WORKER_PASSWORD, {worker, text});
}

} // namespace

// Creates the controls, then wires them, then fills in remembered values, and shows them last.
// Later steps find each control through its word in the block at S and mostly skip a word of 0.
uint32_t mt2_ui_net_host_build(const rt_callbacks* cb)
{
    const reg_key reg{cb->frame + SC_KEY, cb->frame + SC_SIZE};
    reg.prepare();
    const uint32_t main = call(F_MAIN_WINDOW, {});
    const uint32_t worker = word(ND_WORKER);
    // The name already in the thread's block comes before the default one; a name read from the
    // registry further down replaces either.
    const uint32_t name = g_rd8(worker + NW_NAME) ? worker + NW_NAME : g_rd32(DEFAULT_SESSION_NAME);

    create(S + ND_NAME, EDIT_SIZE, F_CREATE_EDIT, {main, 171, name, 0, 322, 68, 296, 19});
    create(S + ND_PASSWORD, EDIT_SIZE, F_CREATE_EDIT, {main, 191, worker + NW_PASSWORD, 0, 322, 119, 296, 19});
    if (word(ND_PASSWORD))
        call(F_LIMIT_TEXT, {word(ND_PASSWORD), PASSWORD_LIMIT});
    const uint32_t type_keys[3][2] = {{137, 138}, {135, 136}, {139, 140}};
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t w = create(S + ND_TYPE_BUTTONS + 4 * i, BUTTON_SIZE, F_CREATE_BUTTON,
                                  {main, 121 + i, 0, 6, 18, 68 + 26 * i, 260, 19});
        if (w)
            call(F_SET_KEYS, {w, type_keys[i][0], type_keys[i][1], 0});
    }
    create(S + ND_ARENA_NEXT, BUTTON_SIZE, F_CREATE_BUTTON, {main, 131, 0, 1, 496, 244, 40, 100});
    create(S + ND_ARENA_PREV, BUTTON_SIZE, F_CREATE_BUTTON, {main, 132, 0, 1, 104, 244, 40, 100});

    // The setup byte is signed. The checked arena is written back, so that the loop in run
    // compares against an arena that may be shown.
    const int32_t arena = checked_arena(int8_t(g_rd8(ND_SETUP_ARENA)));
    g_wr8(ND_SETUP_ARENA, uint8_t(arena));
    const uint32_t picture = call(F_ALLOC, {PICTURE_SIZE});
    if (picture) {
        call(F_PICTURE_INIT, {picture});
        // Must follow the initialisation and precede show_arena, as picture_op finds its functions
        // through this word.
        g_wr32(picture + PICTURE_CLASS_AT, PICTURE_CLASS);
    }
    g_wr32(S + ND_PICTURE, picture);
    show_arena(cb, arena);
    // Marks the picture as current; otherwise the first pass in run would release and load it
    // again.
    g_wr32(S + ND_SHOWN_ARENA, uint32_t(arena));

    const uint32_t bx[3] = {16, 250, 484};
    // The three buttons fill consecutive words from ND_START on, which are read back below under
    // their own names.
    for (uint32_t i = 0; i < 3; i++)
        create(S + ND_START + 4 * i, BUTTON_SIZE, F_CREATE_BUTTON, {main, 181 + i, 0, 1, bx[i], 449, 140, 23});
    const struct {
        uint32_t at, bitmaps[2], handler;
    } buttons[] = {{ND_ARENA_NEXT, {129, 128}, F_ARENA_NEXT}, {ND_ARENA_PREV, {131, 130}, F_ARENA_PREV},
                   {ND_START, {127, 126}, F_HOST_START},      {ND_TITLE, {118, 117}, F_TO_TITLE},
                   {ND_BACK, {120, 119}, F_TO_BACK}};
    for (const auto& b : buttons)
        if (const uint32_t w = word(b.at)) {
            call(F_BUTTON_BITMAPS, {w, b.bitmaps[0], b.bitmaps[1], 0, 0});
            call(F_SET_COLORS, {w, BUTTON_COLOUR_A, BUTTON_COLOUR_B});
            class_op(w, OP_PRESS, {b.handler});
        }
    const uint32_t type_handlers[3] = {F_TYPE_7, F_TYPE_6, F_TYPE_5};
    for (uint32_t i = 0; i < 3; i++)
        if (const uint32_t w = word(ND_TYPE_BUTTONS + 4 * i)) {
            call(F_SET_COLORS, {w, BUTTON_COLOUR_A, BUTTON_COLOUR_B});
            class_op(w, OP_PRESS, {type_handlers[i]});
        }
    for (uint32_t at : {ND_NAME, ND_PASSWORD, ND_TYPE_BUTTONS, ND_TYPE_BUTTONS + 4, ND_TYPE_BUTTONS + 8})
        style(word(at));

    // Type 7 is the default and holds unless the registry supplies a type from 5 to 7.
    call(F_SET_TYPE, {S, 7});
    const uint32_t text = cb->frame + SC_TEXT, type = cb->frame + SC_WORD;
    if (reg.open()) {
        if (reg.read(T_NAME_READ, text) && word(ND_NAME))
            call(F_SET_TEXT, {word(ND_NAME), text});
        g_wr32(type, 0);
        // A remembered type outside the network types is not taken.
        if (reg.read_int(T_TYPE_READ, type) && g_rd32(type) >= 5 && g_rd32(type) <= 7) {
            call(F_SET_TYPE, {S, g_rd32(type)});
            g_wr8(ND_SETUP_TYPE, uint8_t(g_rd32(type)));
        }
    }
    reg.close();
    // Read only after both settings of the type, so the button pressed matches the type in force.
    press_type(word(ND_GAME_TYPE));

    const uint32_t t1 = word(ND_TYPE_BUTTONS), t2 = word(ND_TYPE_BUTTONS + 4), t3 = word(ND_TYPE_BUTTONS + 8),
                   ne = word(ND_NAME), pw = word(ND_PASSWORD), next = word(ND_ARENA_NEXT), prev = word(ND_ARENA_PREV),
                   start = word(ND_START), title = word(ND_TITLE), back = word(ND_BACK);
    // Each row starts with the control it belongs to, followed by its neighbours, 0 for none. The
    // last two columns form one ring through the ten controls, backward and forward: t1, t2, t3,
    // ne, pw, prev, next, start, title, back and t1 again. A control added or removed has to be
    // changed in both.
    const uint32_t nav[10][7] = {{t1, start, t2, ne, ne, back, t2},       {t2, t1, t3, ne, ne, t1, t3},
                                 {t3, t2, prev, pw, pw, t2, ne},          {ne, back, pw, 0, 0, t3, pw},
                                 {pw, ne, next, 0, 0, ne, prev},          {next, pw, back, prev, prev, prev, start},
                                 {prev, t3, start, next, next, pw, next}, {start, prev, t1, back, title, next, title},
                                 {title, prev, t1, start, back, start, back}, {back, next, ne, title, start, title, t1}};
    for (const auto& l : nav)
        links(l);
    call(F_LOOP_RUN, {});
    for (uint32_t w : {ne, pw, t1, t2, t3, next, prev, start, title, back})
        if (w)
            call(F_SHOW, {w, SW_SHOW});
    if (start)
        call(F_FOCUS, {start});
    return 0;
}

// Without a name the player gets a message and the screen stays open, since finish has not been
// called.
uint32_t mt2_ui_net_host_start(const rt_callbacks* cb)
{
    const uint32_t text = cb->frame + SC_TEXT;
    edit_text(word(ND_NAME), text);
    if (g_rd8(text) == 0) {
        win("MessageBoxA", {call(F_MAIN_WINDOW, {}), T_EMPTY_TEXT, T_EMPTY_CAPTION, MB_ICONEXCLAMATION});
        return 0;
    }
    // Success is entered first and replaced below if hosting fails; run sees only the final value.
    finish(ND_HOSTED_RESULT);
    // The texts go to the thread's block before the thread is stopped and the session opened, so
    // that hosting finds what was typed last.
    copy_texts(cb);
    const uint32_t worker = word(ND_WORKER);
    call(F_THREAD_STOP, {worker});
    const uint32_t failed = call(F_HOST_SESSION, {S});
    g_wr8(ND_SETUP_TYPE, uint8_t(call(F_WORKER_TYPE, {worker})));
    g_wr8(ND_SETUP_ARENA, uint8_t(word(ND_SHOWN_ARENA)));
    if (failed) {
        call(F_SESSION_LEAVE, {S});
        finish(ND_BACK_RESULT);
    }
    return 0;
}

// The game type is remembered on each way out of the screen, while run stores the name only when
// the session was hosted.
uint32_t mt2_ui_net_host_destroy(const rt_callbacks* cb)
{
    const reg_key reg{cb->frame + SC_KEY, cb->frame + SC_SIZE};
    reg.prepare();
    if (reg.open())
        reg.write_int(T_TYPE_WRITTEN, call(F_GET_TYPE, {S}));
    reg.close();
    for (uint32_t at : {ND_NAME, ND_PASSWORD, ND_TYPE_BUTTONS, ND_TYPE_BUTTONS + 4, ND_TYPE_BUTTONS + 8,
                        ND_ARENA_NEXT, ND_ARENA_PREV, ND_START, ND_TITLE, ND_BACK})
        if (const uint32_t w = word(at))
            class_op(w, OP_DESTROY, {2});
    if (const uint32_t picture = word(ND_PICTURE))
        picture_op(picture, PIC_RELEASE, {});
    return 0;
}

uint32_t mt2_ui_net_host_run(const rt_callbacks* cb)
{
    const reg_key reg{cb->frame + SC_KEY, cb->frame + SC_SIZE};
    reg.prepare();
    call(F_HOST_BUILD, {});
    // Cleared after the build, as a done word left from an earlier visit would end the loop before
    // its first pass.
    g_wr32(S + ND_DONE, 0);
    g_wr32(S + ND_RESULT, 0);
    while (word(ND_DONE) != 1) {
        // Sign-extended as in the build, so that both sides of the comparison are formed alike.
        const int32_t arena = int8_t(g_rd8(ND_SETUP_ARENA));
        if (arena != int32_t(word(ND_SHOWN_ARENA))) {
            g_wr32(S + ND_SHOWN_ARENA, uint32_t(arena));
            // The same object is used again, so the old picture is released before the new one is
            // loaded into it.
            if (word(ND_PICTURE))
                picture_op(word(ND_PICTURE), PIC_RELEASE, {});
            show_arena(cb, arena);
            // With a null window, InvalidateRect has the windows on the screen redrawn, which
            // brings up the new picture.
            win("InvalidateRect", {0, 0, 0});
        }
        call(F_WORKER_ARENA, {word(ND_WORKER), uint32_t(arena)});
        call(F_INPUT_POLL, {});
        // Only the low byte of the answer counts. If leave and cancel come in the same pass, the
        // title result wins, being written last.
        if (call(F_INPUT_CHECK, {ACTION_LEAVE, 0}) & 0xff)
            finish(ND_BACK_RESULT);
        if (call(F_INPUT_CHECK, {ACTION_CANCEL, 0}) & 0xff)
            finish(ND_TITLE_RESULT);
        copy_texts(cb);
    }
    const uint32_t result = word(ND_RESULT);
    if (result == ND_BACK_RESULT || result == ND_TITLE_RESULT) {
        call(F_SESSION_LEAVE, {S});
    } else {
        if (reg.open()) {
            // The field must be read before the screen is destroyed below.
            edit_text(word(ND_NAME), cb->frame + SC_TEXT);
            reg.write(T_NAME_WRITTEN, cb->frame + SC_TEXT);
        }
        reg.close();
    }
    call(F_HOST_DESTROY, {});
    return result;
}
