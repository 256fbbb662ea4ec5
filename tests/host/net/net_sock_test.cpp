/*
 * Runs the socket, address and random calls against real loopback ports, checking exact return
 * values and what comes back through pointers. Ports must be closed before they can be opened
 * again, so the order of the closes matters. The random test installs byte sources of its own and
 * takes them out before it ends.
 */
#include "host/net/net_sock.h"

#include "kit/net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace net_sock_test {
namespace {

using net_sock_test = kit::net_test;

const net_addr LOOPBACK = {0x7f000001u, 0, 0};

// The iterator's own descriptor may be counted too, so compare two results and ignore the number
// itself.
int open_files()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        n += e.exists() ? 1 : 0;
    return n;
}

TEST_F(net_sock_test, open_takes_the_first_free_port_of_the_range)
{
    const int base = kit::port_range(10);
    net_sock* held[10] = {};
    // Taking base and base + 1 leaves base + 2 as the first free port.
    held[0] = net_sock_open(base, 1, nullptr);
    held[1] = net_sock_open(base + 1, 1, nullptr);
    ASSERT_TRUE(held[0] && held[1]);
    int bound = 0;
    net_sock* s = net_sock_open(base, 10, &bound);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bound, base + 2);
    net_sock_close(s);

    for (int i = 2; i < 10; i++) {
        held[i] = net_sock_open(base + i, 1, nullptr);
        ASSERT_NE(held[i], nullptr);
    }
    // No port is -7, so finding it afterwards shows that a refused open leaves bound alone.
    bound = -7;
    const int files = open_files();
    EXPECT_EQ(net_sock_open(base, 10, &bound), nullptr);
    EXPECT_EQ(bound, -7);
    EXPECT_EQ(open_files(), files);
    for (net_sock* h : held)
        net_sock_close(h);
    // Nothing was left bound by the refused open: every port opens again.
    for (int i = 0; i < 10; i++) {
        net_sock* again = net_sock_open(base + i, 1, nullptr);
        EXPECT_NE(again, nullptr) << i;
        net_sock_close(again);
    }
}

TEST_F(net_sock_test, datagrams_round_trip_and_an_oversize_one_is_never_valid)
{
    kit::udp_peer a, b;
    net_addr to = b.addr();
    std::vector<uint8_t> small(300, 0x5a);
    ASSERT_EQ(net_sock_send(a.sock, &to, small.data(), int(small.size())), 0);
    uint8_t buf[1200];
    net_addr from{};
    EXPECT_EQ(net_sock_recv(b.sock, &from, buf, 1200, 1000), 300);
    EXPECT_EQ(from.ip, 0x7f000001u);
    EXPECT_EQ(from.port, a.port);
    EXPECT_EQ(memcmp(buf, small.data(), 300), 0);

    std::vector<uint8_t> big(1300, 0xa5);
    ASSERT_EQ(net_sock_send(a.sock, &to, big.data(), int(big.size())), 0);
    // A datagram too long for the buffer returns the capacity plus one, so it can't be mistaken
    // for one of exactly 1200 bytes. It is used up whole, as the next call shows.
    EXPECT_EQ(net_sock_recv(b.sock, nullptr, buf, 1200, 1000), 1201);
    EXPECT_EQ(net_sock_recv(b.sock, nullptr, buf, 1200, 0), 0); // nothing more
    EXPECT_EQ(net_sock_send(a.sock, &to, big.data(), 0), -1);
    EXPECT_EQ(net_sock_send(nullptr, &to, big.data(), 4), -1);
    EXPECT_EQ(net_sock_recv(nullptr, nullptr, buf, 4, 0), -1);
}

TEST_F(net_sock_test, resolve_checks_the_port_part)
{
    // A text without a colon takes the default port passed below, 27420. After a colon, 0, 70000,
    // trailing letters and nothing at all are refused. Rows with rc -1 leave ip and port
    // unchecked.
    struct {
        const char* text;
        int rc;
        uint32_t ip;
        uint16_t port;
    } cases[] = {
        {"127.0.0.1", 0, 0x7f000001u, 27420},   {"10.1.2.3:999", 0, 0x0a010203u, 999},
        {"localhost:65535", 0, 0x7f000001u, 65535}, {"127.0.0.1:0", -1, 0, 0},
        {"127.0.0.1:70000", -1, 0, 0},          {"127.0.0.1:12a", -1, 0, 0},
        {"127.0.0.1:", -1, 0, 0},               {"", -1, 0, 0},
    };
    for (const auto& c : cases) {
        net_addr a{};
        EXPECT_EQ(net_addr_resolve(c.text, 27420, &a), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(a.ip, c.ip) << c.text;
            EXPECT_EQ(a.port, c.port) << c.text;
        }
    }
    EXPECT_EQ(net_addr_resolve(nullptr, 1, nullptr), -1);
}

TEST_F(net_sock_test, addresses_as_text_and_compared)
{
    char buf[32];
    net_addr a = {0x0a000002u, 27420, 0};
    EXPECT_STREQ(net_addr_str(&a, buf, sizeof buf), "10.0.0.2:27420");
    net_addr zero{};
    EXPECT_STREQ(net_addr_str(&zero, buf, sizeof buf), "0.0.0.0:0");
    EXPECT_EQ(net_addr_is_loopback(&LOOPBACK), 1);
    EXPECT_EQ(net_addr_is_loopback(&a), 0);
    net_addr other_port = {a.ip, 27421, 0};
    EXPECT_EQ(net_addr_eq(&a, &a), 1);
    EXPECT_EQ(net_addr_eq(&a, &other_port), 0);
    uint32_t local = 0;
    net_addr lo = {0x7f000001u, 9, 0};
    ASSERT_EQ(net_sock_local_ip(&lo, &local), 0);
    EXPECT_EQ(local, 0x7f000001u);
}

int draws;
int counting_source(void* buf, size_t len)
{
    draws++;
    // On a little-endian machine the first draw is the bytes 1 2 3 4 and the second, 0x08060402,
    // is 2 4 6 8.
    uint32_t v = 0x04030201u * uint32_t(draws);
    memcpy(buf, &v, len < 4 ? len : 4);
    return 0;
}

int failing_source(void*, size_t)
{
    return -1;
}

TEST_F(net_sock_test, random_draws_one_value_per_four_bytes_and_reports_failure)
{
    draws = 0;
    net_set_random_source(counting_source);
    uint8_t buf[8];
    memset(buf, 0xee, sizeof buf);
    ASSERT_EQ(net_random(buf, 6), 0);
    EXPECT_EQ(draws, 2);
    // Six bytes take two draws, four bytes from the first and two from the second. The 0xee bytes
    // show that nothing is written past the requested length.
    const uint8_t want[8] = {1, 2, 3, 4, 2, 4, 0xee, 0xee};
    EXPECT_EQ(memcmp(buf, want, 8), 0);

    // A failing source is reported, never turned into predictable bytes.
    net_set_random_source(failing_source);
    EXPECT_EQ(net_random(buf, 8), -1);
    // Null takes the failing source out; otherwise the draws below would fail too.
    net_set_random_source(nullptr);
    uint64_t a = 0, b = 0;
    ASSERT_EQ(net_random(&a, 8), 0);
    ASSERT_EQ(net_random(&b, 8), 0);
    EXPECT_NE(a, b);
}

} // namespace
} // namespace net_sock_test
