/*
 * Acts on incoming network messages and runs the two exchanges that wait for answers: claiming a
 * car and collecting results. net_game_msg takes a game message from the shared gn::msg_buffer,
 * checks its length, sub-type and, for some sub-types, its sender, then updates the shared car,
 * player and result tables. net_system_msg handles DirectPlay's notices of players coming, leaving
 * or changing data, and of a new host. net_join and net_ask_stats send requests and then poll
 * fields that net_game_msg writes, so they depend on messages being handled while they wait.
 */
#include "game/net/message_handlers.h"

#include "game/cars/car_record.h"
#include "game/engine/calls.h"
#include "game/net/guest_state.h"
#include "game/net/host_memory_calls.h"
#include "game/net/messages.h"
#include "game/net/players.h"
#include "host/net/net_service.h"

#include <algorithm>
#include <cstring>

namespace {

enum : uint32_t {
    SUB_HELLO = 0, SUB_HOST_HELLO = 1, SUB_CHAT = 2, SUB_CHAT_PRIVATE = 3, SUB_CAR_REQUEST = 4,
    SUB_CAR_RELEASED = 5, SUB_CAR_GRANTED = 6, SUB_CAR_REFUSED = 7, SUB_CAR_TAKEN = 8, SUB_FLAG_ON = 9,
    SUB_FLAG_OFF = 10, SUB_SCREEN_13 = 13, SUB_SET_FLAG = 14, SUB_RESULTS_ASK = 15, SUB_RESULTS = 16,
    SUB_START_QUESTION = 17, SUB_START_ANSWER = 18, SUB_READY = 19, SUB_NOT_READY = 20, SUB_SCREEN_21 = 21,
    SUB_MEMBER_STATE = 22, SUB_HOST_ANNOUNCE = 23, SUB_WHO_HOSTS = 24,
};
// A node's claim is 0 while no answer has come; net_join waits for it to become one of these and
// returns it.
constexpr uint32_t CLAIM_REFUSED = 1, CLAIM_GRANTED = 2;
constexpr uint32_t PLAYER_DATA = 312;
// A DirectPlay system message as the game reads it: its type, the player's
// type and id, and for new player data its size with the data after it.
struct system_message : guest::record<system_message, 20> {
    using record::record;
    auto type() const { return field<uint32_t, 0>(); }
    auto player_type() const { return field<uint32_t, 4>(); }
    auto id() const { return field<uint32_t, 8>(); }
    auto data_size() const { return field<uint32_t, 16>(); }
    // Where the data follows the message.
    uint32_t data() const { return address() + size; }
};
// The bytes a message must hold for its player id to be read.
constexpr uint32_t SYS_ID_END = 12;
constexpr uint32_t REQUEST_EVERY_MS = 300, HUD_PLAYER_LEFT = 59;

// Network words are converted to signed before this test, so 0xffffffff arrives as -1 and fails
// just as a value past the end does.
bool in(int32_t v, int32_t end)
{
    return v >= 0 && v < end;
}

// net_game_msg drops these sub-types unless gn_from_host_line accepts the sender. A new sub-type
// that only a host may send has to be added here.
bool host_only(uint32_t sub)
{
    return sub == SUB_HOST_HELLO || sub == SUB_SCREEN_13 || sub == SUB_SET_FLAG || sub == SUB_START_ANSWER ||
           sub == SUB_SCREEN_21 || sub == SUB_HOST_ANNOUNCE;
}

uint32_t local_id()
{
    return gn_players().local().id();
}

// The result is not yet fit as an index: each caller puts it through in() first.
int32_t slot_of(const rt_callbacks* cb, uint32_t id)
{
    return int32_t(en_call(cb, gf::player_slot_find, gn_player_list(), id));
}

uint32_t member_of(const rt_callbacks* cb, uint32_t id)
{
    return en_call(cb, gf::list_find, gn_member_list(), id);
}

bool hosting(const rt_callbacks* cb)
{
    return en_call(cb, gf::session_hosting, net_session.address()) != 0;
}

bool taken(int32_t car)
{
    return gn::car_taken[uint32_t(car)] != 0;
}

// Keeps the car tables, the player list and the node's claim in step. i is the player's index and
// slot its slot, two separate numberings that must not be swapped. Neither i nor car is checked
// here, so callers do that. When the node is the local player's, the last write also ends the wait
// in net_join.
void claim(const rt_callbacks* cb, int32_t i, int32_t car, int32_t slot)
{
    gn::car_taken[uint32_t(car)] = 1;
    gn::car_owner[uint32_t(car)] = slot;
    en_call(cb, gf::player_car_set, gn_player_list(), uint32_t(i), uint32_t(car));
    if (const player_node n{gn_node(i)})
        n.claim() = CLAIM_GRANTED;
}

// Replies are built on the handler's own stack and handed over through the bridge.
void reply(uint32_t to, uint32_t sub, uint32_t w16, uint32_t w20 = 0, uint32_t w24 = 0)
{
    control_message msg;
    msg.sub_type = uint8_t(sub);
    msg.w16 = w16;
    msg.w20 = w20;
    msg.w24 = w24;
    xcall(gf::net_send_to, xw(to), xw(sub), xp(&msg, sizeof msg), xw(GN_CONTROL_SIZE));
}

void tell_all(uint32_t sub, uint32_t w16, uint32_t w20 = 0)
{
    control_message msg;
    msg.sub_type = uint8_t(sub);
    msg.w16 = w16;
    msg.w20 = w20;
    xcall(gf::net_send, xw(GN_CLASS_CONTROL), xp(&msg, sizeof msg), xw(GN_CONTROL_SIZE));
}

void send_own_data(const rt_callbacks* cb)
{
    // Null when there is no DirectPlay object; the data is then not sent.
    const uint32_t dp = net_session.dplay3();
    if (dp)
        en_method(cb, dp, GN_DP_SET_PLAYER_DATA,
                  {local_id(), gn_players().local().address(), PLAYER_DATA, GN_DPSET_GUARANTEED});
}

// The id of the node whose index is the car's owner, 0 when there is none.
uint32_t owner_id(int32_t car)
{
    const player_node n{gn_node(gn::car_owner[uint32_t(car)])};
    return n ? uint32_t(n.id()) : 0;
}

// Answers another machine's request for a car, which net_game_msg has already checked to be in
// range. A sender without a slot or node is refused like one who asks for a taken car.
void car_request(const rt_callbacks* cb, uint32_t sender, int32_t car)
{
    const int32_t s = slot_of(cb, sender);
    const int32_t i = in(s, GN_SLOTS) ? gn_index_of_slot(s) : -1;
    if (taken(car) || i < 0) {
        reply(sender, SUB_CAR_REFUSED, uint32_t(car), owner_id(car));
        return;
    }
    // Recorded before the answers go out, so the next request for this car finds it taken. The
    // grant goes to the sender, while the notice to all carries the sender's id, from which
    // receivers look up the slot.
    claim(cb, i, car, s);
    reply(sender, SUB_CAR_GRANTED, uint32_t(car));
    tell_all(SUB_CAR_TAKEN, uint32_t(car), sender);
}

// Chat text ends inside the message whatever the sender wrote.
template <class List> void chat(const rt_callbacks* cb, uint32_t sender, uint32_t length, List to_list)
{
    // The line is shown under the member's short name, so text from a sender who is not in the
    // member list is dropped.
    const uint32_t m = member_of(cb, sender);
    if (!m)
        return;
    // One byte longer than the largest text and zeroed, so strlen finds an end even when the
    // message is full to its last byte.
    char text[GN_MSG_SIZE - game_message::text_at + 1] = {};
    g_read(gn::msg_buffer.text().address(), text, std::min(length, GN_MSG_SIZE) - game_message::text_at);
    xcall(to_list, xw(player_node{m}.short_name().address()), xp(text, strlen(text) + 1));
}

// The car of a player who left counts as gone and leaves the match; the HUD
// tells of it only when the player leaves while the round runs.
void car_leaves(const rt_callbacks* cb, uint32_t car, int32_t s, bool tell)
{
    // Puts the car below the health test in gn_left_cars_out, which therefore does not take it out
    // a second time.
    car_record{car, true}.stats().health() = -1;
    if (tell)
        en_call(cb, gf::hud_msg_post, HUD_PLAYER_LEFT, 3);
    en_call(cb, gf::human_car_leave, uint32_t(s));
}

void player_left(const rt_callbacks* cb, uint32_t id)
{
    // Looked up before table_remove, because the slot is still needed afterwards to find the
    // player's car.
    const int32_t s = slot_of(cb, id);
    if (!in(s, GN_SLOTS))
        return;
    // Cleared at every point, so a later player in the same slot does not count as having reached
    // one already.
    for (uint32_t n = 0; n < uint32_t(GN_POINTS); n++)
        gn::hello_of(n).reached()[uint32_t(s)] = 0;
    // Slot 0 is this machine's own player, as in host_claim; it keeps its place in the list and
    // its car.
    if (s < 1)
        return;
    en_call(cb, gf::table_remove, gn_player_list(), id);
    if (en_call(cb, gf::round_runs))
        car_leaves(cb, en_call(cb, gf::carsys_human_get, uint32_t(s), 3), s, true);
}

// A player's data is the image of a player node; the member keeps its own
// id, slot and link, and its kind unless the new one is a known kind; both
// names end inside their fields, and only the host line may say that it hosts.
void player_data(const rt_callbacks* cb, uint32_t message, uint32_t length)
{
    const system_message sm{message};
    // The message must hold the 20-byte header and 312 bytes of data, 332 in all, and must also
    // state 312 as its data size.
    if (length < system_message::size || sm.data_size() != PLAYER_DATA || length < system_message::size + PLAYER_DATA)
        return;
    const uint32_t id = sm.id();
    uint32_t m = member_of(cb, id);
    if (!m)
        m = en_call(cb, gf::keyed_list_set_kind, gn_member_list(), id, 1);
    if (!m)
        return;
    const player_node member{m};
    // Saved by value because the move below overwrites the whole node. Without the old link the
    // member list would continue at an address from the sender's machine.
    const uint32_t own_id = member.id(), own_next = member.next();
    const int32_t own_slot = member.slot(), own_kind = member.kind();
    g_move(m, sm.data(), player_node::size);
    member.id() = own_id;
    member.slot() = own_slot;
    member.next() = own_next;
    if (!in(member.kind(), GN_KINDS)) // the lobby shows a member by its kind
        member.kind() = own_kind;
    member.short_name()[member.short_name().size() - 1] = 0;
    member.long_name()[member.long_name().size() - 1] = 0;
    // Runs after the move, since the mode being judged is the one that came with the data.
    if (member.host_mode() && !gn_from_host_line(id))
        member.host_mode() = 0;
    if (member.host_mode())
        gn::host_id = id;
}

} // namespace

// Accepts the host's machine and, besides it, the lowest machine number among the other players.
// With the host on 1 and players on 2 and 3, senders on 1 and 2 pass and 3 does not. Machine 2 can
// thus announce itself as the new host while 1 is still the one on record.
bool gn_from_host_line(uint32_t sender)
{
    const uint32_t host = net_host_machine();
    const uint32_t peer = net_machine_of(sender);
    if (peer == host)
        return true;
    uint32_t next = 0x100;
    for (int32_t i = 0; i < gn_count(); i++) {
        const uint32_t p = net_machine_of(player_node{gn_node(i)}.id());
        if (p != host)
            next = std::min(next, p);
    }
    return peer == next;
}

// Finds human cars whose slot has no player any more and takes them out of the running round
// without a HUD message. Slot 0, this machine's own, is skipped: with four cars, slots 1 to 3 are
// looked at. Cars with no health left are passed over, so repeated calls do no more to them.
void gn_left_cars_out(const rt_callbacks* cb)
{
    if (!en_call(cb, gf::round_runs))
        return;
    const int32_t cars = std::min(int32_t(en_call(cb, gf::carsys_human_count)), GN_SLOTS);
    for (int32_t s = 1; s < cars; s++) {
        if (gn_index_of_slot(s) >= 0)
            continue;
        const uint32_t car = en_call(cb, gf::carsys_human_get, uint32_t(s), 3);
        if (car_record{car, true}.stats().health() > 0)
            car_leaves(cb, car, s, false);
    }
}

uint32_t net_game_msg(const rt_callbacks* cb, uint32_t sender, uint32_t, uint32_t length)
{
    // The three words below are read for every sub-type, so a message too short to be a control
    // message is dropped first.
    if (length < GN_CONTROL_SIZE || length > GN_MSG_SIZE)
        return 0;
    const game_message msg = gn::msg_buffer;
    const uint32_t sub = msg.sub_type();
    // Copied into locals so that a case tests and uses the same values even if a call it makes
    // refills the shared buffer.
    const uint32_t w16 = msg.w16(), w20 = msg.w20(), w24 = msg.w24();
    // The same word under two names: a meeting point for the hello messages, a car for the car
    // messages.
    const int32_t point = int32_t(w16), car = int32_t(w16);
    if (sub > SUB_WHO_HOSTS || (host_only(sub) && !gn_from_host_line(sender)))
        return 0;
    switch (sub) {
    case SUB_HELLO: {
        const int32_t s = slot_of(cb, sender);
        if (in(s, GN_SLOTS) && in(point, GN_POINTS))
            gn::hello_of(w16).reached()[uint32_t(s)] = 1;
        break;
    }
    case SUB_HOST_HELLO:
        if (in(point, GN_POINTS))
            gn::sync_ready[w16] = 1;
        break;
    case SUB_CHAT:
    case SUB_CHAT_PRIVATE:
        if (sub == SUB_CHAT)
            chat(cb, sender, length, gf::netdlg_list_add);
        else
            chat(cb, sender, length, gf::lobby_chat_list_add_private);
        break;
    case SUB_CAR_REQUEST:
        if (in(car, GN_CARS))
            car_request(cb, sender, car);
        break;
    // w20 names the player giving up the car. That player goes back to car 0xffffffff, which is -1
    // for none, and to claim 0, and the car's owner becomes -1.
    case SUB_CAR_RELEASED: {
        const int32_t s = slot_of(cb, w20);
        const int32_t i = in(s, GN_SLOTS) ? gn_index_of_slot(s) : -1;
        if (in(car, GN_CARS) && i >= 0) {
            gn::car_taken[w16] = 0;
            gn::car_owner[w16] = -1;
            en_call(cb, gf::player_car_set, gn_player_list(), uint32_t(i), 0xffffffff);
            player_node{gn_node(i)}.claim() = 0;
        }
        break;
    }
    // The car goes to slot 0, the local player. A repeated grant changes nothing, because the
    // first one has marked the car as taken.
    case SUB_CAR_GRANTED:
        if (in(car, GN_CARS) && !taken(car) && gn_index_of_slot(0) >= 0)
            claim(cb, gn_index_of_slot(0), car, 0);
        break;
    case SUB_CAR_REFUSED:
    case SUB_CAR_TAKEN: {
        const int32_t s = slot_of(cb, w20);
        const int32_t i = in(s, GN_SLOTS) ? gn_index_of_slot(s) : -1;
        if (!in(car, GN_CARS) || i < 0)
            break;
        // The refusal is written before claim() because w20 names the car's holder and claim()
        // sets that player's node to granted. If the holder is this very machine, the claim ends
        // as granted; in the other order it would end as refused.
        if (sub == SUB_CAR_REFUSED)
            gn_players().local().claim() = CLAIM_REFUSED;
        claim(cb, i, car, s);
        break;
    }
    case SUB_FLAG_ON:
    case SUB_FLAG_OFF:
        gn::message_flag = sub == SUB_FLAG_ON;
        break;
    case SUB_SCREEN_13:
        en_call(cb, gf::lobby_removed);
        break;
    case SUB_SET_FLAG:
        en_call(cb, gf::net_set_flag, w16);
        break;
    case SUB_RESULTS_ASK: {
        // Slot 0 holds this machine's own result; the asker files it under the slot it has for
        // this player.
        const player_result own = gn::result_of(0);
        reply(sender, SUB_RESULTS, own.rounds_won(), own.times_destroyed(), own.kills());
        break;
    }
    case SUB_RESULTS: {
        // Results are stored by slot but the arrival flag by player index, which is what
        // net_ask_stats polls, so both lookups must succeed.
        const int32_t i = gn_index_of_id(sender), s = slot_of(cb, sender);
        if (i >= 0 && in(s, GN_SLOTS)) {
            const player_result r = gn::result_of(s);
            r.rounds_won() = w16;
            r.times_destroyed() = w20;
            r.kills() = w24;
            gn::stats_arrived[uint32_t(i)] = 1;
        }
        break;
    }
    // In a round each human car carries its player's slot, not the player's
    // id (the car set-up numbers them), so a player's car is found by slot,
    // as the car-state packet finds it.
    case SUB_START_QUESTION: {
        const int32_t s = slot_of(cb, w16);
        // The answer repeats w16, so the asker knows which player the spawn point belongs to.
        if (gn::answer_starts && in(s, GN_SLOTS))
            reply(sender, SUB_START_ANSWER, w16,
                  uint32_t(human_car{en_call(cb, gf::human_car_by_id, uint32_t(s))}.spawn_point()));
        break;
    }
    case SUB_START_ANSWER: {
        const int32_t i = gn_index_of_id(w16), s = slot_of(cb, w16);
        if (i >= 0 && in(s, GN_SLOTS)) {
            // The spawn point is written before its flag, so a set flag means the value is there.
            human_car{en_call(cb, gf::human_car_by_id, uint32_t(s))}.spawn_point() = int32_t(w20);
            gn::spawn_known[uint32_t(i)] = 1;
        }
        break;
    }
    case SUB_READY:
    case SUB_NOT_READY:
        // The ready flag and the kind change together; kinds 2 and 1 are the lobby's LB_IS_READY
        // and LB_WAITING.
        en_call(cb, gf::keyed_list_set, gn_member_list(), sender, sub == SUB_READY ? 1u : 0u);
        en_call(cb, gf::keyed_list_set_kind, gn_member_list(), sender, sub == SUB_READY ? 2u : 1u);
        break;
    case SUB_SCREEN_21:
        if (!hosting(cb))
            en_call(cb, gf::lobby_start, 1);
        break;
    case SUB_MEMBER_STATE:
        // A kind outside the table is dropped, since the lobby's member view picks the state text
        // by it.
        if (in(int32_t(w20), GN_KINDS))
            en_call(cb, gf::keyed_list_set_kind, gn_member_list(), w16, w20);
        break;
    case SUB_HOST_ANNOUNCE:
        // The sender becomes host in each place that records it: its mode, its kind, where 4 is
        // LB_IS_HOST, and host_id. The points are reset only after that.
        en_call(cb, gf::keyed_list_set_mode, gn_member_list(), sender, 1);
        en_call(cb, gf::keyed_list_set_kind, gn_member_list(), sender, 4);
        gn::host_id = sender;
        gn_reset_points(cb);
        break;
    case SUB_WHO_HOSTS:
        if (hosting(cb))
            reply(sender, SUB_HOST_ANNOUNCE, 0);
        break;
    default:
        break;
    }
    return 0;
}

uint32_t net_system_msg(const rt_callbacks* cb, uint32_t message, uint32_t length)
{
    // Four bytes are enough for the type alone; cases that read further check the length again.
    if (length < 4)
        return 0;
    const system_message sm{message};
    switch (sm.type()) {
    case GN_SYS_CREATE:
        if (length < SYS_ID_END)
            break;
        // DirectPlay uses type 1 for a player and 0 for a group. A new player has not seen this
        // machine's data yet, so it is sent again.
        if (sm.player_type() == 1)
            send_own_data(cb);
        gn_reset_points(cb);
        break;
    case GN_SYS_DESTROY:
        if (length >= SYS_ID_END)
            player_left(cb, sm.id());
        break;
    case GN_SYS_HOST:
        // This machine has become the host: it marks the session first, then tells the others,
        // sends its data and resets the points.
        en_call(cb, gf::session_set_hosting, net_session.address());
        tell_all(SUB_HOST_ANNOUNCE, 0);
        send_own_data(cb);
        gn_reset_points(cb);
        break;
    case GN_SYS_SET_DATA:
        player_data(cb, message, length);
        break;
    default:
        break;
    }
    return 0;
}

namespace {

// The host decides a claim itself, at once.
uint32_t host_claim(const rt_callbacks* cb, int32_t car)
{
    // No message is waited for, so the result goes straight back to net_join's caller. Without a
    // node in slot 0 it is 0, neither granted nor refused.
    if (taken(car))
        return CLAIM_REFUSED;
    const int32_t i = gn_index_of_slot(0);
    if (i < 0)
        return 0;
    claim(cb, i, car, 0);
    tell_all(SUB_CAR_TAKEN, uint32_t(car), local_id());
    return CLAIM_GRANTED;
}

} // namespace

// Claims a car for the local player and blocks until that is settled. Returns 2 when granted, 1
// when refused, 0xffffffff when the player cancels, and 0 without asking when the car already has
// an owner.
uint32_t net_join(const rt_callbacks* cb, uint32_t car_word)
{
    const int32_t car = int32_t(car_word);
    if (!in(car, GN_CARS))
        return 1; // no such car to claim: refused
    if (hosting(cb))
        return host_claim(cb, car);
    // Handles waiting messages first, so the test below sees claims that have already arrived.
    en_call(cb, gf::net_receive_pump);
    if (taken(car) && gn::car_owner[uint32_t(car)] != -1)
        return 0;
    // Refers to the field in the node and is no copy, so the loop sees what the message handler
    // writes. It must be cleared before the request goes out, or the answer to an earlier claim
    // would end the wait at once.
    const auto state = gn_players().local().claim();
    state = 0;
    tell_all(SUB_CAR_REQUEST, uint32_t(car));
    uint32_t t0 = gn_now_ms(cb);
    while (state == 0) {
        en_call(cb, gf::net_receive_pump);
        // A host that left never answers: once this machine hosts in its
        // place, it decides the claim itself.
        if (state == 0 && hosting(cb))
            return host_claim(cb, car);
        const uint32_t now = gn_now_ms(cb);
        // The request is repeated in case it or its answer got lost. The unsigned difference
        // survives a wrap of the clock: t0 = 0xffffff00 and now = 0x40 give 320, which is over
        // 300.
        if (state == 0 && now - t0 > REQUEST_EVERY_MS) {
            tell_all(SUB_CAR_REQUEST, uint32_t(car));
            t0 = now;
        }
        en_call(cb, gf::input_poll);
        if (uint8_t(en_call(cb, gf::input_check, GN_CONTROL_CANCEL, 0)))
            return 0xffffffff;
    }
    return uint32_t(state.get());
}

uint32_t net_ask_stats(const rt_callbacks* cb)
{
    // A player whose answer does not come within the link time-out is left out.
    const uint32_t patience = (gn_link_timeout_ms() + 999) / 1000;
    // The time-out is rounded up to whole seconds: 2500 ms gives 3499 / 1000 = 3, so a silent
    // player is passed over at the fourth wait.
    uint32_t waits = 0;
    // The count is read anew on each pass because players may leave during the waits. i moves on
    // only when an answer came or patience ran out.
    for (int32_t i = 1; i < int32_t(session_player_count(cb)) && i < GN_SLOTS;) {
        gn_wait_second(cb);
        if (gn::stats_arrived[uint32_t(i)] || ++waits > patience) {
            i++;
            waits = 0;
        }
        // Tested again because i may just have passed the last player. The current player is asked
        // after every wait, so a lost question or answer costs about a second.
        if (i < int32_t(session_player_count(cb)) && gn_node(i)) {
            control_message msg;
            msg.sub_type = SUB_RESULTS_ASK;
            xcall(gf::net_send_to, xw(player_node{gn_node(i)}.id()), xw(SUB_RESULTS_ASK), xp(&msg, sizeof msg),
                  xw(GN_CONTROL_SIZE));
        }
    }
    return 0;
}
