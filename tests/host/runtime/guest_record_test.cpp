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
    // Where the layout decides a block's place, as the car records' two layouts do.
    auto inner_at(uint32_t offset) const { return block_at<sample_block>(offset); }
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
    s.inner_at(8).level() = -9;
    EXPECT_EQ(g_rd16(at + 10), 0xfff7u);
    EXPECT_EQ(s.inner_at(8).address(), at + 8);
}

TEST_F(GuestRecord, ARecordAtAddressZeroIsNone)
{
    EXPECT_FALSE(sample{});
    EXPECT_FALSE(sample{0});
    EXPECT_TRUE(sample{0x1000100});
    EXPECT_TRUE(sample{1});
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

// A field's address reaches guest memory masked to the 64 MB block, as every
// guest address does: past the end it is the block's start, and a field
// across the end wraps byte by byte.
TEST_F(GuestRecord, AFieldPastTheBlocksEndWrapsToItsStart)
{
    g_fill(0, 0xA5, 16);
    g_fill(GUEST_SIZE - 16, 0xA5, 16);
    const sample across(GUEST_SIZE - 10); // its position runs from the last 2 bytes into the first 2
    across.position() = 0x11223344;
    EXPECT_EQ(g_rd8(GUEST_SIZE - 2), 0x44u);
    EXPECT_EQ(g_rd8(GUEST_SIZE - 1), 0x33u);
    EXPECT_EQ(g_rd8(0), 0x22u);
    EXPECT_EQ(g_rd8(1), 0x11u);
    EXPECT_EQ(g_rd8(2), 0xa5u); // the byte after the wrapped field untouched
    EXPECT_EQ(g_rd8(GUEST_SIZE - 3), 0xa5u);
    EXPECT_EQ(across.position(), 0x11223344);
    const sample past(GUEST_SIZE + 0x1000);
    past.heading() = -3;
    EXPECT_EQ(g_rd16(0x1000), 0xfffdu);
    EXPECT_EQ(sample(0xfffff000u).heading(), int16_t(g_rd16(0x3fff000)));
}

} // namespace
} // namespace guest_record_test
