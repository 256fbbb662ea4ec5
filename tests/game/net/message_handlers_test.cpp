// The handlers of the game's control and system messages on a synthetic
// image, fed through the receive pump from the stand-in's queue: hellos,
// chat, car claims, flags, results, start points, member states, host
// announcements, and who may speak for the host.
#include "game/match/event_queue.h"
#include "game/net/guest_state.h"
#include "host/runtime/loader.h"
#include "kit/game_net.h"

#include <gtest/gtest.h>

namespace message_handlers_test {
namespace {

using pf_test::call;
using kit::net_control;
using kit::NET_HOST_ID;
using kit::NET_LOCAL_ID;
using kit::NET_STRANGER_ID;
using kit::NET_THIRD_ID;

struct Handlers : kit::game_net_process {
    std::vector<std::string> texts; // what the chat lists were given: "name|text"

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(game_net_process::SetUp());
        three_players();
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "4670fc" || name == "467160")
                texts.push_back(name + ":" + g_str(w.at(0), 200) + "|" + g_str(w.at(1), 2000));
            if (name == "45afbc") // the human car of a slot
                return 0x5030a8u + 2200 * w.at(0);
            if (name == "45b988") // the human car whose player word matches, else the first
                return kit::human_car_by_player_word(w.at(0));
            return 0;
        };
    }
    void feed(uint32_t from, const std::vector<uint8_t>& bytes)
    {
        deliver(from, bytes);
        pump();
    }
    uint32_t member(uint32_t id) { return call(gf::list_find, {members, id}); }
    uint32_t taken(int car) { return g_rd32(GN_CAR_TAKEN + 4 * uint32_t(car)); }
    uint32_t owner(int car) { return g_rd32(GN_CAR_OWNER + 4 * uint32_t(car)); }
};

TEST_F(Handlers, HellosMarkTheSendersSlotAndTheHostsReleasesThePoint)
{
    feed(NET_THIRD_ID, net_control(0, 4));
    feed(NET_STRANGER_ID, net_control(0, 5));
    feed(NET_THIRD_ID, net_control(0, 20)); // no such point
    EXPECT_EQ(g_rd32(GN_SYNC_HELLO + 4 * 32 + 8), 1u);
    EXPECT_EQ(kit::guest_bytes(GN_SYNC_HELLO + 5 * 32, 32), std::string(32, '\0'));
    EXPECT_EQ(g_rd32(GN_CUR_POINT), 0u);
    feed(NET_THIRD_ID, net_control(1, 7)); // only the host releases
    EXPECT_EQ(g_rd32(GN_SYNC_READY + 4 * 7), 0u);
    feed(NET_HOST_ID, net_control(1, 7));
    EXPECT_EQ(g_rd32(GN_SYNC_READY + 4 * 7), 1u);
}

TEST_F(Handlers, ChatTextEndsInsideTheMessage)
{
    call(gf::keyed_list_set_kind, {members, NET_THIRD_ID, 1});
    g_strput(member(NET_THIRD_ID) + 20, "third", 128u);
    feed(NET_THIRD_ID, net_control(2, 0, 0, 0, "hi all"));
    feed(NET_THIRD_ID, net_control(3, 0, 0, 0, std::string(GN_MSG_SIZE - 32u, 'x')));
    feed(NET_STRANGER_ID, net_control(2, 0, 0, 0, "who"));
    // The buffer still holds the long text: a short one ends where it ends.
    feed(NET_THIRD_ID, net_control(2, 0, 0, 0, "ab"));
    EXPECT_EQ(texts, (std::vector<std::string>{"4670fc:third|hi all", "467160:third|" + std::string(992, 'x'),
                                               "4670fc:third|ab"}));
}

TEST_F(Handlers, CarRequestsAreGrantedOnceAndRefusedWithTheOwner)
{
    set_hosting(true);
    feed(NET_THIRD_ID, net_control(4, 3));
    EXPECT_EQ(taken(3), 1u);
    EXPECT_EQ(owner(3), 2u);
    EXPECT_EQ(g_rd32(node(2) + 284), 3u);
    EXPECT_EQ(g_rd32(node(2) + 304), 2u);
    feed(NET_HOST_ID, net_control(4, 3));
    feed(NET_STRANGER_ID, net_control(4, 5));
    EXPECT_EQ(sent(6), std::vector<std::string>{"301:3,0"});
    EXPECT_EQ(sent(8), std::vector<std::string>{"0:3,301"});
    EXPECT_EQ(sent(7), (std::vector<std::string>{"101:3,301", "901:5,0"}));
    EXPECT_EQ(taken(5), 0u);
}

TEST_F(Handlers, ClaimMessagesMoveACarBetweenFreeGrantedRefusedAndTaken)
{
    feed(NET_HOST_ID, net_control(6, 9));
    EXPECT_EQ(taken(9), 1u);
    EXPECT_EQ(owner(9), 0u);
    EXPECT_EQ(g_rd32(node(0) + 284), 9u);
    EXPECT_EQ(g_rd32(node(0) + 304), 2u);
    feed(NET_HOST_ID, net_control(5, 9, NET_LOCAL_ID));
    EXPECT_EQ(taken(9), 0u);
    EXPECT_EQ(owner(9), 0xffffffffu);
    EXPECT_EQ(g_rd32(node(0) + 284), 0xffffffffu);
    EXPECT_EQ(g_rd32(node(0) + 304), 0u);
    feed(NET_HOST_ID, net_control(7, 4, NET_THIRD_ID));
    EXPECT_EQ(g_rd32(node(0) + 304), 1u);
    EXPECT_EQ(owner(4), 2u);
    EXPECT_EQ(g_rd32(node(2) + 284), 4u);
    feed(NET_THIRD_ID, net_control(8, 11, NET_HOST_ID));
    EXPECT_EQ(owner(11), 1u);
    EXPECT_EQ(g_rd32(node(1) + 284), 11u);
}

TEST_F(Handlers, CarsAndSlotsOutsideTheirRangesWriteNothing)
{
    set_hosting(true);
    g_fill(GN_CAR_TAKEN - 8, 0x44, 8);
    g_fill(GN_CAR_OWNER + 4 * GN_CARS, 0x44, 8);
    const std::string before = kit::guest_bytes(GN_CAR_TAKEN - 8, 0x100);
    const std::string nodes = kit::guest_bytes(node(0), 312u) + kit::guest_bytes(node(2), 312u);
    for (uint32_t car : {15u, 0xffffffffu, 0x80000000u})
        for (uint8_t sub : {4, 5, 6, 7, 8})
            feed(sub == 4 ? NET_THIRD_ID : NET_HOST_ID, net_control(sub, car, NET_THIRD_ID));
    feed(NET_HOST_ID, net_control(8, 2, NET_STRANGER_ID)); // a player without a slot
    EXPECT_EQ(kit::guest_bytes(GN_CAR_TAKEN - 8, 0x100), before);
    EXPECT_EQ(kit::guest_bytes(node(0), 312u) + kit::guest_bytes(node(2), 312u), nodes);
    EXPECT_TRUE(dp.sent.empty());
}

TEST_F(Handlers, FlagsAndScreenWordsFollowTheirSubTypes)
{
    feed(NET_THIRD_ID, net_control(9));
    EXPECT_EQ(g_rd32(GN_MESSAGE_FLAG), 1u);
    feed(NET_THIRD_ID, net_control(11));
    feed(NET_THIRD_ID, net_control(12));
    EXPECT_EQ(g_rd32(GN_MESSAGE_FLAG), 1u);
    feed(NET_THIRD_ID, net_control(10));
    EXPECT_EQ(g_rd32(GN_MESSAGE_FLAG), 0u);
    for (uint32_t from : {NET_THIRD_ID, NET_HOST_ID}) {
        log.lines.clear();
        feed(from, net_control(13));
        feed(from, net_control(14, 6));
        feed(from, net_control(21));
        const bool host = from == NET_HOST_ID;
        EXPECT_EQ(g_rd32(0x50fa0c + 12), host ? 1u : 0u);
        EXPECT_EQ(g_rd32(0x50fa0c + 8), host ? 5u : 0u) << "21 after 13";
        EXPECT_EQ(log.starting("4671e8"), host ? std::vector<std::string>{"4671e8(6)"} : std::vector<std::string>{});
    }
}

TEST_F(Handlers, ResultsAreAnsweredAndKeptBySlot)
{
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(GN_RESULTS + 4 * k, 10 + k);
    feed(NET_THIRD_ID, net_control(15));
    ASSERT_EQ(dp.sent.size(), 1u);
    EXPECT_EQ(dp.sent[0].to, NET_THIRD_ID);
    EXPECT_EQ(dp.sent[0].bytes[1], 16);
    EXPECT_EQ(std::vector<uint8_t>(dp.sent[0].bytes.begin() + 16, dp.sent[0].bytes.begin() + 28),
              (std::vector<uint8_t>{10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0}));
    feed(NET_THIRD_ID, net_control(16, 7, 8, 9));
    feed(NET_STRANGER_ID, net_control(16, 1, 1, 1));
    EXPECT_EQ(kit::guest_bytes(GN_RESULTS + 2 * 12, 12),
              std::string("\x07\0\0\0\x08\0\0\0\x09\0\0\0", 12));
    EXPECT_EQ(kit::guest_bytes(GN_STATS_ARRIVED, 8), std::string("\0\0\x01\0\0\0\0\0", 8));
}

// In a round each human car's player word holds its slot (the car set-up
// numbers them 0, 1, 2): a player's start point is its slot's car's, never
// the first car's, which its id would find.
TEST_F(Handlers, StartPointsAreAnsweredOnlyWhileAskedForAndTakenOnlyFromTheHost)
{
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(0x5030a8u + 2200 * k + 2196, k);
    const uint32_t third_car = 0x5030a8u + 2 * 2200;
    g_wr32(0x5030a8u + 520, 31);
    g_wr32(third_car + 520, 77);
    feed(NET_HOST_ID, net_control(17, NET_THIRD_ID));
    EXPECT_TRUE(dp.sent.empty());
    g_wr8(GN_ANSWER_STARTS, 1);
    feed(NET_HOST_ID, net_control(17, NET_THIRD_ID));
    EXPECT_EQ(sent(18), std::vector<std::string>{"101:301,4d"});
    feed(NET_THIRD_ID, net_control(18, NET_THIRD_ID, 55));
    EXPECT_EQ(g_rd32(third_car + 520), 77u);
    feed(NET_HOST_ID, net_control(18, NET_THIRD_ID, 55));
    EXPECT_EQ(g_rd32(third_car + 520), 55u);
    EXPECT_EQ(g_rd32(0x5030a8u + 520), 31u);
    EXPECT_EQ(kit::guest_bytes(GN_SPAWN_KNOWN, 8), std::string("\0\0\x01\0\0\0\0\0", 8));
    // A stranger has no slot and no car: it is not answered.
    feed(NET_HOST_ID, net_control(17, NET_STRANGER_ID));
    EXPECT_EQ(sent(18).size(), 1u);
}

TEST_F(Handlers, MembersGetTheirReadinessKindsAndHostMode)
{
    feed(NET_THIRD_ID, net_control(19));
    ASSERT_NE(member(NET_THIRD_ID), 0u);
    EXPECT_EQ(g_rd32(member(NET_THIRD_ID) + 8), 1u);
    EXPECT_EQ(g_rd32(member(NET_THIRD_ID) + 280), 2u);
    feed(NET_THIRD_ID, net_control(20));
    EXPECT_EQ(g_rd32(member(NET_THIRD_ID) + 8), 0u);
    EXPECT_EQ(g_rd32(member(NET_THIRD_ID) + 280), 1u);
    feed(NET_HOST_ID, net_control(22, NET_THIRD_ID, 3));
    feed(NET_HOST_ID, net_control(22, NET_THIRD_ID, 6));
    EXPECT_EQ(g_rd32(member(NET_THIRD_ID) + 280), 3u);
    feed(NET_THIRD_ID, net_control(23));
    EXPECT_EQ(g_rd32(GN_HOST_ID), 0xffffffffu);
    g_wr32(GN_CUR_POINT, 4);
    feed(NET_HOST_ID, net_control(23));
    EXPECT_EQ(g_rd32(GN_HOST_ID), NET_HOST_ID);
    EXPECT_EQ(g_rd32(member(NET_HOST_ID) + 12), 1u);
    EXPECT_EQ(g_rd32(member(NET_HOST_ID) + 280), 4u);
    EXPECT_EQ(g_rd32(GN_CUR_POINT), 19u);
    EXPECT_EQ(g_rd32(GN_PREV_POINT), 18u);
}

TEST_F(Handlers, OnlyTheHostAnswersWhoHosts)
{
    feed(NET_THIRD_ID, net_control(24));
    EXPECT_TRUE(dp.sent.empty());
    set_hosting(true);
    feed(NET_THIRD_ID, net_control(24));
    EXPECT_EQ(sent(23), std::vector<std::string>{"301:0,0"});
}

TEST_F(Handlers, SubTypesAbove24AndShortMessagesAreIgnored)
{
    set_hosting(true);
    // The claims, points, flags and names: everything after the epochs.
    const std::string before = kit::guest_bytes(GN_EPOCH_17, 0x500);
    for (uint8_t sub : {25, 26, 200, 255})
        feed(NET_THIRD_ID, net_control(sub, 3, 3, 3));
    std::vector<uint8_t> shorter = net_control(4, 3);
    shorter.resize(31);
    feed(NET_THIRD_ID, shorter);
    EXPECT_TRUE(dp.sent.empty());
    EXPECT_EQ(taken(3), 0u);
    EXPECT_EQ(kit::guest_bytes(GN_EPOCH_17, 0x500), before);
}

TEST_F(Handlers, TheMachineNextInLineMaySpeakForTheHost)
{
    // This machine is on peer 4; the host (peer 1) is being lost and peer 2 takes over.
    put_player(0, 0x0401, 0);
    put_player(1, NET_HOST_ID, 1);
    put_player(2, 0x0201, 2);
    put_player(3, NET_THIRD_ID, 3);
    feed(NET_THIRD_ID, net_control(23));
    EXPECT_EQ(g_rd32(GN_HOST_ID), 0xffffffffu);
    feed(0x0201, net_control(23));
    EXPECT_EQ(g_rd32(GN_HOST_ID), 0x0201u);
}

std::vector<uint8_t> player_image(const std::string& name, uint32_t mode, uint32_t slot)
{
    std::vector<uint8_t> d(312, 'z');
    memset(&d[0], 0xee, 4); // a peer may claim any id: the member keeps its own
    memcpy(&d[12], &mode, 4);
    memcpy(&d[276], &slot, 4);
    memcpy(&d[20], name.c_str(), name.size() + 1);
    return d;
}

TEST_F(Handlers, PlayerDataMakesTheMemberAndOnlyTheHostLineSaysItHosts)
{
    feed(0, kit::net_system({GN_SYS_SET_DATA, 1, NET_THIRD_ID, 0, 312}, player_image("third", 1, 6)));
    const uint32_t m = member(NET_THIRD_ID);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(g_str(m + 20, 200), "third");
    EXPECT_EQ(g_strnlen(m + 148, 200), 127u) << "the long name ends inside its field";
    EXPECT_NE(g_rd32(m + 276), 6u) << "the member keeps its slot";
    EXPECT_EQ(g_rd32(m), NET_THIRD_ID);
    EXPECT_EQ(g_rd32(m + 280), 1u) << "no kind 0x7a7a7a7a";
    EXPECT_EQ(g_rd32(m + 12), 0u);
    EXPECT_EQ(g_rd32(GN_HOST_ID), 0xffffffffu);
    std::vector<uint8_t> boss = player_image(std::string(128, 'b'), 1, 0);
    boss[280] = 3;
    memset(&boss[280 + 1], 0, 3);
    feed(0, kit::net_system({GN_SYS_SET_DATA, 1, NET_HOST_ID, 0, 312}, boss));
    EXPECT_EQ(g_rd32(GN_HOST_ID), NET_HOST_ID);
    EXPECT_EQ(g_rd32(member(NET_HOST_ID) + 280), 3u);
    EXPECT_EQ(g_strnlen(member(NET_HOST_ID) + 20, 200), 127u) << "the short name ends inside its field";
    std::vector<uint8_t> shorter = player_image("short", 0, 0);
    shorter.resize(311);
    feed(0, kit::net_system({GN_SYS_SET_DATA, 1, NET_STRANGER_ID, 0, 311}, shorter));
    feed(0, kit::net_system({GN_SYS_SET_DATA, 1, NET_STRANGER_ID, 0, 312}, shorter));
    EXPECT_EQ(member(NET_STRANGER_ID), 0u);
}

// A system message shorter than its type word is dropped, and the handler
// answers 0 for it as for every message.
TEST_F(Handlers, ASystemMessageShorterThanItsTypeIsDropped)
{
    const uint32_t m = alloc(16);
    g_wr32(m, GN_SYS_CREATE);
    g_wr32(GN_CUR_POINT, 3);
    for (uint32_t length : {0u, 3u}) {
        EXPECT_EQ(call(0x464088, {m, length}), 0u) << length;
        EXPECT_TRUE(dp.data_set.empty()) << length;
        EXPECT_EQ(g_rd32(GN_CUR_POINT), 3u) << length;
    }
}

TEST_F(Handlers, CreatingAPlayerSendsOwnDataAndResetsThePoints)
{
    g_wr32(GN_CUR_POINT, 3);
    g_wr32(GN_SYNC_READY + 4 * 3, 1);
    feed(0, kit::net_system({GN_SYS_CREATE, 1, NET_THIRD_ID, 3, 0, 0}));
    ASSERT_EQ(dp.data_set.size(), 1u);
    EXPECT_EQ(dp.data_set[0].from, NET_LOCAL_ID);
    const std::string own = kit::guest_bytes(node(0), 312u);
    EXPECT_EQ(dp.data_set[0].bytes, std::vector<uint8_t>(own.begin(), own.end()));
    EXPECT_EQ(dp.data_set[0].flags, 2u);
    EXPECT_EQ(g_rd32(GN_SYNC_READY + 4 * 3), 0u);
    EXPECT_EQ(g_rd32(GN_CUR_POINT), 19u);
}

TEST_F(Handlers, APlayerWhoLeavesLosesHelloWordsAndNodeButTheLocalOneKeepsItsNode)
{
    for (uint32_t n = 0; n < 20; n++)
        g_fill(GN_SYNC_HELLO + 32 * n, 1, 12);
    feed(0, kit::net_system({GN_SYS_DESTROY, 1, NET_LOCAL_ID}));
    EXPECT_EQ(g_rd32(GN_SYNC_HELLO + 32 * 7), 0u);
    EXPECT_EQ(g_rd32(players + 36), 3u);
    feed(0, kit::net_system({GN_SYS_DESTROY, 1, NET_THIRD_ID}));
    EXPECT_EQ(g_rd32(GN_SYNC_HELLO + 32 * 19 + 8) & 0xff, 0u);
    EXPECT_EQ(g_rd32(GN_SYNC_HELLO + 32 * 19 + 4), 0x01010101u);
    EXPECT_EQ(g_rd32(players + 36), 2u);
}

// A system message too short to hold its player's id names nobody, whatever
// the buffer held before it.
TEST_F(Handlers, ALeaveTooShortForItsIdRemovesNobody)
{
    feed(0, kit::net_system({GN_SYS_SET_DATA, 1, NET_THIRD_ID, 0, 312}, player_image("third", 0, 0)));
    feed(0, kit::net_system({GN_SYS_DESTROY, 1}));
    EXPECT_EQ(g_rd32(players + 36), 3u);
}

// The engine's microsecond clock a second further on at every reading, so
// that the one-second waits pass at once.
uint32_t fake_us;
uint64_t fast_clock(const uint32_t*, int)
{
    return fake_us += 1000000;
}

// The exchanges that wait for answers: three seconds of link time-out.
struct Exchanges : Handlers {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Handlers::SetUp());
        fake_us = 1;
        rt_replace(gf::clock_us, fast_clock);
        env.set("KX5_NET_TIMEOUT", "3");
    }
};

constexpr uint32_t JOIN_CAR = 0x4637c4, ASK_STATS = 0x464dec, RESTART = 0x46500c, ID_BY_SLOT = 0x464e84;

TEST_F(Exchanges, ResultsAreAskedForEverySecondAndAPlayerWhoNeverAnswersIsLeftOut)
{
    deliver(NET_HOST_ID, net_control(16, 1, 2, 3));
    call(ASK_STATS);
    // Player 1 answered during the first wait; player 2 is asked after each wait until the time-out.
    EXPECT_EQ(sent(15), std::vector<std::string>(4, "301:0,0"));
    EXPECT_EQ(g_rd8(GN_STATS_ARRIVED + 1), 1u);
    EXPECT_EQ(g_rd8(GN_STATS_ARRIVED + 2), 0u);
}

TEST_F(Exchanges, TheRestartAsksWhoHostsThenEachStartPointAndGivesUpOnNoAnswer)
{
    deliver(NET_HOST_ID, net_control(23));
    deliver(NET_HOST_ID, net_control(18, NET_LOCAL_ID, 40));
    call(RESTART);
    EXPECT_EQ(sent(24), std::vector<std::string>{"0:0,0"});
    EXPECT_EQ(g_rd32(0x5030a8u + 520), 40u);
    EXPECT_EQ(log.starting("45ba64"), std::vector<std::string>{"45ba64(0)"});
    // Players 1 and 2 never get an answer: each is asked four times.
    std::vector<std::string> asked(4, "101:101,0");
    asked.insert(asked.end(), 4, "101:301,0");
    EXPECT_EQ(sent(17), asked);
}

TEST_F(Exchanges, NoHostAtAllEndsTheRestartToo)
{
    call(RESTART);
    EXPECT_EQ(sent(24).size(), 3u);
    EXPECT_TRUE(log.starting("45ba64").empty());
}

TEST_F(Exchanges, TheHostClaimsAFreeCarAtOnceAndTellsTheOthers)
{
    set_hosting(true);
    EXPECT_EQ(call(JOIN_CAR, {6}), 2u);
    EXPECT_EQ(sent(8), std::vector<std::string>{"0:6,201"});
    EXPECT_EQ(owner(6), 0u);
    EXPECT_EQ(call(JOIN_CAR, {6}), 1u);
    EXPECT_EQ(call(JOIN_CAR, {15}), 1u) << "no such car";
    EXPECT_EQ(sent(8).size(), 1u);
}

TEST_F(Exchanges, AMemberWhoCancelsGivesUpWaiting)
{
    cancel = true;
    EXPECT_EQ(call(JOIN_CAR, {6}), 0xffffffffu);
    ASSERT_FALSE(sent(4).empty());
    EXPECT_EQ(sent(4).front(), "0:6,0");
    EXPECT_EQ(taken(6), 0u);
}

TEST_F(Exchanges, AMemberWhoSeesTheCarTakenAsksNothing)
{
    deliver(NET_HOST_ID, net_control(8, 6, NET_THIRD_ID));
    cancel = true; // rather than wait for ever
    EXPECT_EQ(call(JOIN_CAR, {6}), 0u);
    EXPECT_TRUE(sent(4).empty());
    EXPECT_EQ(owner(6), 2u);
}

// A member asks for its car again each time more than 300 ms of the game's
// clock passed since its last request; the clock here moves 1 ms per poll.
uint32_t fake_ms;
uint64_t poll_clock(const uint32_t*, int) { return fake_ms; }

TEST_F(Exchanges, AMemberAsksAgainOnceMoreThan300MsPassedSinceItsLastRequest)
{
    const struct {
        int polls;
        size_t requests;
    } rows[] = {{301, 1}, {302, 2}, {602, 2}, {603, 3}};
    const rt_host_fn real = rt_replace(rt_import_slot("timeGetTime"), poll_clock);
    for (const auto& r : rows) {
        dp.sent.clear();
        polls = 0;
        fake_ms = 0;
        cancel = false;
        on_poll = [this, &r] {
            fake_ms = uint32_t(polls);
            cancel = polls >= r.polls;
        };
        EXPECT_EQ(call(JOIN_CAR, {6}), 0xffffffffu) << r.polls;
        EXPECT_EQ(sent(4).size(), r.requests) << r.polls;
    }
    rt_replace(rt_import_slot("timeGetTime"), real);
}

TEST_F(Exchanges, AMemberWaitsForTheHostsAnswer)
{
    on_poll = [this] {
        if (polls == 3)
            deliver(NET_HOST_ID, net_control(7, 6, NET_THIRD_ID));
    };
    EXPECT_EQ(call(JOIN_CAR, {6}), 1u);
    EXPECT_EQ(owner(6), 2u);
    EXPECT_EQ(call(ID_BY_SLOT, {owner(6)}), NET_THIRD_ID);
}

// The host leaves while a member waits for its answer: once this machine
// hosts in its place, it takes the free car itself and tells the others.
TEST_F(Exchanges, AMemberWhoseHostLeavesWhileItWaitsTakesTheCarAsTheNewHost)
{
    on_poll = [this] {
        if (polls == 3) {
            deliver(0, kit::net_system({GN_SYS_DESTROY, 1, NET_HOST_ID}));
            deliver(0, kit::net_system({GN_SYS_HOST}));
        }
        cancel = polls > 20; // rather than wait for ever
    };
    EXPECT_EQ(call(JOIN_CAR, {6}), 2u);
    EXPECT_EQ(taken(6), 1u);
    EXPECT_EQ(owner(6), 0u);
    EXPECT_EQ(sent(8), std::vector<std::string>{"0:6,201"});
}

TEST_F(Handlers, APlayerWhoLeavesDuringARoundLeavesTheMatch)
{
    g_wr32(MT_IN_LOOP, 1); // a round runs
    feed(0, kit::net_system({GN_SYS_DESTROY, 1, NET_THIRD_ID}));
    EXPECT_EQ(g_rd32(0x5030a8u + 2 * 2200 + 472), 0xffffffffu);
    EXPECT_EQ(log.starting("45afbc"), std::vector<std::string>{"45afbc(2,3)"});
    EXPECT_EQ(log.starting("436040"), std::vector<std::string>{"436040(3b,3)"});
    EXPECT_EQ(log.starting("45edd0"), std::vector<std::string>{"45edd0(2)"});
}

// A player who leaves during the round start is only taken off the list;
// the round start then sets the car up again. Once the round runs, its first
// wait takes that car out, once, and no other.
TEST_F(Handlers, APlayerWhoLeftBeforeTheRoundRunsLosesTheCarWhenItRuns)
{
    const auto health = [](uint32_t k) { return 0x5030a8u + 2200 * k + 472; };
    g_wr32(0x5075e0, 3); // three human cars; the fourth record is not in the match
    for (uint32_t k = 0; k < 4; k++)
        g_wr32(health(k), 80 + 10 * k);
    feed(0, kit::net_system({GN_SYS_DESTROY, 1, NET_THIRD_ID}));
    call(0x4632f4, {14}); // the round start's own wait
    EXPECT_EQ(g_rd32(players + 36), 2u);
    EXPECT_EQ(g_rd32(health(2)), 100u) << "no round runs yet";
    EXPECT_TRUE(log.starting("45edd0").empty());

    g_wr32(MT_IN_LOOP, 1);
    for (int k = 0; k < 2; k++)
        call(0x4632f4, {15});
    EXPECT_EQ(g_rd32(health(2)), 0xffffffffu);
    EXPECT_EQ(log.starting("45edd0"), std::vector<std::string>{"45edd0(2)"});
    EXPECT_EQ(g_rd32(health(0)), 80u);
    EXPECT_EQ(g_rd32(health(1)), 90u);
    EXPECT_EQ(g_rd32(health(3)), 110u);
    EXPECT_TRUE(log.starting("436040").empty()) << "the HUD tells only of a leave during the round";
}

TEST_F(Handlers, BecomingHostAnnouncesItself)
{
    feed(0, kit::net_system({GN_SYS_HOST}));
    EXPECT_EQ(g_rd32(0x50f9a8 + 12), 1u);
    EXPECT_EQ(sent(23), std::vector<std::string>{"0:0,0"});
    EXPECT_EQ(dp.data_set.size(), 1u);
    EXPECT_EQ(g_rd32(GN_CUR_POINT), 19u);
}

} // namespace
} // namespace message_handlers_test