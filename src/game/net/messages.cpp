/*
 * Moves the game's messages through one shared buffer and a DirectPlay session, and keeps the
 * machines in step at numbered synchronisation points. A send copies the message into the buffer,
 * stamps class, epoch and sequence number on it and hands it to DirectPlay; the receive pump
 * empties the queue into that same buffer and passes each message on by sender and class. The
 * waits rest on the pump: net_wait_ready is polled until it returns 1, while humanCarsRestart
 * blocks and pumps for a second at a time. session_set_current must come before a new wait at a
 * point, as it clears the marks of the last one.
 */
#include "game/net/messages.h"

#include "game/engine/calls.h"
#include "game/net/guest_state.h"
#include "game/net/message_handlers.h"
#include "game/net/players.h"
#include "host/runtime/settings.h"

#include <algorithm>

namespace {

constexpr int MAX_PUMPS = 8;
constexpr uint32_t ERROR_RECORD = 132;
constexpr uint32_t HELLO_EVERY_MS = 300, HOST_HELLOS = 3;
constexpr uint32_t SUB_HELLO = 0, SUB_HOST_HELLO = 1, SUB_START_QUESTION = 17, SUB_WHO_HOSTS = 24;

// The frames of the pumps now running, innermost last, in entries 0 to open_count - 1; a handler
// that pumps again adds one.
uint32_t open_records[MAX_PUMPS];
int open_count;

bool point_ok(uint32_t n)
{
    return n < uint32_t(GN_POINTS);
}

// The two classes count separately, and the epoch carries on where the sequence wraps: the message
// numbered 0xffffffff still bears the old epoch, the next one is 0 with the epoch one higher. The
// message must already lie in the buffer, as copying a control message in afterwards would
// overwrite these fields.
void stamp(uint8_t cls)
{
    const guest::ref<uint32_t> sequence{cls == GN_CLASS_CONTROL ? gn::control_sequence.address()
                                                                 : gn::car_state_sequence.address()};
    const guest::ref<uint16_t> epoch{cls == GN_CLASS_CONTROL ? gn::control_epoch.address()
                                                              : gn::car_state_epoch.address()};
    const uint32_t seq = sequence;
    const game_msg_header h = gn::msg_buffer.header();
    h.message_class() = cls;
    h.epoch() = epoch;
    h.sequence() = seq;
    sequence = seq + 1;
    if (seq == 0xffffffff)
        epoch += 1;
}

// A busy DirectPlay is asked again, but not past the link time-out: the lock
// stays held while it is asked.
void send_buffer(const rt_callbacks* cb, uint32_t to, uint32_t flags, uint32_t length)
{
    const uint32_t dp = en_call(cb, gf::session_dplay_interface, net_session.address());
    const uint32_t from = gn_players().local().id();
    if (en_method(cb, dp, GN_DP_SEND, {from, to, flags, GN_MSG_BUFFER, length}) != GN_DPERR_BUSY)
        return;
    // The unsigned difference stays right when the millisecond clock wraps between the readings. A
    // result other than busy, an error included, ends the attempt.
    const uint32_t start = gn_now_ms(cb);
    while (en_method(cb, dp, GN_DP_SEND, {from, to, flags, GN_MSG_BUFFER, length}) == GN_DPERR_BUSY)
        if (gn_now_ms(cb) - start > gn_link_timeout_ms())
            break;
}

// A 32-byte control message of zeros with its sub-type and the word at +16.
constexpr bool TO_ALL = true;

void send_control(const rt_callbacks* cb, bool all, uint32_t to, uint32_t sub_type, uint32_t w16)
{
    const game_message msg{cb->frame};
    g_fill(msg.address(), 0, GN_CONTROL_SIZE);
    msg.sub_type() = uint8_t(sub_type);
    msg.w16() = w16;
    if (all)
        net_send(cb, GN_CLASS_CONTROL, msg.address(), GN_CONTROL_SIZE);
    else
        net_send_to(cb, to, sub_type, msg.address(), GN_CONTROL_SIZE);
}

void send_hello(const rt_callbacks* cb, uint32_t point)
{
    send_control(cb, TO_ALL, 0, en_call(cb, gf::session_hosting, net_session.address()) ? SUB_HOST_HELLO : SUB_HELLO, point);
}

// Strictly more than 300 ms must have passed: 300 gives false, 301 true. A true result restarts
// the interval, so it stands for one hello.
bool hello_due(const rt_callbacks* cb)
{
    const uint32_t now = gn_now_ms(cb);
    gn::hello_clock_ms = now;
    if (int32_t(now - gn::last_hello_ms) <= int32_t(HELLO_EVERY_MS))
        return false;
    gn::last_hello_ms = now;
    return true;
}

} // namespace

uint32_t gn_now_ms(const rt_callbacks* cb)
{
    return en_win(cb, "timeGetTime");
}

uint32_t gn_link_timeout_ms()
{
    // A setting of 2 or less, negative ones included, gives 2000 ms, so the cast sees only
    // positive numbers; 3 gives 3000.
    const int secs = settings_int("net.timeout", 10);
    return secs > 2 ? uint32_t(secs) * 1000 : 2000;
}

void gn_wait_second(const rt_callbacks* cb)
{
    const uint32_t target = en_call(cb, gf::clock_us) + 1000000;
    if (target == 0)
        return;
    do {
        en_call(cb, gf::net_receive_pump);
        en_call(cb, gf::input_poll);
    } while (en_call(cb, gf::clock_us) < target);
}

int gn_pump_depth()
{
    return open_count;
}

// A control message holds the header in its own first bytes and may fill the whole buffer. A car
// state is placed behind a header, so its limit is smaller by that size, and it goes out
// unguaranteed. Too long a message is dropped, and the result is 0 either way.
uint32_t net_send(const rt_callbacks* cb, uint32_t cls, uint32_t message, uint32_t length)
{
    if (cls == GN_CLASS_CONTROL && length <= GN_MSG_SIZE) {
        g_move(GN_MSG_BUFFER, message, length);
        stamp(GN_CLASS_CONTROL);
        send_buffer(cb, 0, GN_DPSEND_GUARANTEED, length);
    } else if (cls == GN_CLASS_CAR_STATE && length <= GN_MSG_SIZE - game_msg_header::size) {
        g_move(gn::msg_buffer.payload().address(), message, length);
        stamp(GN_CLASS_CAR_STATE);
        send_buffer(cb, 0, 0, length + game_msg_header::size);
    }
    return 0;
}

uint32_t net_send_to(const rt_callbacks* cb, uint32_t to, uint32_t sub_type, uint32_t message, uint32_t length)
{
    if (length > GN_MSG_SIZE)
        return 0;
    g_move(GN_MSG_BUFFER, message, length);
    // Set after the copy, so the argument wins over the sub-type in the caller's message.
    gn::msg_buffer.sub_type() = uint8_t(sub_type);
    stamp(GN_CLASS_CONTROL);
    send_buffer(cb, to, GN_DPSEND_GUARANTEED, length);
    return 0;
}

uint32_t net_receive_pump(const rt_callbacks* cb)
{
    if (open_count >= MAX_PUMPS)
        rt_stop("net pump nested too deep", uint32_t(open_count));
    const uint32_t record = cb->frame;
    const guest::array<uint32_t, 3> words{record + ERROR_RECORD};
    const uint32_t from = words[0].address(), to = words[1].address(), size = words[2].address();
    en_call(cb, gf::error_record_init, record);
    open_records[open_count++] = record;
    for (;;) {
        // DirectPlay replaces this word with the length of the message, so the room is stated
        // afresh before each receive.
        words[2] = GN_MSG_SIZE;
        const uint32_t dp = en_call(cb, gf::session_dplay_interface, net_session.address());
        const uint32_t r = en_method(cb, dp, GN_DP_RECEIVE, {from, to, GN_DPRECEIVE_ALL, GN_MSG_BUFFER, size});
        if (r != 0) {
            if (r != GN_DPERR_NOMESSAGES)
                en_call(cb, gf::dperr_name, record, r);
            break;
        }
        // Sends use the same buffer, so a handler that sends or pumps overwrites the message it
        // was given and must take what it needs first.
        const uint32_t sender = words[0], length = std::min(uint32_t(words[2]), GN_MSG_SIZE);
        // Handlers are told how much arrived, so that none reads past it.
        if (sender == 0) {
            en_call(cb, gf::net_system_msg, GN_MSG_BUFFER, length);
        } else if (gn::msg_buffer.header().message_class() == GN_CLASS_CONTROL) {
            en_call(cb, gf::net_game_msg, sender, uint32_t(words[1]), length);
        } else if (gn::msg_buffer.header().message_class() == GN_CLASS_CAR_STATE) {
            const int32_t slot = int32_t(en_call(cb, gf::player_slot_find, gn_player_list(), sender));
            if (slot > 0)
                en_call(cb, gf::net_car_state_apply, gn::msg_buffer.payload().address(), length, uint32_t(slot));
        }
    }
    int k = open_count - 1;
    while (k >= 0 && open_records[k] != record)
        k--;
    if (k < 0)
        rt_stop("net pump: receive buffer object not initialized", record);
    // Cutting the list back to this pump's own entry also drops records still lying above it.
    open_count = k;
    en_call(cb, gf::error_done, record);
    return 0;
}

uint32_t session_set_current(const rt_callbacks* cb, uint32_t point)
{
    if (!point_ok(point))
        return 0;
    const sync_hello hello = gn::hello_of(point);
    gn::sync_ready[point] = 0;
    g_fill(hello.address(), 0, sync_hello::size);
    // The host has no hello of its own to wait for, so it counts as arrived at once.
    if (en_call(cb, gf::session_hosting, net_session.address()))
        hello.reached()[0] = 1;
    gn::last_hello_ms = gn_now_ms(cb);
    gn::previous_point = gn::current_point;
    gn::current_point = point;
    return 0;
}

void gn_reset_points(const rt_callbacks* cb)
{
    for (uint32_t n = 0; n < uint32_t(GN_POINTS); n++)
        session_set_current(cb, n);
}

// Returns 1 when the caller may go on and 0 when it must call again. A guest repeats its hello
// until the point is marked ready; the host counts arrivals and marks the point itself.
uint32_t net_wait_ready(const rt_callbacks* cb, uint32_t point)
{
    if (!en_call(cb, gf::session_flag, net_session.address()))
        return 1;
    // There are twenty points: a caller waiting at another would wait for ever.
    if (!point_ok(point))
        return 1;
    en_call(cb, gf::input_poll);
    en_call(cb, gf::net_receive_pump);
    // The round's first wait, once it runs, is where players who left during
    // the round start lose their cars.
    gn_left_cars_out(cb);
    const auto ready = gn::sync_ready[point];
    const auto hello = gn::hello_of(point).reached();
    if (!en_call(cb, gf::session_hosting, net_session.address())) {
        if (ready == 1)
            return 1;
        if (hello_due(cb))
            send_hello(cb, point);
        return 0;
    }
    hello[0] = 1;
    uint32_t reached = 0;
    for (uint32_t s = 0; s < uint32_t(GN_SLOTS); s++)
        reached += hello[s] == 1;
    // With three players, three slots must hold 1. Once set, ready stays until session_set_current
    // clears the point, whatever the player count does later.
    if (reached == session_player_count(cb))
        ready = 1;
    if (ready == 1) {
        for (uint32_t k = 0; k < HOST_HELLOS; k++)
            send_hello(cb, point);
        return 1;
    }
    hello_due(cb);
    return 0;
}

uint32_t humanCarsRestart(const rt_callbacks* cb)
{
    // Every question is asked once a second; one that stays unanswered for
    // the link time-out is given up, as its machine counts as lost by then.
    const uint32_t patience = (gn_link_timeout_ms() + 999) / 1000;
    for (uint32_t waits = 0; gn::host_id == 0xffffffff && waits < patience; waits++) {
        gn_wait_second(cb);
        send_control(cb, TO_ALL, 0, SUB_WHO_HOSTS, 0);
    }
    uint32_t waits = 0;
    // The player count is read anew on each pass, since the pump inside the wait can change it.
    for (int32_t i = 0; i < int32_t(session_player_count(cb)) && i < GN_SLOTS;) {
        gn_wait_second(cb);
        if (gn::spawn_known[uint32_t(i)]) {
            en_call(cb, gf::player_car_reset, uint32_t(i));
            i++;
            waits = 0;
        } else if (++waits > patience) {
            // With a patience of 10 the eleventh fruitless wait gives this player up without a
            // reset, and the next one starts with a full allowance.
            i++;
            waits = 0;
        }
        if (i < int32_t(session_player_count(cb)) && gn_node(i))
            send_control(cb, !TO_ALL, gn::host_id, SUB_START_QUESTION, player_node{gn_node(i)}.id());
    }
    return 0;
}
