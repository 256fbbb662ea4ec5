#include "host/runtime/guest_record.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace guest_record_test {
namespace {

using GuestRecord = kit::guest_process;

// A small record of every field kind, laid out as a game record is: a signed
// and an unsigned half side by side, a byte, a word and a table of halves.
struct sample_block : guest::record<sample_block, 8> {
    using record::record;
    auto level() const { return field<int16_t, 2>(); }
    auto count() const { return field<uint8_t, 7>(); }
};
struct sample : guest::record<sample, 24> {
    using record::record;
    auto heading() const { return field<int16_t, 0>(); }
    auto speed() const { return field<uint16_t, 2>(); }
    auto flag() const { return field<int8_t, 4>(); }
    auto position() const { return field<int32_t, 8>(); }
    auto halves() const { return fields<int16_t, 12, 2>(); }
    auto inner() const { return block<sample_block, 16>(); }
};

TEST_F(GuestRecord, AFieldReadsAndWritesItsOwnTypeAndNoNeighbour)
{
    const uint32_t at = 0x1000100;
    g_fill(at, 0xA5, 32);
    const sample s(at);
    s.heading() = -2;
    EXPECT_EQ(g_rd16(at), 0xfffeu);
    EXPECT_EQ(g_rd16(at + 2), 0xa5a5u); // the unsigned half beside it untouched
    EXPECT_EQ(s.heading(), -2);
    EXPECT_EQ(s.speed(), 0xa5a5);       // the same bits read without a sign
    EXPECT_EQ(s.flag(), int8_t(0xa5));   // a signed byte
    s.position() = -70000;
    EXPECT_EQ(g_rd32(at + 8), uint32_t(-70000));
    EXPECT_EQ(g_rd8(at + 7), 0xa5u);
    EXPECT_EQ(g_rd8(at + 12), 0xa5u);
    s.halves()[1] = 300;
    EXPECT_EQ(g_rd16(at + 14), 300u);
    EXPECT_EQ(g_rd16(at + 12), 0xa5a5u);
    s.inner().level() = 7;
    s.inner().count() = 9;
    EXPECT_EQ(g_rd16(at + 18), 7u);
    EXPECT_EQ(g_rd8(at + 23), 9u);
    EXPECT_EQ(g_rd8(at + 24), 0xa5u); // the next record's first byte
    EXPECT_EQ(s.next().address(), at + 24);
    EXPECT_EQ(guest::element<sample>(at, 3).address(), at + 72);
    EXPECT_EQ(s.next(-1).address(), at - 24);
}

TEST_F(GuestRecord, AssigningOneFieldToAnotherCopiesItsValue)
{
    const sample a(0x1000200), b(0x1000300);
    a.position() = 1234;
    b.position() = 99;
    b.position() = a.position();
    EXPECT_EQ(g_rd32(0x1000300 + 8), 1234u);
    a.position() = 5;
    EXPECT_EQ(b.position(), 1234); // a value, not an alias of a's field
}

TEST_F(GuestRecord, AStepKeepsTheFieldsWidth)
{
    const sample s(0x1000400);
    g_wr8(0x1000400 + 5, 0x11);
    s.flag() = 127;
    s.flag() += 1;
    EXPECT_EQ(s.flag(), -128);
    s.speed() = 0;
    s.speed() -= 1;
    EXPECT_EQ(s.speed(), 0xffff);
    s.speed() &= 0x0ff0;
    EXPECT_EQ(s.speed(), 0x0ff0);
    s.speed() |= 0x3;
    EXPECT_EQ(s.speed(), 0x0ff3);
    EXPECT_EQ(g_rd8(0x1000400 + 5), 0x11u);
}

// A field wholly inside the block's last bytes is read; one that starts past
// its end, or runs across it, stops the program with its address.
TEST_F(GuestRecord, AFieldOutsideGuestMemoryStopsWithItsAddress)
{
    const uint32_t last = GUEST_SIZE - 8;
    const sample tail(last - 8);
    tail.position() = 41;
    EXPECT_EQ(tail.position(), 41);
    EXPECT_EXIT(sample(GUEST_SIZE - 10).position().get(), testing::ExitedWithCode(4),
                "kx5: stop: record field outside guest memory at 0x03fffffe");
    EXPECT_EXIT(sample(GUEST_SIZE).heading().set(1), testing::ExitedWithCode(4),
                "kx5: stop: record field outside guest memory at 0x04000000");
    EXPECT_EXIT(sample(0xfffffff0u).heading().get(), testing::ExitedWithCode(4),
                "kx5: stop: record field outside guest memory at 0xfffffff0");
}

} // namespace
} // namespace guest_record_test
