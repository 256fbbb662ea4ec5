// The save and load screens as a player walks them, in the program run
// unmodified from process start on the synthetic game's folder (headless, a
// private home, scripted keys and a click on the frame clock). The save
// screen shows between the events of a tournament: the shortest way there is
// a saved game of the second arena loaded from the single-player menu and its
// round won.
#include "kit/env.h"
#include "kit/play.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace saves_test {
namespace {

const std::string KEY = "HKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1";

// A slot's record as the registry file holds it (hex text, 320 digits), or ""
// when the slot was never written.
std::string saved_record(const std::string& registry, int slot)
{
    const std::string value = KEY + "\tSAVE" + std::to_string(slot) + "\t3\t";
    const size_t at = registry.find(value);
    return at == std::string::npos ? "" : registry.substr(at + value.size(), 320);
}

// Title, single player, its third button: the load screen, where the focus
// goes down from the bottom button to slot 1, which loads; the globe, the
// line-up and the second arena's round (DISH). There the player's car fires
// its guns all along and strikes with its weapon while it circles; four of
// the five computer cars are destroyed by then. The last one keeps to the
// west, so the car turns right toward it and, as it closes in, a little
// left: the guns destroy it near frame 1660 after the round starts, which
// wins the event (the turns are over by 1631: no key of the round is down
// after it).
std::string round_keys()
{
    std::string keys = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:DOWN:30,700:RETURN:30,900:DOWN:30,1100:RETURN:30,"
                       "1500:RETURN:30,1700:RETURN:30,1900:RETURN:30,1950:wait/screen/round:20000,"
                       "0:F:until/screen/other,0:A:until/screen/other,0:RIGHT:1500";
    for (int f = 100; f < 1500; f += 40)
        keys += "," + std::to_string(f) + ":G:10";
    keys += ",1500:RIGHT:42,1554:RIGHT:11,1607:LEFT:6,1625:LEFT:6";
    return keys;
}

// The save screen that follows the won event, from the moment it shows:
// - the focus on the right button; down to slot 1 ("ACE"), Space: the game asks before it saves over a game
//   (the answer is yes); the name field opens; a, & (Shift and 7), b, x,
//   Backspace, c and Return: "a&bc" is saved, its ampersand doubled;
// - down to slot 2, Space, z e d, Return: saved;
// - down to slot 3, Space, h a, then Escape in the half-typed name: nothing is
//   saved and the slot stays empty;
// - down to slot 4 ("d4") and 5 ("e5") by keys; slot 6 ("f6") by a click on
//   it where it is drawn;
// - down from slot 6 to the left button, Space: the title.
// Then the single-player menu's load screen: left to its left button, Space:
// the title; the load screen again, down twice to slot 2, Return:
// the saved game of slot 2 leads into the third arena's line-up and round,
// whose pause menu's leave page leads to the title, where the game quits.
const char* const SAVE_AND_LOAD_KEYS =
    ",100:wait/screen/other:20000,150:shot,200:DOWN:10,300:shot,400:SPACE:10,600:shot,700:A:5,750:SHIFT:40,760:7:5,"
    "850:B:5,900:X:5,950:Backspace:5,1000:C:5,1100:shot,1200:RETURN:10,1300:shot,1400:DOWN:10,1500:SPACE:10,1600:Z:5,"
    "1650:E:5,1700:D:5,1800:RETURN:10,1900:DOWN:10,2000:SPACE:10,2100:H:5,2150:A:5,2200:shot,2300:ESCAPE:3,2400:shot,"
    "2500:DOWN:10,2600:SPACE:10,2700:D:5,2750:4:5,2800:RETURN:10,2900:DOWN:10,3000:SPACE:10,3100:E:5,3150:5:5,"
    "3200:RETURN:10,3300:click/320/393:5,3500:F:5,3550:6:5,3600:RETURN:10,3700:shot,3800:DOWN:10,3850:shot,"
    "3900:SPACE:10,4000:wait/screen/title:3000,200:RETURN:30,350:DOWN:30,450:DOWN:30,550:RETURN:30,900:shot,"
    "950:LEFT:10,1000:shot,1050:SPACE:10,1100:wait/screen/title:3000,200:RETURN:30,350:DOWN:30,450:DOWN:30,"
    "550:RETURN:30,900:shot,1000:DOWN:30,1100:DOWN:30,1200:shot,1300:RETURN:30,1700:RETURN:30,1900:RETURN:30,"
    "2100:RETURN:30,"
    "2200:wait/screen/round:5000,300:ESCAPE:10,360:UP:10,420:RETURN:10,480:DOWN:10,540:RETURN:10,"
    "600:wait/screen/title:5000,100:ESCAPE:20";

// Reviewed at full size, in order (texts in the synthetic VGA8X8.FNT's glyph
// boxes, a box per letter):
// - the save screen as it shows, blue, darker in each lower quarter: the
//   black panel's "Choose a slot to save the game in." and "Escape goes on
//   without saving.", the slots drawn as blue faces in white frames, slot 1
//   "ACE" (three boxes), the five others "EMPTY", the buttons' pictures
//   "TITLE" at the left and "GO ON" at the right, the focus's orange frame
//   inside the right one (the one that goes on);
// - the same with slot 1 in the frame;
// - slot 1's name field open in its place, black and empty; the panel says
//   "Type a name for the saved game," and "then press Return (Escape keeps
//   the slot).";
// - the field with four boxes (a & b c);
// - the field gone, slot 1 "a&bc" (four boxes: the doubled ampersand shows
//   as one) in the focus's frame; the panel "The game is saved." and
//   "Choose another slot or go on.";
// - slot 3's field with two boxes (h a) under slot 1's four and slot 2's
//   three (zed);
// - slot 3 "EMPTY" again in the focus's frame;
// - the six slots: a&bc, zed, EMPTY, d4, e5, f6, the frame round slot 6;
// - the frame round the left button;
// - the load screen, dark red: "Choose a saved game to load." and "Escape
//   goes back.", the slots as saved (slot 3's "EMPTY" shadowed: it cannot be
//   loaded), "TITLE" and "BACK", the frame round the right button;
//   then round the left button; the load screen again as first; the frame
//   round slot 2.
const std::vector<std::pair<const char*, uint64_t>> PICTURES = {
    {"save_screen_first", 0x95aee1f59ff28445}, {"save_screen", 0xdc8a1c2aea737d15},
    {"name_field", 0x6845f9907bcf3447},        {"name_typed", 0x2b412c3d7d54034b},
    {"slot_1_saved", 0x9b6ca22f9c728d6c},      {"half_typed", 0x16e937e3569f4911},
    {"slot_3_kept", 0xa12b1a059a78cd10},       {"six_slots", 0x86094ee8e84d310b},
    {"left_button", 0xcbf0d9529536b8cb},       {"load_screen", 0x2415a80c34248898},
    {"load_left_button", 0x84ac019cd66b9d98},  {"load_screen_again", 0x2415a80c34248898},
    {"load_slot_2", 0x86e35a7e522587c4}};

TEST(Saves, AWonEventIsSavedInEverySlotByKeysAndAClickAndASavedGameLoads)
{
    kit::test_env env;
    kit::temp_dir game, shots, calls;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    env.root.write("appdata/Pellvane/registry.txt", kit::registry_with_a_save(1, 2, 3));
    const std::vector<std::string> vars = {"KX5_KEYS=" + round_keys() + SAVE_AND_LOAD_KEYS,
                                           "PELLVANE_CALL_COVERAGE=" + calls.path,
                                           "KX5_FRAME_CLOCK=1", "KX5_SCALE=1", "KX5_VSYNC=0", "KX5_VBLANK=0",
                                           "KX5_MSGBOX=6", "KX5_SHOT_DIR=" + shots.path, "KX5_TRACE_FILES=1",
                                           "KX5_KEYS_LOG=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    const std::string level3_arena = "\\TERRAIN\\PARIS.RMP -> ";
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 300);
    kit::expect_quit_by_the_title(r);
    EXPECT_EQ(r.err.find("KX5_KEYS: gave up"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot be read whole"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("A saved game needs a name."), std::string::npos) << r.err;

    // The files in the order the screens open them: the load screen, the
    // second arena's round, the save screen, the load screen again and the
    // third arena's round; the question before slot 1 was saved over, once.
    size_t at = 0;
    for (const char* file : {"\\SHELLDB1\\LOAD.PCX -> ", "\\TERRAIN\\DISH.RMP -> ", "\\SHELLDB1\\SAVE.PCX -> ",
                             "\\SHELLDB1\\LOAD.PCX -> ", "\\SHELLDB1\\LINEUP3.TIM -> ", "\\LEVELS\\L3.DPC -> ",
                             level3_arena.c_str()}) {
        at = r.err.find(file, at);
        ASSERT_NE(at, std::string::npos) << file << "\n" << r.err.substr(r.err.size() > 5000 ? r.err.size() - 5000 : 0);
        at++;
    }
    const size_t asked = r.err.find("kx5: MessageBox [SLOT 1] Save over this game?");
    EXPECT_NE(asked, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("] Save over this game?"), r.err.rfind("] Save over this game?")) << r.err;

    // Each slot's record: the name as typed (slot 1's ampersand doubled),
    // zero after it to byte 128; the first player's car 1, the event the
    // tournament goes on with (3) and the tries byte, each as 32 bits; then
    // the player's car bytes, the same in every slot. Slot 3, left with
    // Escape, was never written.
    const std::string registry = kit::read_file(env.settings + "/registry.txt");
    const std::pair<int, const char*> names[] = {
        {1, "6126266263"}, {2, "7a6564"}, {4, "6434"}, {5, "6535"}, {6, "6636"}};
    const std::string cars = saved_record(registry, 1).substr(280);
    for (const auto& [slot, name] : names) {
        const std::string hex = saved_record(registry, slot);
        ASSERT_EQ(hex.size(), 320u) << slot << "\n" << registry;
        EXPECT_EQ(hex.substr(0, 256), name + std::string(256 - strlen(name), '0')) << slot;
        EXPECT_EQ(hex.substr(256, 16), "0100000003000000") << slot;
        EXPECT_TRUE(hex.substr(272, 8) >= "01000000" && hex.substr(272, 8) <= "03000000") << hex.substr(272, 8);
        EXPECT_EQ(hex.substr(280), cars) << slot;
    }
    EXPECT_EQ(saved_record(registry, 3), "") << registry;

    EXPECT_EQ(kit::find_pictures(shots.path, PICTURES, "saves"), "");
    // The save screen's run and each of its six slots' handlers, the load
    // screen's run, its left button's handler and its record's read were
    // reached.
    const std::string reached = kit::program_calls(calls);
    for (const char* fn : {"0046d8e4", "0046da2c", "0046dd2c", "0046e034", "0046e33c", "0046e644", "0046e94c",
                           "0046f484", "0046f644", "0046ecb0"})
        EXPECT_NE(reached.find(fn), std::string::npos) << fn;
}

// Six saved games, one per slot, named "s1".."s6", each of car 1 with 3 tries;
// slot k's game goes on with event k + 1, so the level each load opens tells
// which slot's record was read.
std::string registry_with_six_saves()
{
    static const char* const hex = "0123456789abcdef";
    std::string text = "K\tHKLM\nK\tHKLM\\Software\nK\tHKLM\\Software\\Quistmoor\n"
                       "K\tHKLM\\Software\\Quistmoor\\Vorrhal 2\nK\t" + KEY + "\n";
    for (int slot = 1; slot <= 6; slot++) {
        std::string record(160, '\0');
        record[0] = 's';
        record[1] = char('0' + slot);
        record[128] = 1;
        record[132] = char(slot + 1);
        record[136] = 3;
        std::string bytes;
        for (unsigned char c : record)
            bytes += {hex[c >> 4], hex[c & 15]};
        text += "V\t" + KEY + "\tSAVE" + std::to_string(slot) + "\t3\t" + bytes + "\n";
    }
    return text;
}

// For each of the slots 3 to 6 in turn: the title, single player, its third
// button (the load screen, the focus on its right button), down to the slot,
// Return: the saved game loads; the globe and the line-up lead into its
// round, whose pause menu's leave page leads back to the title. At the end
// the title quits.
std::string last_slots_keys()
{
    std::string keys = "30:SPACE:30";
    for (int slot = 3; slot <= 6; slot++) {
        keys += ",31:wait/screen/title:3000,200:RETURN:30,350:DOWN:30,450:DOWN:30,550:RETURN:30";
        int at = 900;
        for (int i = 0; i < slot; i++, at += 100)
            keys += "," + std::to_string(at) + ":DOWN:30";
        keys += "," + std::to_string(at + 100) + ":RETURN:30," + std::to_string(at + 500) + ":RETURN:30," +
                std::to_string(at + 700) + ":RETURN:30," + std::to_string(at + 900) + ":RETURN:30," +
                std::to_string(at + 1000) + ":wait/screen/round:5000,300:ESCAPE:10,360:UP:10,420:RETURN:10," +
                "480:DOWN:10,540:RETURN:10";
    }
    return keys + ",600:wait/screen/title:5000,100:ESCAPE:20";
}

TEST(Saves, EachOfTheLastFourSlotsLoadsItsOwnSavedGame)
{
    kit::test_env env;
    kit::temp_dir game, calls;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    env.root.write("appdata/Pellvane/registry.txt", registry_with_six_saves());
    const std::vector<std::string> vars = {"KX5_KEYS=" + last_slots_keys(), "PELLVANE_CALL_COVERAGE=" + calls.path,
                                           "KX5_FRAME_CLOCK=1", "KX5_SCALE=1", "KX5_VSYNC=0", "KX5_VBLANK=0",
                                           "KX5_MSGBOX=6", "KX5_TRACE_FILES=1", "KX5_KEYS_LOG=1",
                                           "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 300);
    kit::expect_quit_by_the_title(r);
    EXPECT_EQ(r.err.find("KX5_KEYS: gave up"), std::string::npos) << r.err;

    // The levels of events 4, 5, 6 and 7, in that order, each after the load screen.
    size_t at = 0;
    for (const char* level : {"\\LEVELS\\L4.DPC -> ", "\\LEVELS\\L5.DPC -> ", "\\LEVELS\\L6.DPC -> ",
                              "\\LEVELS\\L7.DPC -> "}) {
        at = r.err.find("\\SHELLDB1\\LOAD.PCX -> ", at);
        ASSERT_NE(at, std::string::npos) << level << "\n" << r.err.substr(r.err.size() > 5000 ? r.err.size() - 5000 : 0);
        at = r.err.find(level, at);
        ASSERT_NE(at, std::string::npos) << level << "\n" << r.err.substr(r.err.size() > 5000 ? r.err.size() - 5000 : 0);
    }
    EXPECT_EQ(r.err.find("\\LEVELS\\L2.DPC -> "), std::string::npos);
    EXPECT_EQ(r.err.find("\\LEVELS\\L3.DPC -> "), std::string::npos);
    // The slot handlers of slots 3 to 6 were reached.
    const std::string reached = kit::program_calls(calls);
    for (const char* fn : {"0046f570", "0046f59c", "0046f5c8", "0046f5f4"})
        EXPECT_NE(reached.find(fn), std::string::npos) << fn;
}

} // namespace
} // namespace saves_test
