/*
 * Checks that releasing the texture pages frees the listed buffers and clears their count, and
 * that the runtime knows the release by its address. The release calls out through callbacks whose
 * call handler is a recorder, which notes each address in a list shared by the tests and emptied
 * before each fixture test. Guest memory is reserved anew for every test.
 */
#include "game/platform/pf_texture.h"

#include "host/gamelib/watcom_crt.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> freed;

uint64_t record(void*, uint32_t address, const uint32_t* words, int count)
{
    EXPECT_EQ(address, PF_FREE);
    EXPECT_EQ(count, 1);
    freed.push_back(words[0]);
    return 0;
}

struct PfTexture : testing::Test {
    const rt_callbacks cb{rt_mem_cb, record, nullptr, 0};
    void SetUp() override
    {
        ASSERT_EQ(rt_mem_reserve(), 0);
        freed.clear();
    }
    void TearDown() override { rt_mem_release(); }
};

TEST_F(PfTexture, WithoutDirect3DPagesNothingIsFreed)
{
    EXPECT_EQ(pf4_tex_pages_free(&cb), 0u);
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(g_rd32(PF_TEX_BUFFER_COUNT), 0u);
}

TEST_F(PfTexture, EachBufferIsFreedFromTheStartOfItsBlock)
{
    g_wr32(PF_TEX_BUFFER_COUNT, 2);
    g_wr32(PF_TEX_BUFFERS, 0x1102000);
    g_wr32(PF_TEX_BUFFERS + 4, 0x1204000);
    EXPECT_EQ(pf4_tex_pages_free(&cb), 0u);
    // The stored address lies 0x2000 past the start of its block, so 0x1102000 is freed as
    // 0x1100000.
    EXPECT_EQ(freed, (std::vector<uint32_t>{0x1100000, 0x1202000}));
    EXPECT_EQ(g_rd32(PF_TEX_BUFFER_COUNT), 0u);

    // A count that no list of 512 pages can have frees one buffer per page.
    freed.clear();
    g_wr32(PF_TEX_BUFFER_COUNT, 100000);
    pf4_tex_pages_free(&cb);
    EXPECT_EQ(freed.size(), 512u);
    EXPECT_EQ(g_rd32(PF_TEX_BUFFER_COUNT), 0u);
}

TEST(PfTextureBinding, TheGameReachesTheReleaseAndTheRegistrationByAddress)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    // Bindings are cleared first, so the names found below come from rt_bind_all alone, and
    // cleared again at the end for later tests.
    rt_binds_clear();
    rt_bind_all();
    EXPECT_STREQ(rt_name(0x4b270c), "pf4_tex_pages_free");
    EXPECT_STREQ(rt_name(0x496fd8), "tpc_register");
    EXPECT_EQ(rt_call(0x4b270c, nullptr, 0), 0u); // no pages: safe without Direct3D
    rt_binds_clear();
    rt_mem_release();
}

} // namespace
