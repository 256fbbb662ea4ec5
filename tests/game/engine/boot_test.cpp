#include "game/engine/winmain.h"
#include "kit/engine.h"
#include "kit/env.h"
#include "mkgame/pe_builder.h"
#include "kit/process.h"

#include <gtest/gtest.h>

namespace boot_test {
namespace {

// The product as a player runs it, on a synthetic image: WinMain runs through
// its own steps into the game flow, whose audio settings start up and whose
// first allocation finds the image without the runtime's heap hooks.
TEST(Boot, WinMainRunsIntoTheGameFlow)
{
    kit::test_env env;
    kit::temp_dir data;
    const std::string exe = data.file("KX5.EXE");
    ASSERT_TRUE(en_test::engine_image().write(exe));
    ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));

    kit::run_result r = kit::run_program(PELLVANE_BIN, {exe}, {"KX5_KEYS=", "KX5_DATA=" + data.path});
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_NE(r.err.find("kx5: stop: no binding for 0x00000000\n"
                         "  called from 0x004e89e0 crt_hook_slot\n"
                         "  called from 0x004bf680 malloc\n"
                         "  called from 0x00495924 en4_tables_load\n"
                         "  called from 0x00477124 game_flow_init\n"
                         "  called from 0x004a8b04 game_main"),
              std::string::npos)
        << r.err;
}

} // namespace
} // namespace boot_test
