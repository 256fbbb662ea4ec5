// The game's typed codes as a player types them, in the program run
// unmodified from process start on the synthetic game's folder (headless, a
// private home, scripted keys and clicks on the frame clock), three programs
// side by side: the round's codes in a single arena's round, before and after
// the master code; the network codes on the host screen, whose arena arrows
// offer the hidden arenas; and the load screen's way back to the
// single-player menu.
#include "kit/env.h"
#include "kit/picture.h"
#include "kit/play.h"
#include "kit/process.h"
#include "mkgame/game.h"
#include "mkgame/game_art.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace codes_test {
namespace {

// A word typed as a player types it in a round: a letter every twelve
// frames, each held for seven (the keyboard is read a few times a second:
// a shorter tap between two reads is no key at all), from frame `at`.
std::string typed(const std::string& word, int at)
{
    std::string keys;
    for (char c : word) {
        keys += "," + std::to_string(at) + ":" + std::string(1, c) + ":7";
        at += 12;
    }
    return keys;
}

// What a word typed in the round shows on the HUD's message line a little
// after it, or "" for the line's own count of the rivals (a code without a
// message, or one that acts on nothing).
struct word_shown {
    const char* word;
    const char* message;
};
const word_shown ROUND_WORDS[] = {
    {"STEEL", ""}, // before the master code: nothing
    {"MAYHEM", "CODES ON"},
    {"STEEL", "STEEL ON"},
    {"AMMO", "AMMO ADDED"},
    {"BULLETS", "BULLETS ON"},
    {"MISSILE", "MISSILE ON"},
    {"BOOST", "BOOST ON"},
    {"SPECIAL", "SPECIAL ON"},
    {"PHANTOM", "PHANTOM ON"},
    {"PAINT", "PAINT ON"},
    {"FPS", ""}, // the frame rate from now on
    {"ECHO", "ECHO ON"},
    {"JUMP", ""},
    {"DUCK", ""},
    {"CLOCK", ""},
    {"STEEL", "STEEL OFF"},
    {"MAYHEM", "CODES OFF"}, // and every code of the round with it
    {"AMMO", ""},            // after it: nothing
};

// Title, single player, a single arena, level 1, the first car, two
// opponents, the globe and the line-up: the round on FWY. There, with the
// car standing, a word every 250 frames (a message shows for a little over
// two seconds), a picture 100 frames after each word's first letter; the
// third word waits till frame 950, when the message of the rival that the
// other computer car destroys near frame 660 is gone. Then the pause menu's
// leave page leads to the title, which quits after its question.
std::string round_keys()
{
    std::string keys = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30,770:RETURN:30,1000:RETURN:30,"
                       "1300:RETURN:30,1450:RETURN:30,1600:DOWN:30,1700:DOWN:30,1800:RETURN:30,"
                       "1850:wait/screen/round:20000,100:shot";
    int at = 150;
    for (const word_shown& w : ROUND_WORDS) {
        if (&w == &ROUND_WORDS[2])
            at = 950;
        keys += typed(w.word, at) + "," + std::to_string(at + 100) + ":shot";
        at += 250;
    }
    keys += "," + std::to_string(at) + ":ESCAPE:10," + std::to_string(at + 60) + ":UP:10," + std::to_string(at + 120) +
            ":RETURN:10," + std::to_string(at + 180) + ":DOWN:10," + std::to_string(at + 240) + ":RETURN:10," +
            std::to_string(at + 300) + ":wait/screen/title:5000,100:ESCAPE:20";
    return keys;
}

// The HUD's yellow text, in the letters of the level's font from (x, y), a
// letter 6 pixels on from the one before, a space 4: true when every letter's
// 5 x 7 cell holds the ink exactly where its shape does, and the cell after
// the text none.
bool shows_text(const kit::bmp& b, int x, int y, const std::string& text)
{
    for (size_t i = 0; i <= text.size(); i++) {
        if (i < text.size() && text[i] == ' ') {
            x += 4;
            continue;
        }
        uint8_t rows[7] = {};
        if (i < text.size() && !mkgame::letter_rows(text[i], rows))
            return false;
        for (int r = 0; r < 7; r++)
            for (int c = 0; c < 5; c++)
                if (((b.rgb(x + c, y + r) & 0xf8fcf8) == 0xf8fc00) != bool(rows[r] >> (4 - c) & 1))
                    return false;
        x += 6;
    }
    return true;
}

// The message line (its anchor 48 left of the bottom's middle, 60 above the
// bottom) and the frame rate's two digits (100 left of the right edge, 40
// above the bottom).
bool shows_message(const kit::bmp& b, const std::string& text)
{
    return shows_text(b, 272, 420, text);
}
bool shows_rivals(const kit::bmp& b)
{
    for (const char* t : {"ALL RIVALS DOWN", "1 RIVAL LEFT", "2 RIVALS LEFT"})
        if (shows_message(b, t))
            return true;
    return false;
}
bool shows_frame_rate(const kit::bmp& b)
{
    for (int tens = 0; tens <= 9; tens++)
        for (int ones = 0; ones <= 9; ones++)
            if (shows_text(b, 540, 440, std::to_string(tens) + std::to_string(ones)))
                return true;
    return false;
}

// Title, single player, its load screen (the focus on its right button),
// Space: the single-player menu again; Escape: the title, which quits.
const char* const LOAD_SCREEN_KEYS = "30:SPACE:30,400:RETURN:30,550:DOWN:30,650:DOWN:30,750:RETURN:30,1100:shot,"
                                     "1150:SPACE:10,1450:shot,1500:ESCAPE:10,1550:wait/screen/title:3000,"
                                     "100:ESCAPE:20";

// Title, network, the first connection, host: the host screen, whose right
// arrow shows the next arena (8 goes on to 10, and each of 10, 11 and 12 is
// offered only when the network master code and that arena's code are on;
// else the next is tried, and after 12 comes 1). Before the network master
// (LINK): ATLAS and BOG, then eight clicks. After it: BOG and NET (arenas 10
// and 11), and BELL, ECHO and KING, which show nothing here; ten clicks.
// ATLAS (all three arenas), eleven clicks; ATLAS again (none), eight clicks;
// the left arrow once and two game types. Back to the connection screen and
// the title, which quits.
std::string host_keys()
{
    std::string keys = "30:SPACE:30,31:wait/screen/title,270:RIGHT:30,330:RETURN:30,331:wait/screen/connection,"
                       "332:wait/text/TCP/IP,30:click/100/122:10,90:click/320/460:10,91:wait/screen/host,60:shot";
    int at = 100;
    auto type = [&](const char* word) {
        keys += typed(word, at);
        at += 100;
    };
    auto clicks = [&](int n) {
        for (int i = 0; i < n; i++, at += 40)
            keys += "," + std::to_string(at) + ":click/516/294:5";
    };
    type("ATLAS");
    type("BOG");
    clicks(8);
    for (const char* w : {"LINK", "BOG", "NET", "BELL", "ECHO", "KING"})
        type(w);
    clicks(10);
    type("ATLAS");
    clicks(8);
    keys += "," + std::to_string(at) + ":shot";
    clicks(3);
    type("ATLAS");
    clicks(8);
    keys += "," + std::to_string(at) + ":shot";
    // The left arrow (1 goes back to 8), then the last and the first game
    // type's buttons: the type the screen opened with is kept.
    for (const char* click : {"click/124/294", "click/148/129", "click/148/77"}) {
        at += 40;
        keys += "," + std::to_string(at) + ":" + click + ":5";
    }
    keys += "," + std::to_string(at + 50) + ":click/554/460:10," + std::to_string(at + 51) +
            ":wait/screen/connection,150:ESCAPE:20,151:wait/screen/title,150:ESCAPE:20";
    return keys;
}

std::vector<std::string> vars(const std::string& keys, const std::string& shots, const std::string& calls)
{
    return {"KX5_KEYS=" + keys,  "PELLVANE_CALL_COVERAGE=" + calls, "KX5_FRAME_CLOCK=1", "KX5_SCALE=1",
            "KX5_VSYNC=0",       "KX5_VBLANK=0",                    "KX5_MSGBOX=6",      "KX5_SHOT_DIR=" + shots,
            "KX5_KEYS_LOG=1",    "SDL_VIDEODRIVER=dummy",           "SDL_AUDIODRIVER=dummy"};
}

// Reviewed at full size, in order: the load screen, dark red, its black
// panel's two lines, the six slots "EMPTY" (five boxes each, shadowed: the
// synthetic VGA8X8.FNT draws a box per letter) on blue faces, "TITLE" and
// "BACK", the focus's orange frame inside the right one; then the
// single-player menu with its first item lit.
const std::vector<std::pair<const char*, uint64_t>> LOAD_PICTURES = {
    {"load_screen", 0x09417a2694c59fd9},
    {"single_player_menu", 0x44bcea2c3b440620},
};

// Reviewed at full size, in order: the host screen as it opens (purple, "HOST
// A GAME", the game types DEATHMATCH (lit yellow: the type chosen), LAST CAR
// and EVERY ARENA, the session's name in its black field, the password's
// empty, the arrows' blue pictures, "GO" in the focus's orange frame, "TITLE"
// and "BACK"; no arena picture yet: it is drawn when the arrows change the
// arena); arena 10's picture in the middle ("HIDDEN" on blue), the focus's
// frame inside the right arrow; arena 1's ("ARENA" on red) before the screen
// is left.
const std::vector<std::pair<const char*, uint64_t>> HOST_PICTURES = {
    {"host_screen", 0xd3d539258bd97174},
    {"hidden_arena", 0x57d2878e74b47aa1},
    {"arena_again", 0x33346b78b5d675d8},
};

TEST(Codes, TheRoundAndHostScreenCodesActWhereTheGameReadsThemAndTheLoadScreenLeadsBack)
{
    kit::test_env env;
    kit::temp_dir game, round_shots, round_calls, load_shots, load_calls, host_shots, host_calls;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    const std::vector<std::string> programs[3] = {
        vars(round_keys(), round_shots.path, round_calls.path),
        vars(LOAD_SCREEN_KEYS, load_shots.path, load_calls.path),
        vars(host_keys(), host_shots.path, host_calls.path),
    };
    auto runs = kit::side_by_side(3, [](size_t) { return true; }, [&](size_t i) {
        std::vector<std::string> v = programs[i];
        if (i == 2)
            v.push_back("KX5_TRACE_FILES=1");
        return kit::run_program(PELLVANE_BIN, {game.path}, v, 300);
    });
    const kit::run_result round = runs[0].get(), load = runs[1].get(), host = runs[2].get();

    kit::expect_quit_by_the_title(round);
    EXPECT_EQ(round.err.find("KX5_KEYS: gave up"), std::string::npos) << round.err;
    // The round's first picture, then one per word.
    const std::vector<std::string> shots = kit::shot_files(round_shots.path);
    ASSERT_EQ(shots.size(), 1 + std::size(ROUND_WORDS));
    bool frame_rate = false;
    for (size_t i = 0; i < std::size(ROUND_WORDS); i++) {
        const word_shown& w = ROUND_WORDS[i];
        const kit::bmp b = kit::read_bmp(shots[i + 1]);
        if (*w.message)
            EXPECT_TRUE(shows_message(b, w.message)) << i << " " << w.word << " " << shots[i + 1];
        else
            EXPECT_TRUE(shows_rivals(b)) << i << " " << w.word << " " << shots[i + 1];
        // The frame rate shows from FPS on, until the master code's off
        // takes every code of the round back.
        if (std::string(w.word) == "FPS")
            frame_rate = true;
        if (!strcmp(w.message, "CODES OFF"))
            frame_rate = false;
        EXPECT_EQ(shows_frame_rate(b), frame_rate) << i << " " << w.word << " " << shots[i + 1];
    }
    // The code handler, its messages, its sounds and the turbo it switches.
    const std::string reached = kit::program_calls(round_calls);
    for (const char* fn : {"0044e1cc", "00436040", "0046f8cc", "0043ac5c"})
        EXPECT_NE(reached.find(fn), std::string::npos) << fn;

    kit::expect_quit_by_the_title(load);
    EXPECT_EQ(load.err.find("KX5_KEYS: gave up"), std::string::npos) << load.err;
    EXPECT_EQ(kit::find_pictures(load_shots.path, LOAD_PICTURES, "codes_load"), "");
    // The load screen's right button's handler.
    EXPECT_NE(kit::program_calls(load_calls).find("0046f620"), std::string::npos);

    kit::expect_quit_by_the_title(host);
    EXPECT_EQ(host.err.find("KX5_KEYS: gave up"), std::string::npos) << host.err;
    // The arena pictures the host screen loads, one as it opens and one per
    // click: arenas 1 to 9 show ARENA, 10 to 12 HIDDEN. Without the network
    // master the right arrow goes from 8 to 1; with it and BOG and NET to 10
    // and 11, then (12 not offered) to 1; with ATLAS to 10, 11 and 12; with
    // ATLAS again from 8 to 1.
    std::string shown;
    const std::string opens = "\\SHELLDB1\\", ends = ".PCX -> ";
    for (size_t at = host.err.find(opens + "NETHOST" + ends); at != std::string::npos;) {
        at = host.err.find(opens, at + 1);
        const size_t end = at == std::string::npos ? at : host.err.find(ends, at);
        if (end == std::string::npos || end - at > 20)
            break;
        const std::string name = host.err.substr(at + opens.size(), end - at - opens.size());
        if (name != "ARENA" && name != "HIDDEN")
            break;
        shown += name == "ARENA" ? "a" : "H";
    }
    EXPECT_EQ(shown, "a"                   // arena 1 as the screen opens
                     "aaaaaaaa"            // 2 to 8 and 1
                     "aaaaaaa" "HH" "a"    // 2 to 8, 10, 11 and 1
                     "aaaaaaa" "HHH" "a"   // 2 to 8, 10 to 12 and 1
                     "aaaaaaaa"            // 2 to 8 and 1
                     "a");                 // back to 8
    EXPECT_EQ(kit::find_pictures(host_shots.path, HOST_PICTURES, "codes_host"), "");
    // The arrows' and the type buttons' handlers: next and previous arena,
    // game types 5 and 7.
    const std::string host_reached = kit::program_calls(host_calls);
    for (const char* fn : {"004685d4", "00468650", "00468774", "004686d4"})
        EXPECT_NE(host_reached.find(fn), std::string::npos) << fn;
}

} // namespace
} // namespace codes_test
