#include "game/engine/session.h"
#include "game/shell/car_state_packet.h"

#include "game/cars/car_record.h"

#include "host/runtime/guest_mem.h"
#include "kit/guest.h"
#include "kit/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace car_state_packet_test {
namespace {

using kit::call_line;

// Guest addresses of the routines under test. In the MSG names, A is the tag, the other letters
// are single bytes, and the numbers are wider values: MSG_A16_32 with 1, 0x12345 and 0xdeadbeef
// writes tag 1, the low 16 bits 0x2345, then the full 32-bit word.
constexpr uint32_t PLAYERS_RESET = 0x473160, PLAYERS_RESET_EX = 0x473168, SNAPSHOT = 0x473254, FLUSH = 0x473534,
                   MSG_AB = 0x473568, MSG_A32 = 0x4735b4, MSG_ABC = 0x4735fc, MSG_A16_32 = 0x473650,
                   APPLY = 0x473714;
// PAYLOAD and LIST lie 0x4000 bytes apart, so filling 2000 bytes past a packet cannot reach the
// player list. OWN_ID and HOST_ID differ, which makes another machine the host unless a test
// changes the ids.
constexpr uint32_t PAYLOAD = 0x9f1000, LIST = 0x9f5000, OWN_ID = 0x1001, HOST_ID = 0x2002, SPAWN_CAR = 6;
constexpr uint32_t PARITY = 0x77, ATAN = 0x123;
// The records, the words after them, the header and the car fields, as the tests write and read them.
constexpr uint32_t CS_RECORD = 1036, CS_MESSAGES = 0x622d3a, CS_OFFSET = 0x624d84, CS_OWN_SPAWN = 0x624d88,
                   CS_MARKS = 0x624d8c, CS_STAMPS = 0x624d94;
// Byte offsets inside the 22-byte header: four 16-bit words (8 bytes), three 32-bit coordinates
// (12) and one 16-bit word of control bits (2).
constexpr uint32_t CP_HEADING = 0, CP_HEALTH = 2, CP_SPEED = 4, CP_MOTION = 6, CP_POS = 8, CP_BITS = 20;
// Byte offsets from the start of a human car. They are plain numbers, so a changed view in the car
// record cannot move the tests along with it. Widths may differ from the packet's: health is 32
// bits in the car but 16 in the header.
constexpr uint32_t CAR_TYPE = 144, CAR_LOCK = 167, CAR_HOLD = 338, CAR_FREEZE = 340, CAR_STAT_412 = 412,
                   CAR_HEALTH = 472, CAR_STAT_492 = 492, CAR_SPAWN = 520, CAR_FIRST_MOTION_WORD = 1732,
                   CAR_SPEED = 1742, CAR_POS = 1764, CAR_HEADING = 1784, CAR_TRAVEL = 1796, CAR_2172 = 2172,
                   CAR_NET_ID = 2196;
constexpr uint32_t NET_PLAYER_LIST = 0x50f9dc, NET_HOST_ID = 0x4e7ae0;

struct CarState : kit::shell_round {
    // The answer function reads these at call time, so a test can change them between two calls.
    // The tick count is a divisor of the snapshot's ratios, and 0 is a case of its own there.
    uint32_t ticks = 2, hosting = 0;
    std::vector<std::vector<uint8_t>> sent; // what each net_send carried

    CarState()
    {
        // Names not handled here answer 0. The lambda holds `this`, so it is valid only as long as
        // this fixture object lives at the same address.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "en2_frame_parity")
                return PARITY;
            if (name == "en2_frame_get_ticks60")
                return ticks;
            if (name == "carsys_human_get")
                return kit::human_car(w[0]);
            if (name == "copy_words")
                for (uint32_t i = 0; i < w[2]; i++)
                    g_wr32(w[0] + 4 * i, g_rd32(w[1] + 4 * i));
            if (name == "math_atan2")
                return ATAN;
            if (name == "net_flag_0c")
                return hosting;
            // Adding 0x100 makes the result differ from the id looked up, so the log can prove
            // that the next lookup received this result and not the id itself.
            if (name == "table_find_114")
                return w[1] + 0x100;
            if (name == "human_car_by_id")
                return kit::human_car(SPAWN_CAR);
            // Deliberately wider than 16 bits: a reply carries only the low half, 0x0055.
            if (name == "counter_50e0b4_get")
                return 0x10055;
            // The bytes are copied while the send is running, because a flush with reset empties
            // the record right after it and the logged address would then show the emptied record.
            if (name == "net_send") {
                const std::string b = kit::guest_bytes(w[1], w[2]);
                sent.emplace_back(b.begin(), b.end());
            }
            return 0;
        };
        g_wr32(NET_PLAYER_LIST, LIST);
        g_wr32(LIST + NET_OWN_ID, OWN_ID);
        g_wr32(NET_HOST_ID, HOST_ID);
        // The reset stamps players with the frame parity, so the answers must be in place before
        // it runs. Its own calls are then wiped from the log, leaving tests with only the calls
        // they cause.
        call(PLAYERS_RESET);
        log.lines.clear();
    }
    // Address of player k's record. Records follow each other without gaps, 1036 bytes apart, and
    // record 0 is the outgoing one.
    static uint32_t record(uint32_t k) { return CS_RECORDS + CS_RECORD * k; }
    static uint32_t offset() { return g_rd32(CS_OFFSET); }
    // A packet with the header of record 0 and these message bytes, then the end byte.
    uint32_t packet(const std::vector<uint8_t>& messages)
    {
        // The header comes from record 0 as it stands now, so a test sets header fields by writing
        // to record 0 before it calls apply. The returned length is 22 plus the message bytes plus
        // 1 for the end byte.
        g_write(PAYLOAD, g_span(record(0), CP_HEADER).data(), CP_HEADER);
        g_write(PAYLOAD + CP_HEADER, messages.data(), messages.size());
        g_wr8(PAYLOAD + CP_HEADER + uint32_t(messages.size()), CP_END);
        return CP_HEADER + uint32_t(messages.size()) + 1;
    }
    void apply(const std::vector<uint8_t>& messages, uint32_t sender = 3)
    {
        // Building the argument list writes the payload, so it is in guest memory before the
        // routine starts. The sender number selects both the record that receives the packet and
        // the human car that it changes.
        call(APPLY, {PAYLOAD, packet(messages), sender});
    }
};

// The packet's views, the words after the records and the car fields the
// packet carries, pinned whole.
TEST(CarStatePacketLayout, TheRecordsHeaderAndControlBitsWhole)
{
    // Record 1 is used so that the distance between two records is checked as well. The car view
    // sits at address 0, which makes each field's address equal to its offset.
    const car_state_packet r = packet_record(1);
    const packet_message m{0x1000};
    const car_record car{0, true};
    const std::pair<int64_t, int64_t> fields[] = {
        {packet_record(0).address(), 0x622d24},
        {r.address(), 0x622d24 + 1036},
        {car_state_packet::size, 1036},
        {CS_PLAYERS, 8},
        {packet_record(0).messages()[0].address(), 0x622d3a},
        {packet_message_offset.address(), 0x624d84},
        {packet_own_spawn.address(), 0x624d88},
        {packet_marks[1].address(), 0x624d8d},
        {packet_stamps[1].address(), 0x624d98},
        {r.heading().address() - r.address(), 0},
        {r.health().address() - r.address(), 2},
        {r.speed_ratio().address() - r.address(), 4},
        {r.motion_ratio().address() - r.address(), 6},
        {r.position()[2].address() - r.address(), 16},
        {r.control_bits().address() - r.address(), 20},
        {m.mark().address(), 0x1000},
        {m.tag().address(), 0x1001},
        {m.byte_2().address(), 0x1002},
        {m.byte_3().address(), 0x1003},
        {m.value_16().address(), 0x1002},
        {m.value_32().address(), 0x1004},
        {CP_HEADER, 22},
        {CP_MARK, 42},
        {CP_END, 127},
        {CP_CLASS, 34},
        {CP_SMALLEST, 23},
        {CP_LARGEST, 1012},
        {CP_KEPT_BITS, 0xc000},
        {CP_LIMIT_4, 985},
        {CP_LIMIT_8, 981},
        {CP_LAST_MESSAGE, 989},
        {CP_FREEZE_BIT, 12},
        {net_session.players().address(), 0x50f9dc},
        {net_host_id.address(), 0x4e7ae0},
        {NET_OWN_ID, 48},
        // The human car's fields, through the car record's views.
        {car.stats().health().address(), 472},
        {car.motion().speed().address(), 1742},
        {car.motion().steering().address(), 1732},
        {car.stats().pending_state().address(), 340},
        {car.type().address(), 144},
        {car.controls().timed().address(), 167},
        {car.stats().timed_countdown().address(), 338},
        {car.stats().lock().address(), 412},
        {car.stats().top_speed_tick().address(), 492},
        {human_car{0}.spawn_point().address(), 520},
        {car.motion().x().address(), 1764},
        {car.motion().y().address(), 1768},
        {car.motion().height().address(), 1772},
        {car.motion().heading().address(), 1784},
        {car.motion().travel_heading().address(), 1796},
        {car.weapons().invisible_timer().address(), 2172},
        {human_car{0}.net_player().address(), 2196},
        {CAR_LIFT[0], 1512},
        {CAR_LIFT[1], 1584},
        {CAR_LIFT[2], 1656},
        {CAR_LIFT[3], 1728},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
    // The car bytes behind control bits 0 to 13, in bit order. Bit 12 belongs to byte 340, the
    // pending-state field, which is why the freeze bit is 12.
    const uint32_t bits[14] = {204, 205, 206, 207, 210, 217, 218, 219, 220, 221, 222, 223, 340, 180};
    for (int k = 0; k < 14; k++)
        EXPECT_EQ(CP_CONTROL_BYTES[k], bits[k]) << k;
}

// An idle frame still sends the 22-byte header and an end byte, 23 bytes, which is also the
// smallest length that apply accepts.
TEST_F(CarState, AnEmptyFrameSends23Bytes)
{
    call(FLUSH, {1});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 23u);
    EXPECT_EQ(sent[0][22], CP_END);
    EXPECT_EQ(log.lines[0], call_line("net_send", {34, CS_RECORDS, 23}));
    // The messages of a frame travel once, then the record is empty again.
    call(MSG_AB, {7, 0x1ff});
    call(MSG_ABC, {11, 5, 0x109});
    // Values too wide for their field lose their high bits: 0x12345 travels as 45 23 in
    // little-endian order, and the 0x1ff above as ff followed by a zero byte.
    call(MSG_A16_32, {1, 0x12345, 0xdeadbeef});
    // The first three messages take 4 + 4 + 8 = 16 bytes, so the next one starts at 16 and its
    // unwritten half-word lies at 18.
    g_wr16(CS_MESSAGES + 18, 0x5a5a); // stale bytes where the 32-bit form writes nothing
    call(MSG_A32, {3, 0x1001});
    call(FLUSH, {1});
    const std::vector<uint8_t> messages = {42, 7, 0xff, 0, 42, 11, 5, 9, 42, 1, 0x45, 0x23, 0xef, 0xbe, 0xad, 0xde,
                                           42, 3, 0x5a, 0x5a, 0x01, 0x10, 0, 0, CP_END};
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(sent[1].begin() + 22, sent[1].end()), messages);
    EXPECT_EQ(offset(), 0u);
    EXPECT_EQ(g_rd8(CS_MESSAGES), CP_END);
}

TEST_F(CarState, AMessageThatWouldPassTheLargestPacketIsDropped)
{
    // A message fits if it ends at 989 or earlier: 985 + 4 and 981 + 8 both give 989, and one byte
    // further is refused. The offset 0xffffffff is refused too, so the limit compares unsigned; as
    // a signed -1 it would pass.
    const struct {
        uint32_t function;
        std::vector<uint32_t> words;
        uint32_t offset, after;
    } cases[] = {
        {MSG_AB, {7, 1}, 985, 989},       {MSG_AB, {7, 1}, 986, 986},       {MSG_ABC, {7, 1, 2}, 985, 989},
        {MSG_ABC, {7, 1, 2}, 986, 986},   {MSG_A32, {3, 1}, 981, 989},      {MSG_A32, {3, 1}, 982, 982},
        {MSG_A16_32, {1, 2, 3}, 981, 989}, {MSG_A16_32, {1, 2, 3}, 982, 982}, {MSG_AB, {7, 1}, 0xffffffff, 0xffffffff},
    };
    for (const auto& k : cases) {
        g_wr32(CS_OFFSET, k.offset);
        g_fill(CS_RECORDS, 0, CS_RECORD);
        log.lines.clear();
        rt_call(k.function, k.words.data(), int(k.words.size()));
        EXPECT_EQ(offset(), k.after) << k.offset;
        // A refused message leaves the offset where it was and calls net_is_multiplayer once. An
        // accepted one makes no such call and puts its mark at the old offset.
        EXPECT_EQ(count("net_is_multiplayer"), k.after == k.offset ? 1u : 0u);
        if (k.after != k.offset) {
            EXPECT_EQ(g_rd8(CS_MESSAGES + k.offset), CP_MARK);
        }
    }
    g_wr32(CS_OFFSET, 989);
    call(FLUSH, {0});
    // The fullest packet is 22 header bytes + 989 message bytes + 1 end byte = 1012, exactly the
    // largest length that apply takes.
    EXPECT_EQ(sent.back().size(), CP_LARGEST);
    EXPECT_EQ(offset(), 989u) << "a flush without reset keeps the messages";
}

TEST_F(CarState, TheResetsEmptyTheRecordsAndRestampThem)
{
    // Fills the records with a pattern and the words after them with nonzero values, so that what
    // a reset touches and what it leaves alone can both be seen.
    for (uint32_t k = 0; k < CS_PLAYERS; k++) {
        g_fill(record(k), 0x33, CS_RECORD);
        g_wr32(CS_STAMPS + 4 * k, 1);
    }
    g_fill(CS_MARKS, 1, 8);
    g_wr8(CS_OWN_SPAWN, 1);
    g_wr32(CS_OFFSET, 40);
    // Only the low byte of the argument counts, so 0x100 means 0. This form empties the outgoing
    // messages, clears the offset and the own-spawn byte and restamps all players, but leaves
    // record 3 and the marks untouched.
    call(PLAYERS_RESET_EX, {0x100});
    EXPECT_EQ(kit::guest_bytes(record(3), CS_RECORD), std::string(CS_RECORD, '\x33'));
    EXPECT_EQ(g_rd8(CS_MARKS + 7), 1);
    EXPECT_EQ(g_rd8(CS_MESSAGES), CP_END);
    EXPECT_EQ(offset(), 0u);
    EXPECT_EQ(g_rd8(CS_OWN_SPAWN), 0);
    for (uint32_t k = 0; k < CS_PLAYERS; k++)
        EXPECT_EQ(g_rd32(CS_STAMPS + 4 * k), PARITY);
    call(PLAYERS_RESET_EX, {1});
    for (uint32_t k = 0; k < CS_PLAYERS; k++) {
        // A full reset keeps just the top two control bits of the old word. With the pattern,
        // 0x3333 & 0xc000 is 0.
        EXPECT_EQ(g_rd16(record(k) + CP_BITS), 0x3333u & CP_KEPT_BITS);
        EXPECT_EQ(g_rd8(record(k) + CP_HEADER), CP_END);
        // After the end byte at 22, bytes 23 to 1011 are zeroed, 989 in all. The last 24 bytes of
        // the record, from 1012 on, keep the pattern.
        EXPECT_EQ(kit::guest_bytes(record(k) + CP_HEADER + 1, CP_LARGEST - 23), std::string(CP_LARGEST - 23, '\0'));
        EXPECT_EQ(kit::guest_bytes(record(k) + CP_LARGEST, CS_RECORD - CP_LARGEST),
                  std::string(CS_RECORD - CP_LARGEST, '\x33'));
    }
    EXPECT_EQ(g_rd8(CS_MARKS + 7), 0);
}

// A car whose state the snapshot takes.
void set_up_car(uint32_t car)
{
    // The values are chosen to show narrowing and sign. The heading exceeds 16 bits, so the packet
    // holds only 1500, while health, one coordinate and the first motion word are negative.
    g_wr32(car + CAR_HEADING, 0x10000 + 1500);
    g_wr32(car + CAR_HEALTH, uint32_t(-20));
    g_wr32(car + CAR_POS, 1000);
    g_wr32(car + CAR_POS + 4, uint32_t(-2000));
    g_wr32(car + CAR_POS + 8, 900);
    g_wr16(car + CAR_SPEED, 3200);
    g_wr32(car + CAR_STAT_492, 400);
    g_wr16(car + CAR_FIRST_MOTION_WORD, uint16_t(-1000));
    g_wr16(car + CAR_STAT_412, 500);
    // In packet bit order. Any nonzero byte sets its bit, so 1 and 3 count the same as 255.
    const uint8_t controls[14] = {255, 0, 1, 3, 0, 255, 0, 0, 0, 0, 0, 255, 0, 1};
    for (uint32_t i = 0; i < 14; i++)
        g_wr8(car + CP_CONTROL_BYTES[i], controls[i]);
}

TEST_F(CarState, ASnapshotAppliedToAnotherCarReproducesItsState)
{
    const uint32_t from = kit::human_car(0), to = kit::human_car(3);
    set_up_car(from);
    // Setting all bits beforehand shows that the snapshot rewrites bits 0 to 13 but keeps 14 and
    // 15. Controls 0, 2, 3, 5, 11 and 13 are nonzero, which with the two kept bits gives 0xe82d,
    // the last two bytes expected below.
    g_wr16(record(0) + CP_BITS, 0xffff);
    call(SNAPSHOT, {from, 0});
    EXPECT_EQ(g_rd16(record(0) + CP_BITS), 0xffffu) << "not a human car: nothing is written";
    // The low byte of 0x101 is 1, so the car counts as human. The speed ratio is 3200 * 100 / (400
    // * 2) = 400, or 0x0190, and the motion ratio is -1000 * 100 / (500 * 2) = -100, or 0xff9c.
    call(SNAPSHOT, {from, 0x101});
    EXPECT_EQ(kit::guest_bytes(record(0), CP_HEADER),
              std::string("\xdc\x05\xec\xff\x90\x01\x9c\xff\xe8\x03\x00\x00\x30\xf8\xff\xff\x84\x03\x00\x00\x2d\xe8", 22));

    // The ratios are scaled back with the receiving car's own stats, so these must equal the
    // sender's to give its speed again: 400 * 400 * 2 / 100 = 3200.
    g_wr16(to + CAR_STAT_412, 500);
    g_wr32(to + CAR_STAT_492, 400);
    g_wr32(to + CAR_POS, 990);
    g_wr32(to + CAR_POS + 4, uint32_t(-1990));
    g_wr32(to + CAR_LIFT[2], 950);
    log.lines.clear();
    apply({});
    // The travel heading comes from the step between the car's old position and the packet's: 1000
    // - 990 = 10 and -2000 - (-1990) = -10. The old position must therefore be read before it is
    // overwritten.
    EXPECT_EQ(of({"math_atan2"}), std::vector<std::string>{call_line("math_atan2", {10, uint32_t(-10)})});
    const struct {
        uint32_t field, width;
        int32_t value;
    } fields[] = {
        {CAR_HEADING, 4, 1500}, {CAR_HEALTH, 4, -20},  {CAR_POS, 4, 1000},      {CAR_POS + 4, 4, -2000},
        {CAR_POS + 8, 4, 900},  {CAR_SPEED, 2, 3200},  {CAR_FIRST_MOTION_WORD, 2, -1000},  {CAR_TRAVEL, 4, int32_t(ATAN)},
        {CAR_LIFT[0], 4, 0},    {CAR_LIFT[2], 4, 950}, {CAR_FREEZE, 2, 0},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.width == 4 ? int32_t(g_rd32(to + f.field)) : int32_t(int16_t(g_rd16(to + f.field))), f.value)
            << f.field;
    // A set bit is applied as 255, so the sender's 1 and 3 arrive as 255. Bits 12 and 13 are not
    // compared in this loop.
    const uint8_t controls[12] = {255, 0, 255, 255, 0, 255, 0, 0, 0, 0, 0, 255};
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(g_rd8(to + CP_CONTROL_BYTES[i]), controls[i]) << i;
    // Applying also restamps the sender, here player 3 at 4 bytes per stamp, and stores the header
    // in the sender's record.
    EXPECT_EQ(g_rd32(CS_STAMPS + 12), PARITY);
    EXPECT_EQ(kit::guest_bytes(record(3), CP_HEADER), kit::guest_bytes(record(0), CP_HEADER));

    // A height above all four wheel words lifts them all.
    g_wr32(record(0) + CP_POS + 8, 951);
    apply({});
    for (uint32_t w : CAR_LIFT)
        EXPECT_EQ(g_rd32(to + w), 951u);
}

// The four wheel words are lifted to the packet's height only when the highest of them (signed) lies below it.
TEST_F(CarState, TheWheelsAreLiftedOnlyWhenAllLieBelowThePacketsHeight)
{
    const uint32_t from = kit::human_car(0), to = kit::human_car(3);
    set_up_car(from);
    call(SNAPSHOT, {from, 0x101});
    // An equal height lifts nothing, and one higher wheel word is enough to leave all four alone.
    // In the fifth case the highest word is 5, below 10, so all become 10; an unsigned comparison
    // would rank -100 above 5 and lift none.
    const struct {
        int32_t words[4], z, after[4];
    } cases[] = {
        {{0, 0, 950, 0}, 950, {0, 0, 950, 0}},        {{0, 0, 950, 0}, 951, {951, 951, 951, 951}},
        {{960, 0, 0, 0}, 955, {960, 0, 0, 0}},        {{0, 0, 0, 960}, 955, {0, 0, 0, 960}},
        {{-100, 5, -300, -200}, 10, {10, 10, 10, 10}}, {{-100, -50, -300, -200}, -60, {-100, -50, -300, -200}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "height " << k.z << ", wheel words " << k.words[0] << " "
                                        << k.words[1] << " " << k.words[2] << " " << k.words[3]);
        for (uint32_t i = 0; i < 4; i++)
            g_wr32(to + CAR_LIFT[i], uint32_t(k.words[i]));
        g_wr32(record(0) + CP_POS + 8, uint32_t(k.z));
        apply({});
        for (uint32_t i = 0; i < 4; i++)
            EXPECT_EQ(int32_t(g_rd32(to + CAR_LIFT[i])), k.after[i]) << i;
    }
}

TEST_F(CarState, ACarThatIsNotSetUpSendsZeroRatios)
{
    const uint32_t car = kit::human_car(0);
    set_up_car(car);
    // A zero stat or zero ticks gives a zero ratio instead of a division by zero. In the last case
    // both stats read as -1: the speed quotient -320000 is cut to 7680, and the motion quotient
    // 100000 to -31072.
    const struct {
        uint32_t stat_492, stat_412, ticks;
        int16_t speed, motion;
    } cases[] = {{0, 500, 2, 0, -100}, {400, 0, 2, 400, 0}, {400, 500, 0, 0, 0}, {uint32_t(-1), 0xffff, 1, 7680, -31072}}; // quotients cut to 16 bits
    for (const auto& k : cases) {
        g_wr32(car + CAR_STAT_492, k.stat_492);
        g_wr16(car + CAR_STAT_412, uint16_t(k.stat_412));
        ticks = k.ticks;
        call(SNAPSHOT, {car, 1});
        EXPECT_EQ(int16_t(g_rd16(record(0) + CP_SPEED)), k.speed) << k.stat_492 << " " << k.ticks;
        EXPECT_EQ(int16_t(g_rd16(record(0) + CP_MOTION)), k.motion) << k.stat_412 << " " << k.ticks;
    }
}

TEST_F(CarState, TheFreezeBitFreezesAndUnfreezesOnce)
{
    const uint32_t car = kit::human_car(3);
    // The type is passed on to the freeze call, and the log prints arguments in hex, hence the 50
    // in the expected lines.
    g_wr16(car + CAR_TYPE, 0x50);
    g_wr16(car + CAR_2172, 9);
    // Acts on changes only: setting the bit calls with state 1 once, clearing it calls with state
    // 3 once, and a repeated packet with the same bit makes no call. The steps build on each
    // other, so their order matters.
    const struct {
        uint16_t bits;
        std::vector<std::string> calls;
        int16_t freeze;
        uint8_t lock;
    } steps[] = {
        {1 << 12, {"carsys_freeze_set_state(50,1)"}, -1, 1},
        {1 << 12, {}, -1, 1},
        {0, {"carsys_freeze_set_state(50,3)"}, 0, 0},
        {0, {}, 0, 0},
    };
    for (const auto& s : steps) {
        g_wr16(record(0) + CP_BITS, s.bits);
        log.lines.clear();
        apply({});
        EXPECT_EQ(of({"carsys_freeze_set_state"}), s.calls);
        EXPECT_EQ(int16_t(g_rd16(car + CAR_FREEZE)), s.freeze);
        EXPECT_EQ(g_rd8(car + CAR_LOCK), s.lock);
    }
    EXPECT_EQ(g_rd16(car + CAR_HOLD), 300u);
    EXPECT_EQ(g_rd16(car + CAR_2172), 0u);
}

TEST_F(CarState, AScoreRequestForThisMachineQueuesItsReply)
{
    // Starting at 4 instead of 0 shows that the reply is appended behind messages already waiting
    // in the outgoing record.
    g_wr32(CS_OFFSET, 4);
    apply({42, 3, 0, 0, 0x02, 0x20, 0, 0});
    EXPECT_EQ(of({"counter_50e0b4_inc"}).size(), 0u) << "another player's request";
    EXPECT_EQ(offset(), 4u);
    // Bytes 4 to 7 hold the id of the player asked, low byte first: 01 10 is 0x1001, this machine.
    // The earlier 02 20 is 0x2002 and gets no reply.
    apply({42, 3, 0, 0, 0x01, 0x10, 0, 0});
    EXPECT_EQ(of({"counter_50e0b4_inc", "counter_50e0b4_get"}),
              (std::vector<std::string>{"counter_50e0b4_inc(0)", "counter_50e0b4_get(0)"}));
    EXPECT_EQ(offset(), 12u);
    // The reply is an 8-byte message with tag 4, the counter cut to 16 bits and the requested id,
    // so the offset moves from 4 to 12.
    EXPECT_EQ(kit::guest_bytes(CS_MESSAGES + 4, 8), std::string("\x2a\x04\x55\x00\x01\x10\x00\x00", 8));
    // No room: the reply is dropped.
    g_wr32(CS_OFFSET, 982);
    log.lines.clear();
    apply({42, 3, 0, 0, 0x01, 0x10, 0, 0});
    EXPECT_EQ(offset(), 982u);
    EXPECT_EQ(count("net_is_multiplayer"), 1u);
}

TEST_F(CarState, EachTagActsWithinItsTables)
{
    // The expected arguments are in hex. Tag 10 adds 400 to its first byte, so 5 becomes 0x195,
    // and accepts 49 but not 50 as its second. Tags 7 and 13 sign-extend their byte, so 0x80
    // becomes ffffff80, while the 16-bit value of tag 5 stays ffff. Tag 8 accepts slot 7 and
    // refuses 8 and 0xff.
    const struct {
        std::vector<uint8_t> message;
        uint32_t hosting;
        std::vector<std::string> calls;
    } cases[] = {
        {{42, 0, 0, 0}, 0, {"playerCarReset(3)"}},
        {{42, 0, 0, 0}, 1, {}},
        {{42, 4, 0x34, 0x12, 0, 0, 0, 0}, 0, {"counter_50e0b4_set_by_id(3,1234)"}},
        {{42, 5, 0xff, 0xff, 0, 0, 0, 0}, 0, {"counter_50e0d4_set_by_id(3,ffff)"}},
        {{42, 7, 0xff, 0}, 0, {"carFireGuns(3,ffffffff)"}},
        {{42, 8, 7, 0}, 0, {"carFireSpecialSlot(3,7)"}},
        {{42, 8, 8, 0}, 0, {}},
        {{42, 8, 0xff, 0}, 0, {}},
        {{42, 10, 5, 49}, 0, {"levelEntityHide(195,31)"}},
        {{42, 10, 5, 50}, 0, {}},
        {{42, 11, 0xff, 0}, 0, {"levelEntityShow(ff,0)"}},
        {{42, 11, 1, 200}, 0, {}},
        {{42, 12, 0, 0}, 0, {"carFlag84d(3)"}},
        {{42, 13, 0x80, 0}, 0, {"carFire0044342c(3,ffffff80)"}},
        // Unknown tags are stepped over by two bytes; a message not starting with the mark ends the packet.
        {{42, 6, 42, 12, 0, 0}, 0, {"carFlag84d(3)"}},
        {{42, 200, 42, 9, 42, 12, 0, 0}, 0, {"carFlag84d(3)"}},
        {{42, 6, 0, 0, 42, 12, 0, 0}, 0, {}},
    };
    const std::initializer_list<const char*> effects = {
        "playerCarReset", "counter_50e0b4_set_by_id", "counter_50e0d4_set_by_id", "carFireGuns", "carFireSpecialSlot",
        "levelEntityHide", "levelEntityShow", "carFlag84d", "carFire0044342c"};
    for (const auto& k : cases) {
        hosting = k.hosting;
        log.lines.clear();
        apply(k.message);
        EXPECT_EQ(of(effects), k.calls) << int(k.message[1]) << " " << int(k.message[2]);
    }
    // Tag 2 makes no call that could be logged. It sets the mark of the packet's sender, hence the
    // different sender number and the look into memory.
    apply({42, 2, 0, 0}, 5);
    EXPECT_EQ(g_rd8(CS_MARKS + 5), 1);
}

TEST_F(CarState, OnlyTheHostAssignsSpawnPoints)
{
    const uint32_t spawn = kit::human_car(SPAWN_CAR) + CAR_SPAWN;
    // An assignment counts only if the sender's car carries the host's id, this machine is not
    // hosting, and the host id is not 0xffffffff. That last id is refused even when the sender's
    // id equals it. The value 7 is the preset and means nothing was written.
    const struct {
        uint32_t sender_id, hosting, host_id, id;
        uint32_t spawn;
        uint8_t own;
    } cases[] = {
        {HOST_ID, 0, HOST_ID, 0x3003, 0xfffe, 0}, // another player's car
        {HOST_ID, 0, HOST_ID, OWN_ID, 0xfffe, 1}, // this machine's
        {0x3003, 0, HOST_ID, OWN_ID, 7, 0},       // not from the host
        {HOST_ID, 1, HOST_ID, OWN_ID, 7, 0},      // this machine hosts
        {0xffffffff, 0, 0xffffffff, OWN_ID, 7, 0}, // no host known yet
    };
    for (const auto& k : cases) {
        g_wr32(kit::human_car(3) + CAR_NET_ID, k.sender_id);
        g_wr32(NET_HOST_ID, k.host_id);
        hosting = k.hosting;
        g_wr32(spawn, 7);
        g_wr8(CS_OWN_SPAWN, 0);
        log.lines.clear();
        // The spawn value is a 16-bit 0xfffe and reaches the 32-bit car field without sign
        // extension, as 0xfffe. Two bytes of the id are enough, because the ids used here fit in
        // 16 bits.
        apply({42, 1, 0xfe, 0xff, uint8_t(k.id), uint8_t(k.id >> 8), 0, 0});
        EXPECT_EQ(g_rd32(spawn), k.spawn) << std::hex << k.sender_id << " " << k.id;
        EXPECT_EQ(g_rd8(CS_OWN_SPAWN), k.own);
        if (k.spawn != 7) {
            EXPECT_EQ(of({"table_find_114", "human_car_by_id"}),
                      (std::vector<std::string>{call_line("table_find_114", {LIST, k.id}),
                                                call_line("human_car_by_id", {k.id + 0x100})}));
        }
    }
}

TEST_F(CarState, APacketOfAnUnsoundLengthOrSenderIsRefusedWhole)
{
    for (uint32_t k = 0; k < CS_PLAYERS; k++)
        g_fill(record(k), 0x33, CS_RECORD);
    const uint32_t length = packet({42, 12, 0, 0});
    // Bytes equal to the message mark lie beyond the end byte, so reading on past it would find
    // something that looks like more messages.
    g_fill(PAYLOAD + length, 42, 2000);
    // Sender 0 is the outgoing record and 8 is one past the last. Length 22 lacks the end byte,
    // 1013 is one above the largest, and 0x80000000 and 0xffffffff would be negative if compared
    // as signed.
    const struct {
        uint32_t length, sender;
    } refused[] = {{length, 0}, {length, 8}, {length, 0xffffffff}, {22, 3}, {0, 3}, {1013, 3}, {1036, 3},
                   {0x80000000, 3}, {0xffffffff, 3}};
    // The extra 64 bytes take in the offset, the own-spawn byte, the marks and the stamps, which
    // follow the eight records directly, so a refusal must leave those unchanged too.
    const std::string before = kit::guest_bytes(CS_RECORDS, CS_RECORD * CS_PLAYERS + 64);
    for (const auto& k : refused) {
        log.lines.clear();
        call(APPLY, {PAYLOAD, k.length, k.sender});
        EXPECT_TRUE(log.lines.empty()) << k.length << " " << k.sender;
    }
    EXPECT_EQ(kit::guest_bytes(CS_RECORDS, CS_RECORD * CS_PLAYERS + 64), before);
    // The largest packet is taken; what follows the received bytes is never read as messages.
    call(APPLY, {PAYLOAD, CP_LARGEST, 7});
    EXPECT_EQ(count("carFlag84d"), 1u);
    EXPECT_EQ(kit::guest_bytes(record(7) + CP_LARGEST, CS_RECORD - CP_LARGEST),
              std::string(CS_RECORD - CP_LARGEST, '\x33'));
    // The record is filled with leftover bytes first. A length of 25 delivers only three bytes of
    // the four-byte message, and the old byte in the record must not complete it.
    g_fill(record(2), 42, CS_RECORD);
    log.lines.clear();
    g_wr8(PAYLOAD + CP_HEADER, 42);
    g_wr8(PAYLOAD + CP_HEADER + 1, 12);
    call(APPLY, {PAYLOAD, 25, 2});
    EXPECT_EQ(count("carFlag84d"), 0u) << "a message cut off by the packet's end is not applied";
}

} // namespace
} // namespace car_state_packet_test
