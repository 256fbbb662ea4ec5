// The program, unmodified, from process start on the synthetic game's folder,
// with the keyboard alone and then with a game controller alone, as a player
// uses them on the front end: the title, the options with both its values and
// the history screen with its movie and credits, the input configuration with
// the key dialog, the audio settings, the single-player menu, the level, car
// and opponent selects; on the car select the two hidden cars unlocked by
// their typed codes.
#include "kit/env.h"
#include "kit/play.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace keyboard_and_pad_test {
namespace {

// Each part starts from the title (or the car select), which a wait meets.
const char* const KEYS[] = {
    "30:SPACE:30,31:wait/screen/title",
    // Left to the options: the difficulty one step up, down to the globe's
    // option and off, up twice to the history button; the history screen,
    // down to its second button, Escape back to the options, which kept both
    // values, and to the title.
    "200:LEFT:10,300:RETURN:10,500:shot,550:RIGHT:10,650:shot,700:DOWN:10,800:LEFT:10,900:shot,950:UP:10,"
    "1050:UP:10,1150:shot,1200:RETURN:10,1450:shot,1500:DOWN:10,1600:shot,1650:ESCAPE:10,1900:shot,1950:ESCAPE:10,"
    "2000:wait/screen/title",
    // The history screen again: its first button plays the history movie to
    // its end; down to the credits, whose first picture Space ends; back to
    // the title.
    "200:LEFT:10,300:RETURN:10,500:UP:10,600:RETURN:10,800:RETURN:10,1000:shot,1100:DOWN:10,"
    "1200:RETURN:10,1400:shot,1450:SPACE:10,1650:shot,1700:ESCAPE:10,1950:ESCAPE:10,2000:wait/screen/title",
    // The input configuration: up from the accept button to the last
    // keyboard row (PREV VIEW, no key), Space opens the key dialog, K, Return
    // takes it; down to the keyboard defaults, right to accept, Space: saved.
    "200:LEFT:10,300:RETURN:10,500:DOWN:10,600:DOWN:10,700:RETURN:10,950:shot,1000:UP:10,1100:SPACE:10,1350:shot,"
    "1400:K:10,1500:shot,1550:RETURN:10,1800:shot,1850:DOWN:10,1950:RIGHT:10,2050:SPACE:10,2300:shot,2350:ESCAPE:10,"
    "2400:wait/screen/title",
    // The audio settings: down from the speakers to the wave, a page up the
    // scale, Return: saved.
    "200:LEFT:10,300:RETURN:10,500:DOWN:10,600:DOWN:10,700:DOWN:10,800:RETURN:10,1050:shot,1100:DOWN:10,"
    "1200:PageDown:10,1300:shot,1350:RETURN:10,1600:ESCAPE:10,1650:wait/screen/title",
    // A single arena, level 1, the car select: W A T C H unlocks car 13, two
    // steps left from car 1 show it; N I G H T unlocks car 12, a step left
    // shows it; accepted, the opponent select two steps left shows car 13;
    // Escape back through each screen to the title.
    "200:RETURN:10,400:DOWN:10,500:RETURN:10,750:RETURN:10,760:wait/screen/car_select,200:shot,300:W:4,310:A:4,"
    "320:T:4,330:C:4,340:H:4,450:LEFT:10,650:LEFT:10,850:shot,900:N:4,910:I:4,920:G:4,930:H:4,940:T:4,1050:LEFT:10,"
    "1250:shot,1300:RETURN:10,1550:shot,1600:LEFT:10,1800:LEFT:10,2000:shot,2050:ESCAPE:10,2300:ESCAPE:10,"
    "2550:ESCAPE:10,2800:ESCAPE:10,2850:wait/screen/title",
    "150:ESCAPE:10",
};

// A value of the game's key in the registry file, as its hex text; "" when
// it was never written.
std::string value_of(const std::string& registry, const std::string& name)
{
    const size_t at = registry.find("\t" + name + "\t");
    if (at == std::string::npos)
        return "";
    const size_t from = registry.find('\t', at + name.size() + 2) + 1;
    return registry.substr(from, registry.find('\n', from) - from);
}

// The key pairs' value holds two key codes per action: the first key of
// `action`, as hex text.
std::string first_key(const std::string& registry, int action)
{
    const std::string keys = value_of(registry, "InputKeys");
    return keys.size() < 4 * size_t(action) + 4 ? "" : keys.substr(4 * size_t(action), 4);
}

std::vector<std::string> common_vars(const std::string& shots)
{
    return {"KX5_FRAME_CLOCK=1", "KX5_SCALE=1",           "KX5_VSYNC=0",           "KX5_MSGBOX=6",
            "KX5_KEYS_LOG=1",    "KX5_SHOT_DIR=" + shots, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
}

// Reviewed at full size, in the order they come (texts in the synthetic
// VGA8X8.FNT's glyph boxes, a box per letter):
// - the options: five buttons at the left edge, the first lit, and right of
//   the first two their values as rows of cyan blocks, two and two;
// - the difficulty a step up: three blocks; then the second button lit and
//   the globe's value down to one block; then the fifth button lit;
// - the history screen (purple): two buttons, the first lit; then the second;
// - the options again: the first lit, the values three blocks and one;
// - the history screen after the movie, the first button lit; the credits'
//   first picture (small, "C1") in the top left corner over the history
//   screen with its second button lit; the history screen;
// - the input configuration, its buttons drawn with their pictures (the lit
//   "KEYBOARD", the grey "JOYSTICK": none plugged in) and the accept
//   button's ("OK") orange focus frame; the key dialog over it ("KEY" above
//   its help panel, its own "OK" and "BACK") with row 15's "NONE" (four
//   boxes) in the key field;
//   one box (K) there (the key field's caret blinks on the frame clock: a
//   change of the route before it moves its phase); the configuration with
//   the last keyboard row's name one box and the focus frame round it;
// - the options after the configuration's accept, as before it;
// - the audio settings (the picture labels at the left, SPEAKERS lit), then
//   the wave's thumb at the right end and WAVE lit;
// - the car select: SCORCH turning; WARDEN (dark blue-grey) after the first
//   code; NIGHTSHADE (tan) after the second; the opponent select with
//   SCORCH, then WARDEN.
// After a deliberate change of what these screens show, the case fails and
// keeps every distinct screenshot from the first picture missing on in the
// tests' output folder (keys_<screen>_<hash>.bmp): look at each at full size,
// and put the hash of the one reviewed here.
const std::vector<std::pair<const char*, uint64_t>> KEY_PICTURES = {
    {"options", 0xae776f692fc17b93},           {"difficulty_up", 0xfecd4d9e18441443},
    {"globe_off", 0xf6140f2a6d2d3340},         {"history_button_lit", 0xe0399ae6e3238ff4},
    {"history", 0x42f529a177b8f8d1},           {"credits_lit", 0x605a889bf0b44886},
    {"options_kept", 0x8c9d87247726438f},      {"history_after_movie", 0x42f529a177b8f8d1},
    {"credits", 0x2986bc807b5e1591},           {"history_after_credits", 0x42f529a177b8f8d1},
    {"input_configuration", 0x945960dc227bec5f},
    {"key_dialog", 0xb114413cf24d2fd3},        {"key_dialog_k", 0x55e2b910edc2ed82},
    {"row_15_k", 0xb25ba4d88fe6ce4e},          {"options_after_accept", 0x8c9d87247726438f},
    {"audio_settings", 0xfd290c1b51deb6c0},    {"audio_wave_raised", 0x7e83e04971953425},
    {"car_select", 0x89f68abb6c75d50b},        {"car_13_unlocked", 0x719043bda9424b73},
    {"car_12_unlocked", 0x55839ef3aada21bb},   {"opponent_select", 0x70327696142a7c21},
    {"opponent_car_13", 0x7994315b80c7c5ac}};

// The virtual controller's script counts its reads; the menus read it at most
// every 100 ms, the frame clock's six frames, and a press held for one read
// is one event. The title shows near read 5. Only Space, which skips the
// opening pictures, comes from the keyboard.
//   30 left: the options lit; 45 A: the options; 80, 90 down: the input
//   settings lit; 100 A: the input configuration; 130 B leaves it; 170 up:
//   the history button lit; 180 A: the history screen; 210 down: its second
//   button; 220 B: the options; 250 B: the title; 280 A: the single-player
//   menu; 300 down: a single arena; 310 A: the level select; 340 right: the
//   second arena; 360 left: the first; 380 A: the car select; 410 right:
//   the next car; 430 Y: a random car; 460 A: the opponent select; 490
//   right: the next car; 510, 540, 560, 580 B: back to the title; 620 B:
//   quit, which the game asks about.
const char* const PAD =
    "30:left:1,45:a:1,80:down:1,90:down:1,100:a:1,130:b:1,170:up:1,180:a:1,210:down:1,220:b:1,250:b:1,280:a:1,"
    "300:down:1,310:a:1,340:right:1,360:left:1,380:a:1,410:right:1,430:y:1,460:a:1,490:right:1,510:b:1,540:b:1,"
    "560:b:1,580:b:1,620:b:1";

// Reviewed at full size, in order: the title with its options button lit;
// the options with the input settings lit; the input configuration (with the
// controller its joystick column is enabled, every row NONE, "JOYSTICK" lit
// beside the lit "KEYBOARD", "OK" in the focus frame); the options
// with the history button lit; the history screen with its second button
// lit; the single-player menu with its second button lit; the level select
// on the second arena (SALTMARSH CAUSEWAY); the car select on VIPER, then on
// ROOK, the random car; the opponent select on VIPER; the title again.
const std::vector<std::pair<const char*, uint64_t>> PAD_PICTURES = {
    {"title_options_lit", 0xe1f799605e0a10f4},  {"options_input_lit", 0x16eba95273a28c25},
    {"input_configuration", 0x5959d3ec71ac9647}, {"options_history_lit", 0x65bbf7e86b77e7d4},
    {"history_credits_lit", 0x605a889bf0b44886}, {"single_arena_lit", 0x44ef32dc69217323},
    {"level_select_second", 0x51448545c8065cc3}, {"car_select_next", 0xceb50c07c79e3378},
    {"car_select_random", 0xd6457974f40e575c},   {"opponent_select_next", 0xef536d2dfd0b667c},
    {"title_again", 0x746c028de3e50e82}};

// Keys of two screens at once, as a player may press them: on the title
// left, right and Return in one frame (right alone counts: the menus take the
// first control in their fixed order, right before left before accept); left,
// then Return and Escape at once (Return counts: the single-player menu); its
// tournament button and a click on the car select's right arrow while the
// screen slides in (the click counts for nothing); on the car select left
// and right at once (right: car 2); Escape back to the title and quit.
const char* const AT_ONCE =
    "30:SPACE:30,31:wait/screen/title,200:LEFT:10,200:RIGHT:10,200:RETURN:10,400:shot,450:LEFT:10,600:RETURN:10,"
    "600:ESCAPE:10,850:shot,900:RETURN:10,905:click/518/367:5,910:wait/screen/car_select,200:LEFT:10,200:RIGHT:10,"
    "450:shot,500:ESCAPE:10,750:shot,800:ESCAPE:10,850:wait/screen/title,100:ESCAPE:10";

// Reviewed at full size: the title with its middle button (network) lit; the
// single-player menu; the car select on VIPER (car 2) with its accept button
// lit; the single-player menu again.
const std::vector<std::pair<const char*, uint64_t>> AT_ONCE_PICTURES = {
    {"title_right_alone", 0xfb023406a513af79},
    {"single_player_by_return", 0x44bcea2c3b440620},
    {"car_select_right_alone", 0xbbdf39f5139ee011},
    {"single_player_back", 0x44bcea2c3b440620}};

// The three programs run side by side, each with a settings folder of its own.
TEST(KeyboardAndPad, TheKeyboardAloneAndAGameControllerAloneReachEveryMenuScreenAndTheCodesUnlockTheHiddenCars)
{
    kit::test_env env;
    kit::temp_dir game, key_shots, pad_shots, pad_appdata, key_calls, pad_calls, at_once_shots, at_once_appdata;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::string keys;
    for (const char* part : KEYS)
        keys += (keys.empty() ? "" : ",") + std::string(part);
    std::vector<std::string> key_vars = common_vars(key_shots.path), pad_vars = common_vars(pad_shots.path);
    key_vars.insert(key_vars.end(),
                    {"KX5_KEYS=" + keys, "PELLVANE_CALL_COVERAGE=" + key_calls.path, "PELLVANE_MOVIE_LOG=1"});
    pad_vars.insert(pad_vars.end(), {"KX5_KEYS=30:SPACE:30,31:wait/screen/title", "KX5_SHOT_EVERY=30",
                                     "KX5_VIRTUAL_PAD=1", "KX5_PAD_LOG=1", "KX5_PAD=" + std::string(PAD),
                                     "APPDATA=" + pad_appdata.path, "PELLVANE_CALL_COVERAGE=" + pad_calls.path});
    std::vector<std::string> at_once_vars = common_vars(at_once_shots.path);
    at_once_vars.insert(at_once_vars.end(), {"KX5_KEYS=" + std::string(AT_ONCE), "APPDATA=" + at_once_appdata.path});
    kit::run_result pad, at_once;
    std::thread pad_run([&] { pad = kit::run_program(PELLVANE_BIN, {game.path}, pad_vars, 240); });
    std::thread at_once_run([&] { at_once = kit::run_program(PELLVANE_BIN, {game.path}, at_once_vars, 240); });
    kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, key_vars, 240);
    pad_run.join();
    at_once_run.join();
    // The game functions each program reached ("address\tname" lines), which
    // the test run's call coverage counts too.
    const std::string key_reached = kit::program_calls(key_calls), pad_reached = kit::program_calls(pad_calls);

    for (const kit::run_result* run : {&r, &pad, &at_once}) {
        EXPECT_EQ(run->exit_code, 0) << run->err.substr(run->err.size() > 3000 ? run->err.size() - 3000 : 0);
        EXPECT_EQ(run->err.find("kx5: stop:"), std::string::npos) << run->err;
        EXPECT_EQ(run->err.find("KX5_KEYS: gave up"), std::string::npos) << run->err;
        EXPECT_EQ(run->err.find("cannot be read whole"), std::string::npos) << run->err;
        EXPECT_NE(run->err.find("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?"), std::string::npos) << run->err;
    }

    // The keyboard: PREV VIEW (action 72) has K (0x25) as its first key now;
    // accelerate (38) kept A (0x1e).
    const std::string registry = kit::read_file(env.settings + "/registry.txt");
    EXPECT_EQ(first_key(registry, 72), "2500") << registry;
    EXPECT_EQ(first_key(registry, 38), "1e00") << registry;
    // The first mixer device's saved volumes: speakers 65530, wave 65530 (a
    // page up from 58982, held at the top), CD 39320, bass and treble 0.
    const std::string sets = "\tVolumeSets\t3\t";
    const size_t at = registry.find(sets);
    ASSERT_NE(at, std::string::npos) << registry;
    EXPECT_EQ(registry.substr(at + sets.size(), 40), "faff0000faff0000989900000000000000000000");
    EXPECT_EQ(kit::find_pictures(key_shots.path, KEY_PICTURES, "keys"), "");
    // The history screen, its movie and credits, the key dialog's keyboard
    // capture and the audio dialog were reached by keys alone; the main
    // window's key messages went to its key-down and key-up handlers.
    for (const char* fn : {"0048429c", "00484fbc", "00485040", "004605b0", "004877e4", "004ac900", "004ac8a8"})
        EXPECT_NE(key_reached.find(fn), std::string::npos) << fn;
    // The history movie played to its end and was closed.
    EXPECT_NE(r.err.find("kx5 movie: open D:\\MOVIES\\HIST.AVI: 16x16 IV32, 8 frames"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kx5 movie: play ends at frame 8"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kx5 movie: close m: 8 pictures decoded"), std::string::npos) << r.err;

    // The controller: its last press quits; Space went down once and no other
    // key. The input settings the game keeps as it ends: the keyboard and the
    // joystick in use (device bits 5, joystick kind 1), the joystick bindings
    // the defaults: the d-pad's up, down, left and right (45 to 48) for the
    // menus' moves (actions 0 to 3), the first button for accept (17), the
    // second for back (20), the fourth for a random choice (32).
    EXPECT_NE(pad.err.find("kx5 host: pad read 620: control 0.1 on"), std::string::npos) << pad.err;
    EXPECT_EQ(pad.err.find("kx5 host: key Return"), std::string::npos) << pad.err;
    EXPECT_EQ(pad.err.find("kx5 host: key Escape"), std::string::npos) << pad.err;
    const std::string pad_registry = kit::read_file(pad_appdata.path + "/Pellvane/registry.txt");
    EXPECT_EQ(value_of(pad_registry, "InputDevices"), "05000000") << pad_registry;
    EXPECT_EQ(value_of(pad_registry, "InputJoystick"), "01000000") << pad_registry;
    const std::string joystick = value_of(pad_registry, "InputJoystickKeys");
    ASSERT_EQ(joystick.size(), 256u) << pad_registry;
    const std::pair<int, const char*> bound[] = {{0, "2d"}, {1, "2e"}, {2, "2f"}, {3, "30"},
                                                 {17, "01"}, {20, "02"}, {32, "04"}, {38, "00"}};
    for (const auto& [action, input] : bound)
        EXPECT_EQ(joystick.substr(2 * size_t(action), 2), input) << action;
    EXPECT_EQ(kit::find_pictures(pad_shots.path, PAD_PICTURES, "pad"), "");
    EXPECT_EQ(kit::find_pictures(at_once_shots.path, AT_ONCE_PICTURES, "at_once"), "");
    // The engine opened the controller and read it in the menus.
    for (const char* fn : {"004a2644", "004a28d0", "004a8018"})
        EXPECT_NE(pad_reached.find(fn), std::string::npos) << fn;
}

// The input configuration's joystick column with the virtual controller
// plugged in: from the accept button right and down to the JOYSTICK button,
// Space switches the joystick off and Space on again; down to its first row
// (ACCELERATE), Space opens the key dialog, where the controller's third
// button (held from its 200th read for 150 reads, the dialog open in the
// middle of them) becomes the row's input once its name shows; Return
// keeps it. Up, up, left, left to the accept button, Space: saved; Escape
// to the title; there F10, a system key of the main window; Escape, and the
// title asks before the program quits.
const char* const JOYSTICK_COLUMN =
    "30:SPACE:30,31:wait/screen/title,200:LEFT:10,300:RETURN:10,500:DOWN:10,600:DOWN:10,700:RETURN:10,"
    "1000:RIGHT:10,1100:DOWN:10,1200:SPACE:10,1450:shot,1500:SPACE:10,1750:shot,1800:DOWN:10,1900:SPACE:10,"
    "1901:wait/text/B3,250:shot,300:RETURN:10,550:shot,600:UP:10,700:UP:10,800:LEFT:10,900:LEFT:10,1000:SPACE:10,"
    "1250:ESCAPE:10,1300:wait/screen/title,100:F10:10,150:ESCAPE:10";

// Reviewed at full size, in order: the configuration with the JOYSTICK
// button unlit in its orange focus frame (switched off; KEYBOARD lit, every
// joystick row NONE); JOYSTICK lit again, in the frame; the key dialog over
// it ("KEY", the joystick's five help lines, the action's name and its
// NONE, one status line) with the candidate "B3" (two boxes) in its key
// field; the configuration with the first joystick row's label two boxes in
// the focus frame.
const std::vector<std::pair<const char*, uint64_t>> JOYSTICK_PICTURES = {
    {"joystick_off", 0xd91cbb84454f4a71},           {"joystick_on", 0xa54ea7213ed727ef},
    {"joystick_key_dialog_b3", 0x5935e6ba08293563}, {"joystick_row_0_b3", 0x704bb8f5e77a8866}};

TEST(KeyboardAndPad, TheJoystickColumnIsSwitchedOffAndOnAndItsFirstRowTakesTheControllersButton)
{
    kit::test_env env;
    kit::temp_dir game, shots, calls;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::vector<std::string> vars = common_vars(shots.path);
    vars.insert(vars.end(), {"KX5_KEYS=" + std::string(JOYSTICK_COLUMN), "KX5_VIRTUAL_PAD=1", "KX5_PAD_LOG=1",
                             "KX5_PAD=200:x:150", "PELLVANE_CALL_COVERAGE=" + calls.path});
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 240);
    kit::expect_quit_by_the_title(r);
    EXPECT_EQ(r.err.find("KX5_KEYS: gave up"), std::string::npos) << r.err;
    // The saved settings: keyboard and joystick on (device bits 5, the
    // joystick's kind 1); ACCELERATE (action 38) on the third button (3),
    // the menus' defaults kept (the d-pad 45 to 48 for actions 0 to 3, the
    // first button for accept, 17).
    const std::string registry = kit::read_file(env.settings + "/registry.txt");
    EXPECT_EQ(value_of(registry, "InputDevices"), "05000000") << registry;
    EXPECT_EQ(value_of(registry, "InputJoystick"), "01000000") << registry;
    const std::string joystick = value_of(registry, "InputJoystickKeys");
    ASSERT_EQ(joystick.size(), 256u) << registry;
    const std::pair<int, const char*> bound[] = {{38, "03"}, {0, "2d"}, {3, "30"}, {17, "01"}, {37, "00"}};
    for (const auto& [action, input] : bound)
        EXPECT_EQ(joystick.substr(2 * size_t(action), 2), input) << action;
    EXPECT_EQ(kit::find_pictures(shots.path, JOYSTICK_PICTURES, "joystick"), "");
    // The column's toggle, its row's click, the dialog's controller capture
    // and the engine's last controller input; the main window's system-key
    // handler.
    const std::string reached = kit::program_calls(calls);
    for (const char* fn : {"00461b48", "00461dc0", "00460b04", "004a2828", "004ac950"})
        EXPECT_NE(reached.find(fn), std::string::npos) << fn;
}

// The input configuration's cancels, by keys: up from the accept button to
// the last keyboard row (action 72, no key), Space opens the key dialog, K,
// then Escape, the dialog's Cancel; down to the keyboard defaults, right to
// accept, Space: saved. The configuration again: up twice to row 14 (action
// 71, no key), which takes J with Return; down twice, right past accept to
// the screen's cancel, Space: the screen is left without its accept. Escape
// to the title, which asks before the program quits.
const char* const CANCELS =
    "30:SPACE:30,31:wait/screen/title,200:LEFT:10,300:RETURN:10,500:DOWN:10,600:DOWN:10,700:RETURN:10,1000:UP:10,"
    "1100:SPACE:10,1400:K:10,1550:ESCAPE:10,1800:DOWN:10,1900:RIGHT:10,2000:SPACE:10,2250:ESCAPE:10,"
    "2300:wait/screen/title,200:LEFT:10,300:RETURN:10,500:DOWN:10,600:DOWN:10,700:RETURN:10,1000:UP:10,"
    "1100:UP:10,1200:SPACE:10,1500:J:10,1650:RETURN:10,1900:DOWN:10,2000:DOWN:10,2100:RIGHT:10,2200:RIGHT:10,"
    "2300:SPACE:10,2550:ESCAPE:10,2600:wait/screen/title,150:ESCAPE:10";

TEST(KeyboardAndPad, TheKeyDialogsCancelAndTheConfigurationsCancelKeepTheKeysAsTheyWere)
{
    kit::test_env env;
    kit::temp_dir game, shots, calls;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::vector<std::string> vars = common_vars(shots.path);
    vars.insert(vars.end(), {"KX5_KEYS=" + std::string(CANCELS), "PELLVANE_CALL_COVERAGE=" + calls.path});
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 240);
    kit::expect_quit_by_the_title(r);
    EXPECT_EQ(r.err.find("KX5_KEYS: gave up"), std::string::npos) << r.err;
    // The key the dialog's Cancel left (K, 0x25) was never bound: action 72
    // has no key. The key the dialog took (J, 0x24) went into the engine's
    // table at once, and the screen's cancel keeps it there, so the settings
    // the program leaves bind it to action 71. Accelerate (38) kept A (0x1e).
    const std::string registry = kit::read_file(env.settings + "/registry.txt");
    EXPECT_EQ(first_key(registry, 72), "0000") << registry;
    EXPECT_EQ(first_key(registry, 71), "2400") << registry;
    EXPECT_EQ(first_key(registry, 38), "1e00") << registry;
    // The dialog's Cancel and the screen's cancel were clicked.
    const std::string reached = kit::program_calls(calls);
    for (const char* fn : {"00461f84", "004618f8"})
        EXPECT_NE(reached.find(fn), std::string::npos) << fn;
}

// The joystick key dialog's F2, the row's edit binding: as the joystick
// column's route above (the column switched off and on, the first row's key
// dialog), the controller's third button, held for 40 reads only, shows as
// the candidate; once it is let go, F2 puts the row's binding from before
// the dialog (no input) back as the candidate, and Return keeps it (held
// longer, the button would come back as the candidate at the next read);
// the accept button saves.
const char* const JOYSTICK_DEFAULT =
    "30:SPACE:30,31:wait/screen/title,200:LEFT:10,300:RETURN:10,500:DOWN:10,600:DOWN:10,700:RETURN:10,"
    "1000:RIGHT:10,1100:DOWN:10,1200:SPACE:10,1500:SPACE:10,1800:DOWN:10,1900:SPACE:10,1901:wait/text/B3,"
    "1500:F2:10,1650:RETURN:10,1800:UP:10,1900:UP:10,2000:LEFT:10,2100:LEFT:10,2200:SPACE:10,2450:ESCAPE:10,"
    "2500:wait/screen/title,150:ESCAPE:10";

TEST(KeyboardAndPad, TheJoystickKeyDialogsF2PutsBackTheRowsDefault)
{
    kit::test_env env;
    kit::temp_dir game, shots, calls;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::vector<std::string> vars = common_vars(shots.path);
    vars.insert(vars.end(), {"KX5_KEYS=" + std::string(JOYSTICK_DEFAULT), "KX5_VIRTUAL_PAD=1", "KX5_PAD=200:x:40",
                             "PELLVANE_CALL_COVERAGE=" + calls.path});
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 240);
    kit::expect_quit_by_the_title(r);
    EXPECT_EQ(r.err.find("KX5_KEYS: gave up"), std::string::npos) << r.err;
    // ACCELERATE (action 38) has no joystick input again (the third button,
    // 03, was the candidate before F2); the menus' defaults are kept.
    const std::string registry = kit::read_file(env.settings + "/registry.txt");
    const std::string joystick = value_of(registry, "InputJoystickKeys");
    ASSERT_EQ(joystick.size(), 256u) << registry;
    const std::pair<int, const char*> bound[] = {{38, "00"}, {0, "2d"}, {17, "01"}};
    for (const auto& [action, input] : bound)
        EXPECT_EQ(joystick.substr(2 * size_t(action), 2), input) << action;
    // The edit binding's read.
    EXPECT_NE(kit::program_calls(calls).find("004a27c8"), std::string::npos);
}

// A controller pulled out in the middle of a round, as a player may: the
// program goes on, the emulated DirectInput says once that the pad reads
// centred from then on, and the round plays on with the keyboard. The route
// is the single arena's (level 1, car 1, the first two opponents) with the
// virtual pad plugged in from the start; the pad script pulls it out at its
// 420th read, some way into the round; then the player's car, standing until
// then, accelerates on A, and the pause menu's leave page and the title's
// question end the program.
TEST(KeyboardAndPad, AControllerUnpluggedMidRoundLeavesTheKeyboardPlaying)
{
    kit::test_env env;
    kit::temp_dir game, shots, out;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    const std::string trace = out.file("cars.txt");
    const char* keys = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30,770:RETURN:30,1000:RETURN:30,"
                       "1300:RETURN:30,1450:RETURN:30,1600:DOWN:30,1700:DOWN:30,1800:RETURN:30,"
                       "1850:wait/screen/round:5000,1500:A:300,2000:ESCAPE:10,2060:UP:10,2120:RETURN:10,"
                       "2180:DOWN:10,2240:RETURN:10,2700:ESCAPE:20";
    std::vector<std::string> vars = common_vars(shots.path);
    vars.insert(vars.end(), {"KX5_KEYS=" + std::string(keys), "KX5_VIRTUAL_PAD=1", "KX5_PAD_LOG=1",
                             "KX5_PAD=420:unplug", "KX5_CAR_TRACE=" + trace});
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 240);
    kit::expect_quit_by_the_title(r);
    EXPECT_EQ(r.err.find("KX5_KEYS: gave up"), std::string::npos) << r.err;
    const size_t round = r.err.find("kx5 host: wait for screen round met");
    const size_t unplugged = r.err.find("kx5 host: pad read 420: unplugged");
    const std::string centred = "DirectInput: joystick 0 unplugged: reads centred";
    const size_t accelerate = r.err.find("kx5 host: key A down", round);
    ASSERT_NE(round, std::string::npos) << r.err;
    ASSERT_NE(unplugged, std::string::npos) << r.err;
    EXPECT_GT(unplugged, round);
    EXPECT_LT(unplugged, accelerate);
    EXPECT_NE(r.err.find(centred, unplugged), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(centred), r.err.rfind(centred)) << r.err;
    // The player's car stood until the keyboard's A and drove on it.
    const std::vector<std::vector<kit::car_state>> frames = kit::car_trace(trace);
    ASSERT_GT(frames.size(), 100u);
    const kit::car_state& start = frames.front()[0];
    int farthest = 0;
    for (const std::vector<kit::car_state>& cars : frames)
        farthest = std::max(farthest, std::abs(cars[0].x - start.x) + std::abs(cars[0].y - start.y));
    EXPECT_GT(farthest, 500);
}

} // namespace
} // namespace keyboard_and_pad_test
