#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "kit/host.h"
#include "kit/input.h"
#include "mkgame/pe_builder.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <string>

namespace engine_input_tables_test {
namespace {

using EngineInputTables = kit::guest_process;

// The list-binds aid shows the input functions bound in all three engine
// tables, and the game's calls with their words raise no arity complaint.
TEST_F(EngineInputTables, TheInputFunctionsAreListedBound)
{
    ASSERT_TRUE(en_test::input_image().write(data.file("KX5.EXE")));
    ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));
    kit::run_result r = kit::run_program(PELLVANE_BIN, {data.file("KX5.EXE")},
                                         {"KX5_KEYS=", "KX5_LIST_BINDS=1", "KX5_ARITY=1"});
    for (const char* line :
         {"004936ac\ten4_input_check\n", "00493748\ten4_input_poll\n", "00493444\ten7_input_setup\n",
          "0049de80\ten7_key_sequences_build\n", "0049dfac\ten5_key_sequence_feed\n",
          "0049e110\ten5_dinput_keyboard_init\n", "0049e4ac\tkeyboard_read_state\n", "0049ea8c\ten2_keys_clear\n",
          "004a2058\ten2_keys_clear\n", "004a1f8c\twidget_get_label\n", "004a2d9c\ttable_23fc_info\n",
          "004a2644\ten4_joy_open\n", "004a7c94\tdinput_device_release\n", "004a8018\tdinput_device_poll\n",
          "004a80b0\tobj_axis0_neg\n", "004a825c\tobj_cur_53b0\n", "004a97f4\ten8_input_settings_load\n",
          "004a9c38\ten7_input_config_save\n", "004ac8a8\ten2_key_release\n", "004ac950\ten2_f10_key\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_EQ(r.err.find("arity:"), std::string::npos) << r.err;
}

// The key handlers take the window object and the message's words; the
// recorded arity is the game's.
TEST_F(EngineInputTables, KeyHandlersCheckTheGamesWordCount)
{
    env.set("KX5_ARITY", "1");
    bind_all();
    const uint32_t words[1] = {0xbdfcd0};
    testing::internal::CaptureStderr();
    rt_call(0x4ac900, words, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kx5: arity: 0x004ac900 en2_key_event takes 2 arguments, called with 1"), std::string::npos)
        << err;
}

} // namespace
} // namespace engine_input_tables_test
