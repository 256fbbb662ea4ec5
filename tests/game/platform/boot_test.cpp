// The product on synthetic images whose initialiser tables hold the platform
// library's start-up routines: those whose constructors exist run (the shell's
// lists among them: the key dialog object and the default keys) and WinMain
// follows into the game flow, which sets up audio, display and input with the
// game's default keys and the game-state data, starts DirectSound, opens the CD
// music through its class's method table (no disc here), sets up the fonts, the
// scene modules and the game state, shows the opening picture until a key is
// pressed and runs the title screen: with the image's sound bank and Scene class
// tables it plays its frames, draws its items and waits for input without end.
// In the order of their addresses, as the game's linker laid them out, the
// first routine's network session gets its provider from DirectPlay, and the
// next routine's audio screen object builds its combo box and sliders and stops
// at its first label, whose text button class's set-up method only the game's
// own image names.
#include "kit/env.h"
#include "kit/platform.h"
#include "kit/process.h"
#include "kit/sound.h"
#include "mkgame/game_data.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace boot_test {
namespace {

const std::vector<uint32_t> CONSTRUCTORS_BUILT = {0x45ee90, 0x46b330, 0x477640, 0x485e90, 0x4a21b0, 0x4a2620,
                                                  0x4a8ae0, 0x4ac680, 0x4b3cc0, 0x4b8550, 0x4b9390};

// The boot image: the platform image with the sound imports and the game data
// the title screen reads, the initialiser table holding the given routines.
mkgame::pe_builder boot_image(const std::vector<uint32_t>& routines)
{
    mkgame::pe_builder pe = snd_test::sound_image();
    mkgame::scene_classes(pe);
    std::vector<std::pair<uint8_t, uint32_t>> table;
    for (uint32_t routine : routines)
        table.push_back({32, routine});
    pe.initialisers(table);
    return pe;
}

TEST(PlatformBootTitle, TheTitleScreenRunsItsFramesAndWaitsForInput)
{
    kit::test_env env;
    kit::temp_dir data;
    const std::string exe = data.file("KX5.EXE");
    ASSERT_TRUE(boot_image(CONSTRUCTORS_BUILT).write(exe));
    ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));

    // Past the opening picture with a key; the title then waits for another.
    const std::vector<std::string> seen = {
        "0x0046f958 sound_method1()\n     0x0047314c sound_manager_update_thunk(", // the bank's per-frame step
        "0x0046a5fc sceneRun(50fad8)",
        "0x00469d14 scene_model_item(", // the items drawn through their class
        "0x00485900 unlisted_00485900(", // the redraw command run through its class
        "0x0046ace8 scene_cmd_wait_input(",
        "0x004930ac frame_timer_update()\n      0x00c902f0 KERNEL32.dll!QueryPerformanceCounter(",
        "MCI_OPEN cdaudio: no CD image",
    };
    // On the frame clock the press comes after the game's own steps, not after
    // wall time: on a loaded machine a wall-clock press came and went before the
    // game first read its keyboard, and the opening picture waited for ever.
    kit::run_result r = kit::run_program(PELLVANE_BIN, {exe},
                                         {"KX5_KEYS=10:SPACE", "KX5_DATA=" + data.path, "KX5_TRACE=1", "KX5_FRAME_CLOCK=1"}, 120, seen);
    EXPECT_EQ(r.exit_code, -1) << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
    EXPECT_EQ(r.err.find("kx5: stop:"), std::string::npos);
    for (const std::string& line : seen)
        EXPECT_NE(r.err.find(line), std::string::npos) << line;
}

struct boot_case {
    const char* name;
    std::vector<uint32_t> routines;
    const char* stop;
    const char* caller;
    const char* seen; // a line the run prints before it stops, or nullptr
    const char* keys; // the scripted presses, or "" for none
};

void PrintTo(const boot_case& c, std::ostream* os) { *os << c.name; }

struct PlatformBoot : testing::TestWithParam<boot_case> {};

TEST_P(PlatformBoot, TheProgramStopsAtTheFirstUnbuiltFunction)
{
    const boot_case& c = GetParam();
    kit::test_env env;
    kit::temp_dir data;
    const std::string exe = data.file("KX5.EXE");
    ASSERT_TRUE(boot_image(c.routines).write(exe));
    ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));

    kit::run_result r = kit::run_program(PELLVANE_BIN, {exe}, {std::string("KX5_KEYS=") + c.keys, "KX5_DATA=" + data.path});
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_NE(r.err.find(std::string("kx5: stop: no binding for ") + c.stop + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("called from ") + c.caller), std::string::npos) << r.err;
    if (c.seen) {
        EXPECT_NE(r.err.find(c.seen), std::string::npos) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PlatformBoot,
    testing::Values(boot_case{"address_order",
                              {0x463240, 0x46b330, 0x473da0, 0x477640, 0x485e90, 0x496b60, 0x4a21b0, 0x4a2620,
                               0x4a8ae0, 0x4ac680, 0x4b3cc0, 0x4b8550, 0x4b9390, 0x4ba410},
                              "0x00000000", // the text button class's set-up slot, which the image lacks
                              "0x004a4838 unlisted_004a4838\n  called from 0x00485ebc unlisted_audio_screen_ctor",
                              nullptr, ""}),
    [](const testing::TestParamInfo<boot_case>& i) { return std::string(i.param.name); });

} // namespace
} // namespace boot_test
