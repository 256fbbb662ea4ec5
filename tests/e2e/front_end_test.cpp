// The program, unmodified, from process start on the synthetic game's folder,
// as a player runs it: headless SDL, a private home, scripted keys. It plays
// the opening movie (or a key skips it), shows the title, goes through the
// single-player menu, the level select and the car select with its turning
// car, back to the title, into the options and back, and quits with exit
// code 0 after the game's own question; the title's CD track plays through
// the mixer. Screenshots at each screen were reviewed once and are pinned by
// their hash; one that no longer matches is written to the tests' output
// folder.
#include "e2e/hud_count.h"
#include "kit/env.h"
#include "kit/play.h"
#include "kit/picture.h"
#include "kit/process.h"
#include "mkgame/game.h"
#include "mkgame/game_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace front_end_test {
namespace {

// The turntable car turns every frame, so the pictures that show it leave
// its square out (the car's name below it stays in).
constexpr kit::rect TURNTABLE = {200, 140, 440, 395};

// The game takes a key when it sees it go down; held for half a second, a
// press is not lost when a slow frame sees it go down and up at once. A
// wait keeps its own time-out.
std::string held(const std::string& script)
{
    std::string out;
    size_t at = 0;
    while (at < script.size()) {
        size_t end = script.find(',', at);
        if (end == std::string::npos)
            end = script.size();
        const std::string entry = script.substr(at, end - at);
        const bool wait = entry.find(":wait/") != std::string::npos;
        out += (out.empty() ? "" : ",") + entry + (wait ? "" : ":30");
        at = end + 1;
    }
    return out;
}

struct FrontEnd : testing::Test {
    kit::test_env env;
    kit::temp_dir game, shots;

    void SetUp() override { ASSERT_TRUE(kit::synthetic_game(game.path)); }

    // Runs the program with the key script on the frame clock, so that the
    // script's frames are the game's however fast the machine runs; every
    // 30th script frame is screenshotted into `shots`.
    kit::run_result play(const std::string& keys, const std::vector<std::string>& more = {}, int seconds = 240)
    {
        std::vector<std::string> vars = {"KX5_KEYS=" + held(keys),
                                         "KX5_FRAME_CLOCK=1",
                                         "KX5_SCALE=1",
                                         "KX5_VSYNC=0",
                                         "KX5_MSGBOX=6",
                                         "KX5_SHOT_EVERY=30",
                                         "KX5_SHOT_DIR=" + shots.path,
                                         "SDL_VIDEODRIVER=dummy",
                                         "SDL_AUDIODRIVER=dummy"};
        vars.insert(vars.end(), more.begin(), more.end());
        return kit::run_program(PELLVANE_BIN, {game.path}, vars, seconds);
    }

    // Each screen's reviewed picture shows up, in this order, among the
    // screenshots.
    void expect_pictures(const std::vector<std::pair<const char*, uint64_t>>& screens, const kit::rect* mask_of = nullptr,
                         const char* masked_screen = "")
    {
        const std::string missing = kit::find_pictures(shots.path, screens, "front_end", mask_of, masked_screen);
        EXPECT_EQ(missing, "");
    }

    // The run's pictures in order, the turntable left out: each picture that
    // two screenshots in a row show, once. A picture caught in the middle of
    // an animation depends on where the screenshot's frame falls.
    std::vector<uint64_t> picture_log() const
    {
        std::vector<uint64_t> log, hashes;
        for (const std::string& n : kit::shot_files(shots.path))
            hashes.push_back(kit::shot_hash(n, &TURNTABLE).hash);
        for (size_t i = 0; i + 1 < hashes.size(); i++)
            if (hashes[i] == hashes[i + 1] && (log.empty() || log.back() != hashes[i]))
                log.push_back(hashes[i]);
        return log;
    }
};

// Space skips the intro pictures (and with them the movie); then the route
// through the front end and back, and the quit that the game asks about.
// The title stays 900 frames from the moment it shows, however long the start
// took, so that a second of its music is mixed: without vertical sync a fast
// machine runs the title at hundreds of frames a second.
const char* ROUTE = "30:SPACE,31:wait/screen/title,900:RETURN,1050:DOWN,1120:RETURN,1270:RETURN,1500:ESCAPE,1650:ESCAPE,"
                    "1800:ESCAPE,1950:LEFT,2100:RETURN,2250:ESCAPE,2400:ESCAPE";

// The loudest sample of the title's track over a second, as the CD log gives it.
int title_music_peak(const std::string& log)
{
    int peak = 0;
    for (size_t at = log.find("kx5 cd: mixed "); at != std::string::npos; at = log.find("kx5 cd: mixed ", at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        int p = 0;
        if (line.find(", track 11 at ") != std::string::npos &&
            sscanf(line.c_str() + line.find(", peak "), ", peak %d", &p) == 1)
            peak = std::max(peak, p);
    }
    return peak;
}

TEST_F(FrontEnd, PlaysFromTheTitleThroughTheMenusAndQuits)
{
    const kit::run_result r = play(ROUTE, {"KX5_CD_LOG=1", "PELLVANE_SND_LOG=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    EXPECT_EQ(r.err.find("kx5: stop:"), std::string::npos);
    EXPECT_NE(r.err.find("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?"), std::string::npos) << r.err;
    // The title's track 11 plays through the mixer, at the game's music volume.
    EXPECT_NE(r.err.find("kx5 cd: MCI_PLAY from to: LBA 750 (track 11)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kx5 cd: volume cccccccc"), std::string::npos) << r.err;
    EXPECT_GT(title_music_peak(r.err), 1000) << r.err;
    EXPECT_NE(r.err.find("pellvane snd: "), std::string::npos) << r.err;

    expect_pictures({{"title", 0x746c028de3e50e82},
                     {"single_player", 0x44bcea2c3b440620},
                     {"level_select", 0xb18c69cb9cdf44d7},
                     {"car_select", 0xe3a82289eb7c850b},
                     {"options", 0xae776f692fc17b93},
                     {"title_again", 0x746c028de3e50e82}},
                    &TURNTABLE, "car_select");
}

TEST_F(FrontEnd, PlaysTheOpeningMovieWhenNoKeyIsPressed)
{
    // Escape on the title, once the movie is over, asks to quit.
    const kit::run_result r = play("1200:ESCAPE", {"PELLVANE_MOVIE_LOG=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    EXPECT_NE(r.err.find("play ends at frame 40 after"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("40 pictures decoded"), std::string::npos) << r.err;
}

TEST_F(FrontEnd, AKeySkipsTheOpeningMovie)
{
    // The three pictures take two seconds each: frame 450 falls in the movie.
    const kit::run_result r = play("450:SPACE,1200:ESCAPE", {"PELLVANE_MOVIE_LOG=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    EXPECT_NE(r.err.find("kx5 movie: play frames 0..40"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("play ends at frame 40"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kx5 movie: close m:"), std::string::npos) << r.err;
}

// A front-end file that is missing is named once, however often the game
// reads it, and the game goes on without it.
TEST_F(FrontEnd, AMissingFileIsNamedOnceAndThePlayGoesOn)
{
    std::filesystem::remove(game.path + "/SHELLDB1/TITLE.TIM");
    std::filesystem::remove(game.path + "/SHELLDB1/SINGLE.DPC");
    const kit::run_result r = play("30:SPACE,400:RETURN,550:ESCAPE,700:ESCAPE");
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    for (const std::string name : {"SHELLDB1\\TITLE.TIM", "SHELLDB1\\SINGLE.DPC"}) {
        const std::string line = "pellvane: " + name + " cannot be read whole (it is missing); the game goes on without it\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(line), r.err.rfind(line)) << r.err;
    }
    EXPECT_NE(r.err.find("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?"), std::string::npos) << r.err;
}

// The pictures of a run come the same way a second time.
TEST_F(FrontEnd, TheSameRunTwiceShowsTheSamePictures)
{
    const char* keys = "30:SPACE,200:RETURN,350:DOWN,420:RETURN,570:RETURN,800:ESCAPE,950:ESCAPE,1100:ESCAPE,"
                       "1250:ESCAPE";
    std::vector<uint64_t> logs[2];
    for (std::vector<uint64_t>& log : logs) {
        std::filesystem::remove_all(shots.path);
        std::filesystem::create_directories(shots.path);
        const kit::run_result r = play(keys);
        ASSERT_EQ(r.exit_code, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
        log = picture_log();
    }
    EXPECT_GE(logs[0].size(), 5u);
    EXPECT_EQ(logs[0], logs[1]);
}

// The reviewed pictures of the round from the title. On the frame clock each
// screenshot shows the same picture in every run, so these are pinned by their
// hash, in the order they come. Reviewed, at full size:
// - car select (frame 800): "CHOOSE CAR" with the turning orange car between
//   the yellow arrows, its name SCORCH below it (yellow on the screen's
//   stripes, no black box), the two menu bars;
// - the first round (2200): the player's orange car from behind under
//   VIPER's colour shots (shards over its roof, its health bar shortened), a
//   computer car far off on the left, the ramp's yellow edge on the left;
//   the HUD whole: own health, energy and the target's bar named VIPER top
//   left, the radar with two marks top right, "MODE 0" and "2 RIVALS LEFT"
//   (the HUD's lettering on the round behind it, no box around a letter),
//   the special's yellow bar with 20, speed 0, slot 0's red diamond with 2;
// - the result page (2950): black, "YOU WON", "WINS LOSSES" and "1 0" in
//   yellow, every letter whole (each glyph's box reaches a column into the
//   next letter, and is the colour key there);
// - the next round (3250), after the first G: the weapon arc's pink zigzag
//   from the player's car's nose, the timed event's blue target and the
//   landmarks' green pillars far ahead, the raised section's yellow side on
//   the right, two radar marks, BULWARK, "2 RIVALS LEFT", slot 0's count 1;
// - the same round (4450): the green computer car alongside the player's
//   car on its right, the raised section's yellow side beyond it, one radar
//   mark, "1 RIVAL LEFT", slot 0's icon gone (count 0);
// - the pause menu (5050): the round frozen behind it, its title in red, the
//   first item in yellow and the others in white, each with its shadow (the
//   text output's letters are the synthetic VGA8X8.FNT's solid glyph boxes).
// After a deliberate change of what these screens show, the case fails and
// keeps every distinct screenshot from the first picture missing on in the
// tests' output folder (front_end_<screen>_<hash>.bmp): look at each at full
// size, and put the hash of the one reviewed here.
const std::vector<std::pair<const char*, uint64_t>> ROUND_PICTURES = {
    {"car_select", 0xf8ded944a2d82045}, {"first_round", 0xc091fe8f5e1aa43b}, {"result_page", 0x153cbea9ca04189f},
    {"weapon_fired", 0x601b710953893cba}, {"alongside", 0x155e305097ba44e0}, {"pause_menu", 0xfb74e57bda12af7b}};

using e2e_hud::shows_count_digit;

// The HUD's weapon pictures in the round that follows the result page: the
// selected slot's large icon (slot 0: a red diamond in a white frame) with its
// count, and the special weapon's yellow bar. The first G (frame 3200) fires
// slot 0's weapon, so its count goes from 2 to 1; the second (3500) fires its
// last, and with a count of 0 the icon is no longer drawn.
void expect_weapon_pictures(const std::string& shots)
{
    const struct {
        const char* file;
        bool icon;
        char count;
    } moments[] = {{"/03200.bmp", true, '2'}, {"/03250.bmp", true, '1'}, {"/03550.bmp", false, 0}};
    for (const auto& m : moments) {
        const kit::bmp b = kit::read_bmp(shots + m.file);
        ASSERT_EQ(b.width, 640) << m.file;
        EXPECT_EQ((b.rgb(591, 454) & 0xf8fcf8) == 0xe84028, m.icon) << m.file;
        EXPECT_EQ((b.rgb(576, 439) & 0xf8fcf8) == 0xf8f8f8, m.icon) << m.file;
        if (m.count)
            EXPECT_TRUE(shows_count_digit(b, m.count)) << m.file << " " << m.count;
        EXPECT_EQ(b.rgb(22, 439) & 0xf8fcf8, 0xf8c800u) << m.file;
    }
}

// Frame 2400, just after the first computer car is destroyed over the
// player's car: its explosion's fireball (red and orange texels of the
// effects' page) above the car's roof and its debris as small dark chunks.
// Drawn from an empty animation store, the particles were 20-unit squares of
// the grey first texel of the level's first page, and no fire showed.
void expect_explosion(const std::string& shots)
{
    const kit::bmp b = kit::read_bmp(shots + "/02400.bmp");
    ASSERT_EQ(b.width, 640);
    int fire = 0, grey = 0;
    for (int y = 170; y < 250; y++)
        for (int x = 200; x < 340; x++) {
            const uint32_t c = b.rgb(x, y) & 0xf8fcf8;
            fire += c == 0xc83810 || c == 0xe86818;
            grey += c == 0x808080;
        }
    EXPECT_GE(fire, 20);
    EXPECT_EQ(grey, 0);
}

// From the title through the single-player menu, the level select, the car
// select, two opponents taken on the opponent select, the globe and the
// line-up into a round of the synthetic arena: both computer cars come for the
// player's car and its guns and weapon arc destroy them, which ends the round
// by the game's rule with the arena's result page; in the next round the
// player's car drives and turns as the keys say; the screenshots show the
// arena under its fog colour with the radar and the health bar, the selected
// weapon's count drops as it fires, and six of them are the reviewed pictures
// above. Then the
// pause menu's leave page ends the round, the title comes back, and the game
// quits with exit code 0 after its question.
TEST_F(FrontEnd, DrivesARoundFromTheTitle)
{
    const char* keys = "30:SPACE,400:RETURN,550:DOWN,620:RETURN,770:RETURN,1000:RETURN,1300:RETURN,1450:RETURN,"
                       "1600:DOWN,1700:DOWN,1800:RETURN";
    // The player's car stands on its start with its guns firing while the
    // computer cars come for it, strikes twice with its weapon arc, then
    // drives and turns; the pause menu's leave ends the round (or the next).
    const std::string drive = held(keys) + ",2250:F:1400,3200:G:10,3500:G:10,3700:A:200,3900:RIGHT:40,3950:A:150,"
                                           "5000:ESCAPE:10,5060:UP:10,5120:RETURN:10,5180:DOWN:10,5240:RETURN:10,"
                                           "5650:ESCAPE:20";
    // The car trace and the calls the program reached go to a folder of this case's own.
    const kit::temp_dir out;
    const std::string trace = out.file("car_trace.txt");
    // The frame clock makes the game's random numbers, and so the computer
    // cars' ways, the same in every run and on any machine's load.
    std::vector<std::string> vars = {"KX5_KEYS=" + drive, "KX5_FRAME_CLOCK=1", "KX5_SCALE=1", "KX5_VSYNC=0",
                                     "KX5_MSGBOX=6",
                                     "KX5_SHOT_EVERY=50", "KX5_SHOT_DIR=" + shots.path, "KX5_CAR_TRACE=" + trace,
                                     "PELLVANE_CALL_COVERAGE=" + out.path,
                                     "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 150);
    kit::expect_quit_by_the_title(r);
    EXPECT_EQ(r.err.find("cannot be read whole"), std::string::npos) << r.err;

    // The cars leave their starts over the pickups: a struck pickup's volume
    // reaches the pickup collection through the car hits.
    const std::string calls = kit::program_calls(out);
    EXPECT_NE(calls.find("pickupCollect"), std::string::npos);
    EXPECT_NE(calls.find("carDestroyed"), std::string::npos);

    const std::vector<std::vector<kit::car_state>> frames = kit::car_trace(trace);
    ASSERT_GT(frames.size(), 100u);
    ASSERT_EQ(frames.front().size(), 3u); // the player and two computer cars
    const kit::car_state& first = frames.front()[0];
    int farthest[3] = {}, fastest = 0;
    // Both computer cars destroyed ends the round by the game's rule; the next
    // round brings them back whole.
    bool turned = false, both_destroyed = false, next_round = false;
    for (const std::vector<kit::car_state>& cars : frames) {
        ASSERT_EQ(cars.size(), 3u);
        both_destroyed = both_destroyed || (cars[1].health <= 0 && cars[2].health <= 0);
        next_round = next_round || (both_destroyed && cars[1].health > 0 && cars[2].health > 0);
        for (int k = 0; k < 3; k++)
            farthest[k] = std::max(farthest[k], std::abs(cars[size_t(k)].x - frames.front()[size_t(k)].x) +
                                                    std::abs(cars[size_t(k)].y - frames.front()[size_t(k)].y));
        for (const kit::car_state& c : cars) // the walls keep every car on the floor
            EXPECT_TRUE(c.x >= 0 && c.x <= 8000 && c.y >= 0 && c.y <= 8000) << c.x << "," << c.y;
        fastest = std::max(fastest, cars[0].speed);
        turned = turned || cars[0].heading != first.heading;
    }
    EXPECT_GT(farthest[0], 1000);
    EXPECT_GT(fastest, 0);
    EXPECT_TRUE(turned);
    EXPECT_GT(farthest[1], 1000);
    EXPECT_GT(farthest[2], 1000);
    EXPECT_TRUE(both_destroyed);
    EXPECT_TRUE(next_round);

    // Level 1's fog colour (104, 88, 72) above the horizon with the radar's
    // window (17, 38, 5) in the top right corner and the own health's green
    // bar in the top left; the result page, black with its yellow title in the
    // middle; then the title again.
    int round_shots = 0, radar_shots = 0; // radar_shots: the round with its radar and health bar
    bool result_page = false, title_after = false;
    for (const std::string& n : kit::shot_files(shots.path)) {
        const kit::bmp b = kit::read_bmp(n);
        const bool screen = b.width == 640 && b.height == 480;
        const bool in_round = screen && (b.rgb(320, 10) & 0xf8fcf8) == 0x685848;
        round_shots += in_round;
        radar_shots +=
            in_round && (b.rgb(580, 30) & 0xf8fcf8) == 0x102400 && (b.rgb(30, 16) & 0xf8fcf8) == 0x007008;
        if (screen && round_shots > 0 && b.rgb(0, 0) == 0)
            for (int x = 280; x < 360 && !result_page; x++)
                for (int y = 236; y < 250 && !result_page; y++)
                    result_page = (b.rgb(x, y) & 0xf8f8f8) == 0xf8f800;
        title_after = title_after || (round_shots > 0 && !in_round && kit::shot_hash(n, nullptr).hash == 0x746c028de3e50e82);
    }
    EXPECT_GE(round_shots, 3);
    EXPECT_GE(radar_shots, 3);
    EXPECT_TRUE(result_page);
    EXPECT_TRUE(title_after);
    expect_weapon_pictures(shots.path);
    expect_explosion(shots.path);
    expect_pictures(ROUND_PICTURES);
}

// A saved game in the registry file's slot 1 (the value SAVE1 of the game's
// key: the name, the first player's car, the level and the tries byte) is
// loaded from the single-player menu's third button: the load screen's slot 1
// leads, through the globe, to the line-up and the round of level 2, whose
// files (DISH's terrain) the program opens, and never level 1's.
TEST_F(FrontEnd, LoadsASavedGameFromItsSlotIntoItsLevel)
{
    std::string record(160, '\0');
    record.replace(0, 3, "ACE");
    record[128] = 1; // car 1
    record[132] = 2; // level 2
    record[136] = 3; // three tries
    static const char* const hex = "0123456789abcdef";
    std::string bytes;
    for (unsigned char c : record)
        bytes += {hex[c >> 4], hex[c & 15]};
    const std::string key = "HKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1";
    env.root.write("appdata/Pellvane/registry.txt",
                   "K\tHKLM\nK\tHKLM\\Software\nK\tHKLM\\Software\\Quistmoor\nK\tHKLM\\Software\\Quistmoor\\Vorrhal 2\n"
                   "K\t" + key + "\nV\t" + key + "\tSAVE1\t3\t" + bytes + "\n");
    // Title, single player, its third button (the load screen); there the
    // focus goes down from the bottom button to slot 1, which loads.
    const char* keys = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:DOWN:30,700:RETURN:30,900:DOWN:30,1100:RETURN:30,"
                       "1500:RETURN:30,1700:RETURN:30,1900:RETURN:30";
    const std::vector<std::string> vars = {"KX5_KEYS=" + std::string(keys), "KX5_FRAME_CLOCK=1", "KX5_SCALE=1",
                                           "KX5_VSYNC=0", "KX5_VBLANK=0", "KX5_MSGBOX=6", "KX5_TRACE_FILES=1",
                                           "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    // The arena set-up of level 2 opens DISH's terrain files last of all.
    const std::string level2_arena = "\\TERRAIN\\DISH.RMP -> ";
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 120, {level2_arena});
    EXPECT_NE(r.err.find("\\SHELLDB1\\LINEUP2.TIM -> "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\LEVELS\\L2.DPC -> "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(level2_arena), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("LEVELS\\L1.DPC"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot be read whole"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("kx5: stop:"), std::string::npos) << r.err;
}

// The value of a save slot in the registry file as hex text (the 160-byte
// record), or "" when the slot was never written.
std::string saved_record(const std::string& registry, int slot)
{
    const std::string value = "\tSAVE" + std::to_string(slot) + "\t3\t";
    const size_t at = registry.find(value);
    return at == std::string::npos ? "" : registry.substr(at + value.size(), 320);
}

// A tournament from the title: the first arena is won by destroying its six
// computer cars (the player's car stands firing its guns and striking with its
// weapon arc, then drives about), which leads to the save screen. There slot 1
// takes the typed name "ace" and is saved into the registry file; the right
// button goes on: the globe turns to the second arena, the line-up drops its
// five computer cars, and the second arena's round (DISH, with its landmarks
// and burning object) is won by destroying them too: the player's car fires
// its guns all along and drives in a wide circle, then in bends. The save
// screen shows again, now before the third arena: slot 2 takes "bo"; the left
// button leads to the title, and the single-player menu's load screen loads
// slot 2 into the third arena's line-up and round, whose files (PARIS's
// terrain) the program opens.
TEST_F(FrontEnd, WinsATournamentArenaAndTheNextSavingAfterEachAndLoadsTheLastSave)
{
    // On the frame clock every key falls on the same frame in every run; the
    // frames after a wait count from the moment it is met. The guns start at
    // 1705: so the tournament draws five frail computer cars for the second
    // arena (from 1710 or 1715 it draws car 0 among them, whose 100 health
    // the guns take very long to wear down).
    std::string keys = "30:SPACE:30,400:RETURN:30,550:RETURN:30,780:RETURN:30,1100:RETURN:30,1300:RETURN:30,"
                       "1500:RETURN:30,1705:F:12295,14000:F:3700";
    auto key = [&](int frame, const char* name, int hold) {
        keys += "," + std::to_string(frame) + ":" + name + ":" + std::to_string(hold);
    };
    for (int f = 2100; f < 17700; f += 150)
        key(f, "G", 10);
    key(5000, "A", 9000);
    for (int f = 5000; f <= 14000; f += 900)
        key(f, "RIGHT", 60);
    for (int f = 14500; f < 17700; f += 1500) {
        key(f, "X", 200);
        if (f + 300 < 17700) {
            key(f + 300, "A", 300);
            key(f + 300, "LEFT", 60);
        }
    }
    // The first save screen: down from the right button to slot 1, Space
    // opens its name field, the name and Return save it; up to the left
    // button, right to the right button, whose Space goes on. Screenshots:
    // the save screen after the save, the globe turning, the line-up as it
    // first shows (at 19590 on this course; at 19580 the globe still turns).
    keys += ",18300:DOWN:30,18500:SPACE:30,18700:A:10,18750:C:10,18800:E:10,18900:RETURN:30,19100:UP:30,"
            "19200:shot,19300:RIGHT:30,19500:SPACE:30,19540:shot,19590:shot";
    // The second arena's round, from its start: the guns fire and the car
    // drives until the round is over; it circles for 1500 frames, firing its
    // weapon too, then bends right now and then. The round ends near frame
    // 8350, when the last computer car comes by the car standing at the south
    // wall: no key of the round is down after it, so none reaches the save
    // screen.
    keys += ",19600:wait/screen/round:36000,0:F:until/screen/other,0:A:until/screen/other,0:RIGHT:1500";
    for (int f = 100; f < 1800; f += 150)
        key(f, "G", 10);
    for (int f = 1600; f < 5300; f += 800)
        key(f, "RIGHT", 100);
    // Its end: the save screen before the third arena. Down twice to slot 2,
    // its name, up twice to the left button, Space: the title. Single player,
    // its third button, down twice to slot 2 of the load screen, Return.
    keys += ",100:wait/screen/other:36000,1400:DOWN:30,1500:DOWN:30,1700:SPACE:30,1900:B:10,1950:O:10,"
            "2100:RETURN:30,2200:shot,2300:UP:30,2400:UP:30,2500:SPACE:30,3200:RETURN:30,3350:DOWN:30,3450:DOWN:30,"
            "3550:RETURN:30,3900:DOWN:30,4000:DOWN:30,4100:shot,4200:RETURN:30";
    const kit::temp_dir out;
    const std::string trace = out.file("car_trace.txt");
    const std::vector<std::string> vars = {"KX5_KEYS=" + keys, "KX5_FRAME_CLOCK=1", "KX5_SCALE=1", "KX5_VSYNC=0",
                                           "KX5_VBLANK=0", "KX5_MSGBOX=6", "KX5_SHOT_DIR=" + shots.path,
                                           "KX5_CAR_TRACE=" + trace, "KX5_TRACE_FILES=1",
                                           "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    // The third arena is entered after the load: its files are opened last.
    const std::string level3_arena = "\\TERRAIN\\PARIS.RMP -> ";
    const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 1100, {level3_arena});
    EXPECT_EQ(r.err.find("kx5: stop:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("KX5_KEYS: gave up"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("A saved game needs a name."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot be read whole"), std::string::npos) << r.err;

    // The files in the order the screens open them: the first arena's round,
    // its save screen, the globe, the second arena's line-up and round, the
    // second save screen, the load screen, the third arena's line-up and round.
    size_t at = 0;
    for (const char* file : {"\\TERRAIN\\FWY.RMP -> ", "\\SHELLDB1\\SAVE.PCX -> ", "\\SHELLDB1\\GLOBE.TIM -> ",
                             "\\SHELLDB1\\LINEUP2.TIM -> ", "\\LEVELS\\L2.DPC -> ", "\\TERRAIN\\DISH.RMP -> ",
                             "\\SHELLDB1\\SAVE.PCX -> ", "\\SHELLDB1\\LOAD.PCX -> ", "\\SHELLDB1\\LINEUP3.TIM -> ",
                             "\\LEVELS\\L3.DPC -> ", "\\TERRAIN\\PARIS.RMP -> "}) {
        at = r.err.find(file, at);
        ASSERT_NE(at, std::string::npos) << file << "\n" << r.err.substr(r.err.size() > 5000 ? r.err.size() - 5000 : 0);
        at++;
    }

    // The second arena's round: the player's car and five computer cars, all
    // five destroyed by its end, the player's car not.
    std::vector<std::vector<kit::car_state>> dish;
    for (const std::vector<kit::car_state>& cars : kit::car_trace(trace))
        if (cars.size() == 6)
            dish.push_back(cars);
    ASSERT_GT(dish.size(), 1000u);
    for (size_t k = 1; k < 6; k++) {
        EXPECT_GT(dish.front()[k].health, 0) << k;
        EXPECT_LE(dish.back()[k].health, 0) << k;
    }
    EXPECT_GT(dish.back()[0].health, 0);

    // Each slot's value: the name, then the player's car (1, the car select's
    // first), the level the tournament goes on with (2, then 3) and the tries
    // left, each as 32 bits.
    const std::string registry = kit::read_file(env.settings + "/registry.txt");
    const std::string first = saved_record(registry, 1), second = saved_record(registry, 2);
    ASSERT_EQ(first.size(), 320u) << registry;
    ASSERT_EQ(second.size(), 320u) << registry;
    EXPECT_EQ(first.substr(0, 8), "61636500");
    EXPECT_EQ(first.substr(256, 16), "0100000002000000");
    EXPECT_EQ(second.substr(0, 6), "626f00");
    EXPECT_EQ(second.substr(256, 16), "0100000003000000");
    for (const std::string& hex : {first, second})
        EXPECT_TRUE(hex.substr(272, 8) >= "01000000" && hex.substr(272, 8) <= "03000000") << hex.substr(272, 8);

    // Reviewed, at full size (the texts in the synthetic VGA8X8.FNT's glyph
    // boxes, a box per letter):
    // - the first save screen, blue, darker in each lower quarter: the black
    //   message box's "The game is saved." and "Choose another slot or go
    //   on.", the six slots' texts down the middle, slot 1 "ace" (three boxes)
    //   and the five others "EMPTY" on blue faces, the buttons' pictures
    //   "TITLE" and "GO ON", the focus's orange frame inside the left one;
    // - the globe: the globe screen's striped picture, "THE WORLD" in yellow
    //   at the bottom with the second arena's name small across it, the
    //   place marker's red square in the middle (the globe's own model is not
    //   in view);
    // - the second arena's line-up: its picture, a quarter of the screen's
    //   width and height in the top left corner ("LINE-UP"), over the globe's
    //   picture that stays on the rest of the screen; three of its computer
    //   cars in a row from the left edge, tan with pale blue windows, seen
    //   end on, the nearest largest;
    // - the second save screen: as the first, slot 2 "bo" (two boxes) under
    //   slot 1 "ace", the focus's frame round slot 2;
    // - the load screen, dark red, darker in each lower quarter: "Choose a
    //   saved game to load." and "Escape goes back.", slot 1 "ace", slot 2
    //   "bo" in the focus's frame, the others "EMPTY" (shadowed), "TITLE" and
    //   "BACK".
    expect_pictures({{"save_screen", 0xac5f136247efa835},
                     {"globe", 0x4187de7f81236ddf},
                     {"lineup", 0x28c086b44d017541},
                     {"second_save_screen", 0x5268029f3587f109},
                     {"load_screen", 0x065318b665ef4be5}});
}

} // namespace
} // namespace front_end_test
