// Received messages as other machines send them (control and car-state
// messages of any bytes and length, DirectPlay system messages) handed to the
// receive pump's handlers over a synthetic game state: nothing is written in
// the game's data outside the network layer's own records.
#include "bind/adapter.h"
#include "game/cars/car_record.h"
#include "game/engine/keyed_tables.h"
#include "game/engine/player_lists.h"
#include "game/net/guest_state.h"
#include "host/net/net_session.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "no_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Plays a queue of made-up DirectPlay messages to the receive pump and checks which guest bytes
// change. Initialization binds the network handlers and their doubles once. Each run then lays out
// a fresh player list and session, takes a snapshot of the watched range, fills the inbox from the
// input and calls the pump once. The pump's DirectPlay calls go through a method table in guest
// memory to the host functions below, which drain the inbox and check the arguments. Any byte that
// differs afterwards must pass may_change, or the run aborts.
void rt_bind_match_net();
void rt_bind_match_session();
void rt_bind_match_mt2_net();
void rt_bind_engine_misc();

namespace {

// These blocks lie above WATCH_TO, so writes to the player list, its nodes and pool memory are
// never compared.
constexpr uint32_t LIST = 0x1000000, NODES = 0x1001000, MEMBERS = 0x1002000, POOL = 0x1003000, POOL_END = 0x1100000;
constexpr uint32_t DPLAY3 = 0x1200000, METHODS = 0x1200100, RECEIVE = 0x3f00010, SEND = 0x3f00020,
                   SET_DATA = 0x3f00030;
// The length, 0x150000, is a whole number of 4096-byte chunks. The comparison loop relies on that,
// since its last chunk is read in full.
constexpr uint32_t WATCH_FROM = 0x4e0000, WATCH_TO = 0x630000;
constexpr uint32_t IDS[4] = {0x0201, 0x0101, 0x0301, 0x0901};

struct message {
    uint32_t from;
    std::vector<uint8_t> bytes;
};
std::vector<message> inbox;
// Set anew by set_up_state for every run, so no allocation or hosting change carries over to the
// next input.
uint32_t pool_next, hosting, round_runs;

// Argument words count the interface pointer as word 0: word 1 points to the sender id, word 4 to
// the buffer and word 5 to the size. The size word is the buffer's room on entry and the message's
// length on return.
uint64_t receive(const uint32_t* w, int n)
{
    if (inbox.empty())
        return GN_DPERR_NOMESSAGES;
    // Copied because the erase destroys the front element. Each call shortens the inbox, so at
    // most 64 messages come before the no-messages answer.
    const message m = inbox.front();
    inbox.erase(inbox.begin());
    const uint32_t size = rt_arg(w, n, 5);
    if (g_rd32(size) < m.bytes.size())
        abort(); // the pump offers the whole buffer and no message is larger
    g_wr32(rt_arg(w, n, 1), m.from);
    g_write(rt_arg(w, n, 4), m.bytes.data(), m.bytes.size());
    g_wr32(size, uint32_t(m.bytes.size()));
    return 0;
}

uint64_t send(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 5) > GN_MSG_SIZE || rt_arg(w, n, 4) != GN_MSG_BUFFER)
        abort();
    return 0;
}

uint64_t set_data(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 3) != player_node::size)
        abort();
    return 0;
}

// A bump allocator whose blocks are never freed; a request that is too large or does not fit gets
// 0. Testing the size against 4096 first keeps the addition from wrapping.
uint64_t operator_new(const uint32_t* w, int n)
{
    const uint32_t size = rt_arg(w, n, 0);
    if (size > 4096 || pool_next + size > POOL_END)
        return 0;
    const uint32_t a = pool_next;
    // Rounds up to 16 bytes, so a request of 20 advances the pool by 32.
    pool_next += (size + 15) & ~15u;
    g_fill(a, 0, size);
    return a;
}

uint64_t zero(const uint32_t*, int) { return 0; }
uint64_t one(const uint32_t*, int) { return 1; }
uint64_t get_hosting(const uint32_t*, int) { return hosting; }
uint64_t set_hosting(const uint32_t*, int) { hosting = 1; return 0; }
uint64_t get_dplay3(const uint32_t*, int) { return DPLAY3; }
uint64_t get_round(const uint32_t*, int) { return round_runs; }
// The mask turns any id into an index from 0 to 7, so 0x0301 gives car 1. Unlike car_of_slot, it
// accepts whatever id a message carries.
uint64_t car_by_id(const uint32_t* w, int n) { return human_car_at(int(rt_arg(w, n, 0) & 7)).address(); }
uint64_t car_of_slot(const uint32_t* w, int n)
{
    const uint32_t s = rt_arg(w, n, 0);
    if (s >= uint32_t(GN_SLOTS))
        abort(); // a slot is checked before its car is looked for
    return human_car_at(int(s)).address();
}

void bind_all()
{
    rt_bind_match_net();
    rt_bind_match_session();
    rt_bind_match_mt2_net();
    rt_bind_engine_misc();
    rt_bind(0x4a8f48, operator_new, "operator_new");
    rt_bind(0x498194, bind::gen<keyed_list_set>, "en4_keyed_list_set");
    rt_bind(0x4981e0, bind::gen<keyed_list_set_kind>, "en4_keyed_list_set_kind");
    rt_bind(0x498250, bind::gen<keyed_list_set_mode>, "en4_keyed_list_set_mode");
    rt_bind(gf::session_flag, one, "flag");
    rt_bind(gf::session_hosting, get_hosting, "hosting");
    rt_bind(gf::session_set_hosting, set_hosting, "set_hosting");
    rt_bind(gf::session_dplay_interface, get_dplay3, "dplay3");
    rt_bind(gf::round_runs, get_round, "round_runs");
    rt_bind(gf::human_car_by_id, car_by_id, "human_car_by_id");
    rt_bind(gf::carsys_human_get, car_of_slot, "human_car_of_slot");
    // These answer 0 and touch nothing, so the changes found later are not theirs.
    for (uint32_t a : std::initializer_list<uint32_t>{
             gf::error_record_init, gf::error_done, gf::dperr_name, gf::input_poll, gf::input_check, gf::clock_us,
             gf::net_car_state_apply, gf::player_car_reset, gf::hud_msg_post, gf::human_car_leave, gf::netdlg_list_add,
             gf::lobby_chat_list_add_private, gf::net_set_flag, gf::widget_set_focus})
        rt_bind(a, zero, "double");
    // The three addresses are the ones set_up_state puts in the method table, which is how a guest
    // call through the interface arrives here.
    rt_bind(RECEIVE, receive, "Receive");
    rt_bind(SEND, send, "Send");
    rt_bind(SET_DATA, set_data, "SetPlayerData");
}

// The game's data the layer may write: its records, and of each human car
// only the start point and the health.
bool may_change(uint32_t a)
{
    struct range {
        uint32_t from, to;
    };
    static const range ranges[] = {
        {GN_MSG_BUFFER, GN_MSG_BUFFER + GN_MSG_SIZE},
        {GN_SEQ_34, GN_HOST_ID + 4},
        {GN_EPOCH_34, GN_EPOCH_34 + 2},
        {GN_EPOCH_17, GN_EPOCH_17 + 2},
        {GN_CAR_TAKEN, GN_CAR_OWNER + 4 * GN_CARS},
        {GN_SYNC_READY, GN_SPAWN_KNOWN + GN_SLOTS},
        {GN_CAR_NAMES, gn::car_name_of(GN_CARS).address()},
        {net_session.address(), net_session.address() + 0x40},
        {0x50e5bc, 0x50e5c4}, {0x50f9e4, 0x50f9ec}, {0x50fa0c, 0x50fa1c}, {0x50fa68, 0x50fa70}, {0x50faa0, 0x50faa8},
        {GN_RESULTS, gn::result_of(GN_SLOTS).address()},
    };
    for (const range& r : ranges)
        if (a >= r.from && a < r.to)
            return true;
    // Only the four bytes of each of these two fields are allowed; a change elsewhere in a car's
    // record still aborts unless a range above covers it.
    for (int k = 0; k < GN_SLOTS; k++) {
        const human_car car = human_car_at(k);
        for (const uint32_t word : {car.spawn_point().address(), car_record(car).stats().health().address()})
            if (a >= word && a < word + 4)
                return true;
    }
    return false;
}

void set_up_state(const uint8_t* flags)
{
    // Both fills must come before the fields below are set, or they would wipe them. A nonzero
    // pattern makes a stray write of 0 show up as a change.
    g_fill(WATCH_FROM, 0x5a, WATCH_TO - WATCH_FROM);
    g_fill(LIST, 0, POOL_END - LIST);
    pool_next = POOL;
    hosting = flags[0] & 1;
    round_runs = flags[0] >> 1 & 1;
    // Between 0 and 8 players; with 0, even the local node gets slot -1.
    const uint32_t count = flags[1] % 9;
    const net_player_list list{LIST};
    list.count() = int32_t(count);
    // The first player is the node embedded in the list itself; the others come from the array at
    // NODES.
    list.nodes()[0] = list.local().address();
    for (uint32_t i = 1; i < NPL_SLOT_COUNT; i++)
        list.nodes()[i] = guest::element<player_node>(NODES, int32_t(i)).address();
    for (uint32_t i = 0; i < NPL_SLOT_COUNT; i++) {
        const player_node node{list.nodes()[i]};
        // Ids stay distinct past the fourth player: node 5 gets 0x0101 + 0x10000 = 0x10101. The
        // first four equal IDS, the senders that messages can name.
        node.id() = IDS[i % 4] + (i / 4) * 0x10000;
        // A set bit keeps slot i, a clear one moves it to i + 3. With a count of 3 and flags[2] =
        // 5 the slots are 0, 4 and 2. Two players can share a slot: player 0 moved and player 3
        // kept both have 3.
        node.slot() = i < count ? int32_t(flags[2] >> i & 1 ? i : i + 3) : -1;
        node.car() = -1;
    }
    net_session.dplay3() = DPLAY3;
    net_session.players() = LIST;
    net_session.joined() = MEMBERS;
    // The interface's first word points to its method table, as in any COM object, and the GN_DP_
    // values are byte offsets into that table.
    g_wr32(DPLAY3, METHODS);
    g_wr32(METHODS + GN_DP_RECEIVE, RECEIVE);
    g_wr32(METHODS + GN_DP_SEND, SEND);
    g_wr32(METHODS + GN_DP_SET_PLAYER_DATA, SET_DATA);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    if (rt_mem_reserve() != 0)
        abort();
    bind_all();
    nw_desc desc{};
    const net_addr host{0x7f000001u, 1, 0};
    ns_test_member(&host, 0x5e55, 2, &desc);
    return 0;
}

// Input: three bytes of state (this machine hosts and a round runs; the player
// count; which players keep their slot), then messages, each a kind byte
// (0 system message, 1 control, 2 car state, else as it is) with the sender
// in its high bits, a 2-byte length and the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    set_up_state(data);
    std::vector<uint8_t> before(WATCH_TO - WATCH_FROM);
    // Taken after the state is set up, so the setup's own writes do not count as changes.
    g_read(WATCH_FROM, before.data(), before.size());
    inbox.clear();
    for (size_t at = 3; at + 3 <= size && inbox.size() < 64;) {
        const uint8_t kind = data[at] & 3;
        // System messages come from id 0. For the rest, bits 2 and 3 pick the sender: 0x0d is a
        // control message from IDS[3], 0x0901. With fewer than four players, that sender may be a
        // node whose slot is -1.
        const uint32_t from = kind == 0 ? 0 : IDS[data[at] >> 2 & 3];
        // The remainder keeps a message within GN_MSG_SIZE, as receive requires; the later clip to
        // the remaining input can leave it shorter or empty.
        size_t len = (size_t(data[at + 1]) | size_t(data[at + 2]) << 8) % (GN_MSG_SIZE + 1);
        at += 3;
        len = std::min(len, size - at);
        std::vector<uint8_t> bytes(data + at, data + at + len);
        at += len;
        // The class byte is forced so that arbitrary input often gets past the choice of handler;
        // kind 3 leaves it as it came.
        if (kind == 1 && !bytes.empty())
            bytes[0] = GN_CLASS_CONTROL;
        if (kind == 2 && !bytes.empty())
            bytes[0] = GN_CLASS_CAR_STATE;
        inbox.push_back({from, bytes});
    }
    rt_call(gf::net_receive_pump, nullptr, 0);
    const std::span<uint8_t> after = g_span(WATCH_FROM, WATCH_TO - WATCH_FROM);
    for (size_t chunk = 0; chunk < before.size(); chunk += 4096)
        if (memcmp(after.data() + chunk, before.data() + chunk, 4096) != 0)
            for (size_t k = chunk; k < chunk + 4096; k++)
                if (after.data()[k] != before.data()[k] && !may_change(WATCH_FROM + uint32_t(k)))
                    abort();
    return 0;
}
