/*
 * Checks what the network log writes to standard error, with a fake clock in place of real time.
 * net_log prints only when the setting is on, while net_drop prints refusals either way, but with
 * the log off it stops at five in a one-second window and counts the rest. That count comes out
 * with the first refusal after the window. The setting is read once and kept, so a test must set
 * it before its first logging call.
 */
#include "host/net/net_log.h"

#include "kit/net.h"

#include <gtest/gtest.h>

#include <string>

namespace net_log_test {
namespace {

struct net_log_test : kit::net_test {
    kit::fake_clock clock{50000};
};

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST_F(net_log_test, detailed_lines_only_when_switched_on)
{
    testing::internal::CaptureStderr();
    net_log("peer %d joined", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    kit::reset_net(); // the switch is read once: forget it
    kit::fake_clock again(50000);
    env.set("KX5_NET_LOG", "1");
    testing::internal::CaptureStderr();
    net_log("peer %d joined", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pellvane net: peer 3 joined\n");
    // A later change of the setting counts only after a restart.
    env.set("KX5_NET_LOG", "0");
    EXPECT_EQ(net_log_on(), 1);
}

TEST_F(net_log_test, refusals_five_a_second_then_the_suppressed_count)
{
    testing::internal::CaptureStderr();
    // The seven calls fall at 50000 to 50600, inside one window: 0 to 4 are printed, 5 and 6 just
    // counted.
    for (int i = 0; i < 7; i++) {
        net_drop("datagram %d", i);
        clock.advance(100);
    }
    std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(first, "pellvane net: refused: datagram "), 5);
    EXPECT_EQ(first.find("datagram 5"), std::string::npos);

    clock.advance(2000);
    testing::internal::CaptureStderr();
    // No timer prints the count; it waits for this refusal and goes ahead of it.
    net_drop("late");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pellvane net: (2 more refused datagrams)\npellvane net: refused: late\n");
}

TEST_F(net_log_test, the_window_ends_a_whole_second_after_its_first_refusal)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6; i++)
        net_drop("datagram %d", i);
    // 999 ms after the first refusal the window is still open, so this one joins datagram 5 as the
    // second suppressed.
    clock.set(50999);
    net_drop("held");
    std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(first, "refused: datagram"), 5);
    EXPECT_EQ(first.find("held"), std::string::npos);

    // Exactly 1000 ms after the first refusal a new window opens.
    clock.set(51000);
    testing::internal::CaptureStderr();
    net_drop("next");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pellvane net: (2 more refused datagrams)\npellvane net: refused: next\n");
}

TEST_F(net_log_test, every_refusal_printed_with_the_log_on)
{
    env.set("KX5_NET_LOG", "1");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 7; i++)
        net_drop("datagram %d", i);
    EXPECT_EQ(count_of(testing::internal::GetCapturedStderr(), "refused: datagram"), 7);
}

TEST_F(net_log_test, a_long_line_is_cut_to_511_characters)
{
    env.set("KX5_NET_LOG", "1");
    std::string text(700, 'x');
    testing::internal::CaptureStderr();
    net_log("%s", text.c_str());
    // The limit covers the message alone; the prefix and the line end are added to the 511
    // characters.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pellvane net: " + std::string(511, 'x') + "\n");
}

} // namespace
} // namespace net_log_test
