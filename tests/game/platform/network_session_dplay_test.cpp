// The network session object's provider list over the program's own
// DirectPlay: the one provider it offers is listed as TCP/IP and found usable.
#include "game/platform/network_session.h"
#include "host/dx/dx_com.h"
#include "host/net/net_session.h"
#include "kit/net.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace network_session_dplay_test {
namespace {

constexpr uint32_t SESSION = 0x50f9a8, APP_GUID = 0x4e5654;
// The bytes stand in the order in which they lie in guest memory, so the test compares all 16 at
// once without splitting them into fields.
const uint8_t DPSPGUID_TCPIP[16] = {0xe0, 0x5e, 0xe9, 0x36, 0x77, 0x85, 0xcf, 0x11,
                                    0x96, 0x0c, 0x00, 0x80, 0xc7, 0x53, 0x4e, 0x82};

struct ProviderList : pf_test::Platform {
    // Net state is reset before and after a test, so nothing carries over in either direction. The
    // three kind texts are put into the image before it starts, because the constructor looks for
    // them in a provider's name.
    void SetUp() override
    {
        kit::reset_net();
        mkgame::pe_builder pe = pf_test::platform_image();
        en_test::poke_text(pe, 0x4e35d0, "Modem");
        en_test::poke_text(pe, 0x4e35d6, "TCP");
        en_test::poke_text(pe, 0x4e35da, "IPX");
        ASSERT_NO_FATAL_FAILURE(start(pe));
    }
    void TearDown() override
    {
        dx_com_reset();
        kit::reset_net();
        pf_test::Platform::TearDown();
    }
};

TEST_F(ProviderList, TheEmulatedTcpIpProviderIsListedAndUsable)
{
    ASSERT_EQ(pf_test::call(PF_NET_SESSION_CTOR, {SESSION, APP_GUID}), SESSION);
    const uint32_t list = g_rd32(SESSION + 0x2c);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(g_rd32(SESSION + 0x20), 1u);
    // Kind 2 is the one for "TCP", which the provider's name contains. The word at 0x18 holds the
    // index of the provider of that kind, here 0 for the first and only one.
    EXPECT_EQ(g_rd32(list + 0x14), 2u);
    EXPECT_EQ(g_rd32(list + 0x18), 0u);
    const uint32_t node = g_rd32(list);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(g_str(node + 0x04, 128), "Internet TCP/IP Connection For DirectPlay");
    EXPECT_EQ(kit::guest_bytes(g_rd32(node), 16),
              std::string(std::begin(DPSPGUID_TCPIP), std::end(DPSPGUID_TCPIP)));
    EXPECT_EQ(g_rd32(node + 0x8c), 1u) << "DirectPlayCreate made an object for it";
    // A zero link to the next node ends the list, which agrees with the count of 1.
    EXPECT_EQ(g_rd32(node + 0x94), 0u);
}

} // namespace
} // namespace network_session_dplay_test
