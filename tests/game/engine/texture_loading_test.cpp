// The Direct3D texture loading against recorded platform functions: nothing
// without the Direct3D flag, the shrinking within the budget, the progress
// screen and a second attempt after running out of memory.
#include "game/engine/texture_loading.h"
#include "game/engine/texture_pages.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace texture_loading_test {
namespace {

using lines = std::vector<std::string>;

constexpr uint32_t FRAME = 0x3800000;
constexpr uint32_t OUT_OF_VIDEO_MEMORY = 0x8876017c;

struct TexLoad : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    uint32_t hw3d = 1;
    std::vector<uint32_t> create_results; // in order of the calls; 0 after them

    void SetUp() override
    {
        cb = log.callbacks(FRAME);
        g_put(0x4e2f4e, 255.0f); // the progress colour's span
        g_put(0x4e2f52, 2.0f);   // the shrink factor
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "4958ac")
                return hw3d;
            if (name == "4bfed0")
                return 16;
            if (name == "4958d8")
                return 640;
            if (name == "4958e4")
                return 480;
            if (name == "4b3a90")
                return 10;
            if (name == "4bff08") {
                g_wr32(w[0], 0x77); // a handle: the record is in use
                if (create_results.empty())
                    return 0;
                const uint32_t r = create_results.front();
                create_results.erase(create_results.begin());
                return r;
            }
            return 0;
        };
    }
    static void page(uint32_t p, uint32_t w, uint32_t h, bool fixed = false)
    {
        const uint32_t a = EN_TEXTURE_PAGES + 48 * p;
        g_wr32(a, 0x1000000);
        g_wr32(a + 4, w);
        g_wr32(a + 8, h);
        g_wr32(a + 40, fixed);
    }
};

TEST_F(TexLoad, WithoutTheDirect3DFlagNothingIsReadOrWritten)
{
    hw3d = 0;
    g_fill(EN_TEXTURE_SCALES, 0xaa, 24 * 512);
    EXPECT_EQ(textures_load(&cb), 0u);
    EXPECT_EQ(log.lines, lines{"4958ac()"});
    EXPECT_EQ(g_rd32(EN_TEXTURE_SCALES), 0xaaaaaaaau);
}

TEST_F(TexLoad, EveryPageIsCreatedUnderAProgressScreen)
{
    page(0, 256, 256);
    page(5, 64, 32);
    EXPECT_EQ(textures_load(&cb), 0u);
    EXPECT_EQ(log.starting("4bfe50("), lines{"4bfe50(10,5,5,5,1)"});
    EXPECT_EQ(log.starting("4bff08("), (lines{"4bff08(a2dc48,0,a36c64,a36c68)", "4bff08(a2dcc0,5,a36cdc,a36ce0)"}));
    EXPECT_EQ(scale_entry(0).bytes().get(), 256u * 256 * 2);
    // The text turns from green to red as the pages are made.
    EXPECT_EQ(log.starting("4b3b84("), (lines{"4b3b84(a2dbb4,7f,7f,0)", "4b3b84(a2dbb4,ff,0,0)"}));
    const lines drawn = log.starting("4b3330(");
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[0], "4b3330(a2dbb4,3800000,140,dc)");
    EXPECT_EQ(drawn[2], "4b3330(a2dbb4,4e2f24,140,fa)");
    EXPECT_EQ(log.starting("c90658(")[3], "c90658(3800040,4e2f38,1)");
    EXPECT_EQ(log.starting("495b48("), (lines{"495b48(0)", "495b48(0)"}));
}

TEST_F(TexLoad, PagesShrinkToTheBudgetExceptFixedOnes)
{
    page(0, 8192, 8192, true); // 128 MB alone: the whole budget
    page(1, 1024, 1024);
    EXPECT_EQ(textures_load(&cb), 0u);
    EXPECT_EQ(scale_entry(0).u_divisor().get(), 1.0f);
    EXPECT_EQ(scale_entry(1).u_divisor().get(), 2048.0f);
    EXPECT_EQ(uint32_t(scale_entry(1).scaled().get()), 0u);
    EXPECT_EQ(log.starting("4bff08(").size(), 2u);
}

TEST_F(TexLoad, RunningOutOfMemoryLowersTheBudgetAndMakesTheSetAgain)
{
    page(0, 2048, 2048);
    page(1, 2048, 2048);
    page(2, 2048, 2048);
    // DirectDraw's and Direct3D's out-of-memory codes alike; the code beside
    // the second is no lack of memory and ends the loading.
    const struct {
        uint32_t code, creates, attempts;
        float divisor;
    } cases[] = {{OUT_OF_VIDEO_MEMORY, 5, 2, 2.0f}, {0x887602d1, 5, 2, 2.0f}, {0x887602d0, 3, 1, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        log.lines.clear();
        g_fill(EN_D3D_TEXTURES, 0, 24 * 3);
        create_results = {0, c.code};
        EXPECT_EQ(textures_load(&cb), 0u);
        const lines made = log.starting("4bff08(");
        ASSERT_EQ(made.size(), c.creates) << "out of memory: two, the second failing, then all three";
        // The next budget is the first page's 8 MB less 192 bytes for the one not
        // reached: every page shrinks once.
        for (uint32_t e = 0; e < 3; e++)
            EXPECT_EQ(scale_entry(e).v_divisor().get(), c.divisor) << e;
        EXPECT_EQ(log.starting("4c101c(").size(), 2 * (c.attempts - 1))
            << "the records made in the first attempt are closed";
        EXPECT_EQ(log.starting("c90658(4e2f30").size(), 0u);
        EXPECT_EQ(log.starting("c90658(3800000,4e2f30,2)").size(), 3 * (c.attempts - 1));
    }
}

// The shrinking walks the entries in turn from the first: with the second
// shrunk the set fits, and the third is left whole.
TEST_F(TexLoad, PagesShrinkInTurnUntilTheSetFits)
{
    page(0, 2048, 2048); // 8 MB
    page(1, 8192, 4096); // 64 MB
    page(2, 8192, 4096); // 64 MB: 136 MB in all
    EXPECT_EQ(textures_load(&cb), 0u);
    const float want[3] = {2.0f, 2.0f, 1.0f};
    for (uint32_t e = 0; e < 3; e++) {
        EXPECT_EQ(scale_entry(e).u_divisor().get(), want[e]) << e;
        EXPECT_EQ(scale_entry(e).v_divisor().get(), want[e]) << e;
    }
}

// A set that cannot shrink to the budget: the walk stops once it has passed
// more than 512 entries without a change, so the first entry, whose size is
// already nothing, is shrunk twice.
TEST_F(TexLoad, AWalkThatChangesNothingStopsAfterMoreThanAFullRound)
{
    page(0, 64, 64);
    page(1, 8192, 8200, true); // over the budget alone, and never shrunk
    const auto answer = log.answer;
    log.answer = [answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "4bfc88" && w[0] == 0) { // the fitting makes the first page's scaled size 0
            g_put(w[1], 1024.0f);
            g_put(w[2], 1024.0f);
        }
        return answer(name, w);
    };
    EXPECT_EQ(textures_load(&cb), 0u);
    EXPECT_EQ(scale_entry(0).u_divisor().get(), 4096.0f);
    EXPECT_EQ(scale_entry(0).v_divisor().get(), 4096.0f);
    EXPECT_EQ(scale_entry(1).u_divisor().get(), 1.0f);
    EXPECT_EQ(log.starting("4bff08(").size(), 2u);
}

TEST_F(TexLoad, ScaledSizesStayIn32Bits)
{
    const uint32_t e = EN_TEXTURE_SCALES;
    texture_scale(e).bytes() = 1000;
    texture_scale(e).u_divisor() = 3.0f;
    texture_scale(e).v_divisor() = 1.0f;
    EXPECT_EQ(scaled(&cb, e), 333u);
    texture_scale(e).u_divisor() = 0.0f;
    EXPECT_EQ(scaled(&cb, e), 0x80000000u);
    texture_scale(e).u_divisor() = 1e-30f;
    EXPECT_EQ(scaled(&cb, e), 0x80000000u);
}

} // namespace
} // namespace texture_loading_test
