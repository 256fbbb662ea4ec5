// The program, unmodified, from process start on the synthetic game's folder,
// with the mouse as a player uses it on the front end: clicks where the
// screens test them, on the title, the single-player menu, the level, car and
// opponent selects, the options and both its sub-screens; on the input
// configuration a key rebound in the key dialog, saved, driven with in a
// round and restored; on the audio settings a volume lowered and saved.
#include "kit/env.h"
#include "kit/play.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace screens_test {
namespace {

// Where a click lands, in the game picture: the centre of the hot spot the
// screen tests (its own numbers, x to the right and y upwards from the
// picture's middle) or of the widget's rectangle.
//   title: single player (-210, -170), options (210, -170);
//   options: input settings (-186, -2), audio settings (-186, -48), the
//   title hot area (0, -200);
//   single-player menu: a single arena (-186, 44);
//   level select: right arrow (241, 0), left arrow (-238, 0), the level (0, 0);
//   car and opponent selects: right arrow (198, -127), left arrow (-198, -127),
//   accept or take (0, 180);
//   input configuration: keyboard row 0 (16, 77, 140 x 20), accept (172, 449,
//   140 x 23), the keyboard's and the joystick's defaults (16 and 484, 449,
//   140 x 23), the keyboard button (19, 47, 135 x 23); key dialog: OK (172,
//   393, 140 x 23);
//   audio settings: the wave trackbar (362, 206, 204 x 33), left of its thumb;
//   the CD label (27, 249, 184 x 33), the defaults button (27, 378, 242 x 33).
// Each screen part starts from the title (or the car select, or the round),
// which a wait meets, so that a slow start does not shift the clicks.
const char* const ROUTE[] = {
    "30:SPACE:30,31:wait/screen/title",
    // The mouse rests on the options button and nothing happens; the click
    // there opens the options, then the input configuration; row 0
    // (ACCELERATE, key A) opens the key dialog, K is taken, OK, accept.
    "200:move/530/410,260:shot,300:click/530/410:10,550:shot,600:click/134/242:10,850:shot,900:click/86/87:10,"
    "1150:shot,1200:K:10,1350:shot,1400:click/242/404:10,1600:shot,1650:click/242/460:10,1900:click/320/440:10,"
    "1950:wait/screen/title",
    // The audio settings: the defaults button (they are already the
    // defaults), the CD label (its trackbar takes the focus), then the wave
    // volume a page down; Escape keeps it.
    "150:click/530/410:10,400:click/134/288:10,650:shot,680:click/148/394:10,720:click/119/265:10,"
    "760:click/380/222:10,950:shot,1000:ESCAPE:10,1250:shot,1300:click/320/440:10,1350:wait/screen/title",
    // Single player, a single arena, the next arena and back, the level.
    "150:click/110/410:10,400:shot,450:click/134/196:10,700:shot,750:click/561/240:10,1000:shot,"
    "1050:click/82/240:10,1300:click/320/240:10,1350:wait/screen/car_select",
    // The next car and back, accept; the opponents: the next car, taken
    // twice; the globe and the line-up by keys.
    "150:click/518/367:10,400:shot,450:click/122/367:10,700:click/320/60:10,950:shot,1000:click/518/367:10,"
    "1250:click/320/60:10,1500:click/320/60:10,1650:DOWN:10,1750:DOWN:10,1850:RETURN:10,1900:wait/screen/round",
    // A, no longer bound, then K accelerate; the pause menu leaves the round.
    "100:A:200,700:K:300,1050:shot,1100:ESCAPE:10,1160:UP:10,1220:RETURN:10,1280:DOWN:10,1340:RETURN:10,"
    "1400:wait/screen/title",
    // Row 0 again: F2 gives it its first key back, OK; the keyboard's and
    // the joystick's defaults (the bindings they already hold), the keyboard
    // button (it cannot be switched off: a box says so); accept; then quit.
    "150:click/530/410:10,400:click/134/242:10,650:click/86/87:10,900:F2:10,1050:shot,1100:click/242/404:10,"
    "1300:shot,1350:click/86/460:10,1450:click/554/460:10,1550:click/86/58:10,1750:click/242/460:10,"
    "2000:click/320/440:10,2050:wait/screen/title",
    "150:ESCAPE:10",
};

// The key pairs' value holds two key codes per action: action 38's first
// key, as hex text.
std::string accelerate_key(const std::string& registry)
{
    const std::string value = "\tInputKeys\t3\t";
    const size_t at = registry.find(value);
    return at == std::string::npos ? "" : registry.substr(at + value.size() + 4 * 38, 4);
}

// The reviewed pictures, in the order they come. Reviewed, at full size (the
// texts of the widgets in the synthetic VGA8X8.FNT's glyph boxes, a box per
// letter):
// - the title with the mouse resting on its options button: as without;
// - the options: five buttons at the left edge, the first lit, and right of
//   the first two their values (the drivers' difficulty and the globe) as
//   rows of two cyan blocks each;
// - the input configuration: "CONTROLS" on a purple ground, the buttons
//   drawn with their pictures (blue faces, white frames and words): the lit
//   yellow "KEYBOARD" over the left column's 16 rows with their key names
//   (one box for A), the grey "JOYSTICK" (none plugged in) over the right
//   column's rows with "NONE" shadowed, "DEFAULTS", "OK" in the focus's
//   orange frame, "BACK", "DEFAULTS" at the bottom;
// - the key dialog over it (grey frame, 320 x 340 at 160, 77): its caption
//   "KEY" above the black panel with the five help lines, the action's name (ten boxes) and its key (one
//   box) at the right, the white key field with A, the status "No key
//   clash." below, its "OK" and "BACK" buttons;
// - the same with K in the key field (another glyph box);
// - the configuration again, row 0's name now K in the orange focus frame;
// - the audio settings: "AUDIO", the picture labels DEVICE, SPEAKERS (lit
//   yellow: its trackbar has the focus), WAVE, CD, BASS, TREBLE and the
//   DEFAULTS button at the left, the mixer's combo box and three trackbars,
//   the wave's thumb near the right end;
// - the same, the wave's thumb a page further left and WAVE lit;
// - the options again; the single-player menu: three buttons top left, the
//   first lit;
// - the level select with the first arena between the yellow arrows, then
//   the second (SALTMARSH CAUSEWAY in small letters);
// - the car select with VIPER turning between the arrows, the accept button
//   lit; the opponent select with VIPER;
// - the round, driven with K: the orange car from behind on the floor,
//   driven up to the arena's wall, the HUD whole, its health bar short (the
//   computer cars' shots) and the target's bar named BULWARK;
// - the key dialog with A back in the key field after F2, then row 0's A in
//   the focus frame.
// After a deliberate change of what these screens show, the case fails and
// keeps every distinct screenshot from the first picture missing on in the
// tests' output folder (screens_<screen>_<hash>.bmp): look at each at full
// size, and put the hash of the one reviewed here.
const std::vector<std::pair<const char*, uint64_t>> PICTURES = {
    {"title_mouse_resting", 0x746c028de3e50e82}, {"options", 0xae776f692fc17b93},
    {"input_configuration", 0x945960dc227bec5f}, {"key_dialog", 0xb163e0a0f0e4cc5e},
    {"key_dialog_k", 0x1aa12e3629ba4736},        {"row_rebound", 0x481f0a5ae110e413},
    {"audio_settings", 0xfd290c1b51deb6c0},      {"audio_wave_lowered", 0xfcc3d801fd149d40},
    {"options_again", 0xae776f692fc17b93},       {"single_player", 0x44bcea2c3b440620},
    {"level_select", 0xb18c69cb9cdf44d7},        {"level_select_next", 0x51448545c8065cc3},
    {"car_select_next", 0x18ca72699410ef06},     {"opponent_select", 0x8a624d280b3f94c9},
    {"round_driven_with_k", 0x513c41f7b27cea59}, {"key_dialog_default", 0x3ebd388d16890cfb},
    {"row_restored", 0xf06d66e41aa38623}};

TEST(Screens, TheMouseReachesEveryMenuScreenAndTheKeyDialogRebindsAKeyForARound)
{
    kit::test_env env;
    kit::temp_dir game, shots, out, calls;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::string keys;
    for (const char* part : ROUTE)
        keys += (keys.empty() ? "" : ",") + std::string(part);
    const std::string trace = out.file("car_trace.txt");
    const std::vector<std::string> vars = {"KX5_KEYS=" + keys,         "PELLVANE_CALL_COVERAGE=" + calls.path,
                                           "KX5_KEYS_LOG=1",            "KX5_FRAME_CLOCK=1",
                                           "KX5_SCALE=1",               "KX5_VSYNC=0",
                                           "KX5_MSGBOX=6",              "KX5_SHOT_DIR=" + shots.path,
                                           "KX5_CAR_TRACE=" + trace,    "SDL_VIDEODRIVER=dummy",
                                           "SDL_AUDIODRIVER=dummy"};
    // The registry file as the round starts, with K saved; a signal 0 sends nothing.
    std::string during_round;
    const kit::signal_plan look = {
        {"kx5 host: screen round"}, [&] { during_round = kit::read_file(env.settings + "/registry.txt"); }, {0}, 0};
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 240, look);
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    EXPECT_EQ(r.err.find("kx5: stop:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot be read whole"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?"), std::string::npos) << r.err;

    // Accelerate's first key: K (0x25) saved before the round, A (0x1e) after.
    EXPECT_EQ(accelerate_key(during_round), "2500") << during_round;
    const std::string registry = kit::read_file(env.settings + "/registry.txt");
    EXPECT_EQ(accelerate_key(registry), "1e00") << registry;
    // The first mixer device's saved volumes: speakers 65530, wave 52430 (a
    // page of 6550 below 58982), CD 39320, bass and treble 0; each the
    // trackbar's position times 10.
    const std::string sets = "\tVolumeSets\t3\t";
    const size_t at = registry.find(sets);
    ASSERT_NE(at, std::string::npos) << registry;
    EXPECT_EQ(registry.substr(at + sets.size(), 40), "faff0000cecc0000989900000000000000000000");

    // A held in the round moves nothing; the car starts with K, at the
    // trace's 243rd frame (A's would have been the 36th): its speed rises
    // from standing frame after frame. (A computer car's shot may knock the
    // standing car about before; that is no start.)
    const std::vector<std::vector<kit::car_state>> frames = kit::car_trace(trace);
    ASSERT_GT(frames.size(), 300u);
    size_t first_move = frames.size();
    int farthest = 0;
    for (size_t i = 0; i < frames.size(); i++) {
        const kit::car_state& c = frames[i][0];
        bool rising = i > 0 && frames[i - 1][0].speed == 0 && c.speed > 0 && i + 10 < frames.size();
        for (size_t k = i; rising && k < i + 10; k++)
            rising = frames[k + 1][0].speed > frames[k][0].speed;
        if (rising && first_move == frames.size())
            first_move = i;
        farthest = std::max(farthest, std::abs(c.x - frames[0][0].x) + std::abs(c.y - frames[0][0].y));
    }
    EXPECT_EQ(first_move, 243u);
    EXPECT_GT(farthest, 1000);

    EXPECT_EQ(kit::find_pictures(shots.path, PICTURES, "screens"), "");
    // The audio dialog's defaults and label handlers, each reached through
    // the small function that gives its address.
    const std::string reached = kit::program_calls(calls);
    for (const char* fn : {"00489990", "00489078", "004899a0", "00488fd8"})
        EXPECT_NE(reached.find(fn), std::string::npos) << fn;
    // The input configuration's two defaults buttons and its keyboard button.
    for (const char* fn : {"004619e4", "00461a68", "00461ae0"})
        EXPECT_NE(reached.find(fn), std::string::npos) << fn;
    EXPECT_NE(r.err.find("kx5: MessageBox [Vorrhal 2] The keyboard stays on."), std::string::npos) << r.err;
}

} // namespace
} // namespace screens_test
