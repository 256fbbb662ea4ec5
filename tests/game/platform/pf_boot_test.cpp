// The product on synthetic images whose initialiser tables hold the platform
// library's start-up routines: those whose constructors exist run (the shell's
// lists among them: the key dialog object and the default keys) and WinMain
// follows into the game flow, which sets up audio, display and input with the
// game's default keys and the game-state data, starts DirectSound, opens the CD
// music through its class's method table (no disc here), sets up the fonts, the
// scene modules and the game state, shows the opening picture until a key is
// pressed and stops in the title screen at the sound object's method table,
// which only the game's own image fills. In the order of their addresses, as
// the game's linker laid them out, the first routine's network session gets its
// provider from DirectPlay, and the next routine's audio screen object builds
// its combo box and sliders and stops at its first label, whose text button
// class's set-up method only the game's own image names.
#include "kit/env.h"
#include "kit/pe_builder.h"
#include "kit/platform.h"
#include "kit/process.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace {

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
    kit::pe_builder pe = snd_test::sound_image(); // the platform image with the sound imports
    std::vector<std::pair<uint8_t, uint32_t>> table;
    for (uint32_t routine : c.routines)
        table.push_back({32, routine});
    pe.initialisers(table);
    const std::string exe = data.file("KX5.EXE");
    ASSERT_TRUE(pe.write(exe));
    ASSERT_TRUE(kit::write_sintab(data.file("SINTAB.DAT")));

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
    testing::Values(boot_case{"constructors_built",
                              {0x45ee90, 0x46b330, 0x477640, 0x485e90, 0x4a21b0, 0x4a2620, 0x4a8ae0, 0x4ac680, 0x4b3cc0,
                               0x4b8550, 0x4b9390},
                              "0x00000000", // the sound object's methods, which the image does not hold
                              "0x0046f958 sound_method1\n  called from 0x004780fc screenTitle\n"
                              "  called from 0x00485338 game_flow_loop\n  called from 0x00477124 game_flow_init",
                              "MCI_OPEN cdaudio: no CD image", // the CD music's first method: its open
                              "10:SPACE"}, // past the opening picture, which waits for a key
                    boot_case{"address_order",
                              {0x463240, 0x46b330, 0x473da0, 0x477640, 0x485e90, 0x496b60, 0x4a21b0, 0x4a2620,
                               0x4a8ae0, 0x4ac680, 0x4b3cc0, 0x4b8550, 0x4b9390, 0x4ba410},
                              "0x00000000", // the text button class's set-up slot, which the image lacks
                              "0x004a4838 unlisted_004a4838\n  called from 0x00485ebc unlisted_audio_screen_ctor",
                              nullptr, ""}),
    [](const testing::TestParamInfo<boot_case>& i) { return std::string(i.param.name); });

} // namespace
