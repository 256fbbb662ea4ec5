#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <vector>

void rt_bind_engine_win();

namespace engine_tables_test {
namespace {

using EngineTables = kit::guest_process;

TEST_F(EngineTables, BindEachEngineFunctionByItsName)
{
    bind_all();
    const struct {
        uint32_t address;
        const char* name;
    } cases[] = {
        {0x4a8b04, "game_main"},       {0x4ac550, "en2_reg_create"},     {0x4aa018, "en4_mem_free"},
        {0x4aa39c, "en4_mem_free"},    {0x4a2054, "en4_nop_4a2054"},     {0x4aca1c, "en2_display_aca1c"},
        {0x4a7154, "window_dispatch"}, {0x4a8e6c, "game_loop_run"},      {0x4b9674, "dsound_close"},
        {0x4b93cc, "dsound_device_dtor"}, {0x492d90, "en2_cs_alloc"},   {0x498ddc, "en8_paths_setup"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(rt_name(c.address), nullptr) << std::hex << c.address;
        EXPECT_STREQ(rt_name(c.address), c.name);
    }
    // An address with no row has nothing standing in for it; the title and
    // the single-player menu are the shell's own.
    EXPECT_FALSE(rt_is_bound(0x45f3b5));
    EXPECT_STREQ(rt_name(0x4780fc), "screenTitle");
    EXPECT_STREQ(rt_name(0x478edc), "screenSinglePlayerMenu");
}

TEST_F(EngineTables, SettersGiveTheirFirstWordBackAndMissingWordsReadZero)
{
    bind_all();
    const uint32_t word = 0x12345678;
    EXPECT_EQ(rt_call(0x4ad82c, &word, 1), word);
    EXPECT_EQ(g_rd32(0xa04674), word);
    EXPECT_EQ(rt_call(0x4ad82c, nullptr, 0), 0u);
    EXPECT_EQ(g_rd32(0xa04674), 0u);
    EXPECT_EQ(rt_call(0x4a9ff0, nullptr, 0), 1u); // ret1
}

// The client-origin row takes three words and hands words 1 and 2 on: a
// windowed display's client rectangle starts there.
TEST_F(EngineTables, TheClientOriginPassesWordsOneAndTwo)
{
    bind_all();
    constexpr uint32_t DISPLAY = 0xc84840, FULL_SCREEN = 112, CLIENT = 120;
    g_wr32(DISPLAY + FULL_SCREEN, 0);
    const uint32_t words[3] = {7, 11, 13};
    rt_call(0x4aca1c, words, 3);
    EXPECT_EQ(g_rd32(DISPLAY + CLIENT), 11u);
    EXPECT_EQ(g_rd32(DISPLAY + CLIENT + 4), 13u);
}

// The debug print copies the words after its format into a block of its own,
// 4 bytes a word, and hands the formatter the address of a word that holds
// the block's address; a call of ten words keeps all nine values, and the
// caller's frame above the block is left as it was.
std::vector<uint32_t> printed;
uint64_t record_vfprintf(const uint32_t* w, int n)
{
    const uint32_t block = g_rd32(rt_arg(w, n, 2));
    printed = {rt_arg(w, n, 0), rt_arg(w, n, 1)};
    for (uint32_t i = 0; i < 9; i++)
        printed.push_back(g_rd32(block + 4 * i));
    return 17;
}

TEST_F(EngineTables, TheDebugPrintHandsEveryWordAfterItsFormatOn)
{
    bind({rt_bind_engine_win});
    rt_bind(0x4c3913, record_vfprintf, "test_crt_vfprintf");
    const uint32_t caller = rt_frame_push(16);
    g_fill(caller, 0x5a, 16);
    const uint32_t words[10] = {0x4e2e14, 11, 22, 33, 44, 55, 66, 77, 88, 99};
    EXPECT_EQ(rt_call(0x4a1f1e, words, 10), 17u);
    EXPECT_EQ(printed, (std::vector<uint32_t>{0x4e8fea, 0x4e2e14, 11, 22, 33, 44, 55, 66, 77, 88, 99}));
    for (uint32_t i = 0; i < 16; i += 4)
        EXPECT_EQ(g_rd32(caller + i), 0x5a5a5a5au) << i;
    rt_frame_pop(16);
}

// The world's point test is called with (owner id, id word, position, out)
// and reads only the last two: its out word is cleared, the word the id names
// is left alone.
TEST_F(EngineTables, PointCollisionTakesThePositionAndOutFromWordsTwoAndThree)
{
    bind_all();
    const uint32_t id_word = 0x700000, point = 0x700100, out = 0x700200;
    g_wr32(id_word, 0x5a5a5a5a);
    g_wr32(out, 0x12345678);
    const uint32_t words[4] = {3, id_word, point, out};
    EXPECT_EQ(rt_call(0x48df8c, words, 4), 0x9f7820u);
    EXPECT_EQ(g_rd32(out), 0u);
    EXPECT_EQ(g_rd32(id_word), 0x5a5a5a5au);
}

TEST_F(EngineTables, ListedWithTheirNamesAndArityChecked)
{
    ASSERT_TRUE(mkgame::game_image().write(data.file("KX5.EXE")));
    ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));
    kit::run_result r = kit::run_program(PELLVANE_BIN, {data.file("KX5.EXE")},
                                         {"KX5_KEYS=", "KX5_LIST_BINDS=1", "KX5_ARITY=1"});
    for (const char* line : {"004a8b04\tgame_main\n", "004ac550\ten2_reg_create\n", "004a7154\twindow_dispatch\n",
                             "004b9674\tdsound_close\n", "004aa39c\ten4_mem_free\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    // WinMain calls reg_set_path with its two words: no arity complaint for it.
    EXPECT_EQ(r.err.find("arity: 0x004ac4b0"), std::string::npos) << r.err;
}

TEST_F(EngineTables, ACallWithTooFewWordsIsReported)
{
    env.set("KX5_ARITY", "1");
    bind_all();
    const uint32_t words[2] = {0x2000000, 0x80000002};
    testing::internal::CaptureStderr();
    rt_call(0x4ac550, words, 2); // the sub-key reads as 0: the registry path
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kx5: arity: 0x004ac550 en2_reg_create takes 3 arguments, called with 2"), std::string::npos)
        << err;
}

} // namespace
} // namespace engine_tables_test
