/*
 * Checks the settings store from its first load to the values derived from it. A key is looked up
 * in its KX5_ environment variable, then in pellvane.ini, and last in the caller's fallback. The
 * file is loaded at the first use and written with defaults when there is none, whereas
 * settings_str asks the environment at every call. The qol_ functions keep their first answer, so
 * cases that change an input call settings_reset before they read again. Messages go to stderr,
 * which the cases capture and often compare as a whole, so a stray line fails them too.
 */
#include "host/runtime/settings.h"

#include "kit/env.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace settings_test {
namespace {

// Fixture whose env supplies the folders and variables a case runs with. ini() and write_ini()
// mean the same file, one by its full path and the other by its place below the test root. Write
// it before the first read, or call settings_reset afterwards, since a loaded store does not look
// at the file again.
struct settings_store : kit::guest_process {
    std::string ini() const { return env.settings + "/pellvane.ini"; }
    void write_ini(const std::string& text) const { env.root.write("appdata/Pellvane/pellvane.ini", text); }
    // A variable given as null is unset.
    void put(const char* name, const char* value)
    {
        if (value)
            env.set(name, value);
        else
            env.unset(name);
    }
};

// The search goes on one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa". what must not be empty, as an empty string matches at every position.
int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// "name = value" or "name =", commented out or not.
bool is_key_line(std::string line)
{
    // A key that is written commented out, such as "; keep_active = 0", is judged by what follows
    // the "; ".
    if (line.rfind("; ", 0) == 0)
        line = line.substr(2);
    // The first character that is neither a small letter nor an underscore has to be the blank
    // before the '='. Prose in a comment has an earlier blank or a capital and drops out here,
    // even if it contains " =".
    size_t eq = line.find(" =");
    if (eq == 0 || eq == std::string::npos || line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != eq)
        return false;
    // Accepts "cd_image =" with nothing behind it, or a blank followed by at least one character.
    // "cd_image = " with a trailing blank is refused, which is how a badly written empty default
    // would show up in the key count.
    return line.size() == eq + 2 || (line[eq + 2] == ' ' && line.size() > eq + 3);
}

// Building a std::string from a null pointer is undefined, so null gets a text of its own that the
// cases can compare with.
std::string str_or(const char* text)
{
    return text ? text : "(null)";
}

TEST_F(settings_store, first_run_writes_the_defaults_and_reads_them_back)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::string(settings_dir()), env.settings);
    EXPECT_EQ(std::string(settings_file()), ini());
    std::string log = testing::internal::GetCapturedStderr();
    // Two calls have been made by now, yet the message may appear once: the file is written by
    // whichever call comes first.
    EXPECT_EQ(log, "pellvane: wrote the default settings to " + ini() + "\n");

    std::string text = kit::read_file(ini());
    // rfind with a start position of 0 can match at the very beginning only, so a result of 0
    // means "starts with". The same idiom is used for prefixes throughout these tests.
    EXPECT_EQ(text.rfind("; Pellvane settings. Written with the defaults on the first run; edit freely.\n"
                         "; Environment variables (KX5_SCALE=3, ...) override what is here.\n"
                         "; With every value as written here Pellvane plays like the 1997 PC game.\n"
                         "\n; The window\n[display]\n"
                         "; 1: full screen (the desktop's resolution, the picture scaled to fit)\n"
                         "; environment variable: KX5_FULLSCREEN\n"
                         "fullscreen = 0\n",
                         0),
              0u);
    const char* pieces[] = {
        // a variable that says the opposite of its key, and one whose name is not the key's
        "; 0: no sound at all (no effects, no CD music)\n"
        "; environment variable: KX5_NOSOUND, the opposite (KX5_NOSOUND=1 means 0 here)\nsound = 1\n",
        "; environment variable: KX5_SFX_VOLUME\neffects_volume = 100\n",
        // an empty default leaves no blank after the '='
        "; the disc image's .cue for the music (empty: the first .cue in the data folder, else its parent)\n"
        "; environment variable: KX5_CDIMAGE\ncd_image =\n",
        // help with line breaks continues as further comment lines
        "; the UDP port network play listens on (the next free one when it is taken, up to 9 more);\n"
        "; LAN games are looked for on this port and the next 3\n; environment variable: KX5_NET_PORT\n"
        "port = 27420\n",
        "announce =\n",
        "\n; Changes to the original game, each off by default\n[gameplay]\n",
        // the debug keys are there, commented out
        "\n; Tests and diagnosis (remove the ; to use one)\n[debug]\n"
        "; 1: the game never sees the window deactivate (the original pauses)\n"
        "; environment variable: KX5_KEEP_ACTIVE (set means 1, KX5_KEEP_ACTIVE=0 means 0)\n; keep_active = 0\n",
        "; environment variable: KX5_KEYS\n; keys =\n",
        "; shot_dir = shots\n",
        "; virtual_pad = 0\n",
    };
    for (const char* piece : pieces)
        EXPECT_NE(text.find(piece), std::string::npos) << piece;

    // Each heading must lie further on than the one before. Starting from 0 also demands that
    // something, the introduction, precedes [display].
    size_t last = 0;
    for (const char* section :
         {"[display]", "[audio]", "[paths]", "[input]", "[net]", "[player]", "[gameplay]", "[debug]"}) {
        size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos) << section;
        EXPECT_GT(at, last) << section;
        last = at;
    }
    std::istringstream lines(text);
    int keys = 0;
    // Active and commented-out keys both count, so the total has to equal the size of the key
    // table. A key added to the table but not written to the file fails here.
    for (std::string line; std::getline(lines, line);)
        keys += is_key_line(line);
    int known = 0;
    settings_keys(&known);
    EXPECT_EQ(keys, known);

    // Reading back: every written key is known, the commented ones are not read.
    settings_reset();
    // After the reset the store is filled from the file just written. An empty log means that no
    // line of it was taken for an unknown setting or for no setting at all.
    testing::internal::CaptureStderr();
    EXPECT_EQ(str_or(settings_str("display.scale", "x")), "2");
    EXPECT_EQ(str_or(settings_str("net.port", "x")), "27420");
    // The file has "data =" with no value, and an empty value gives way to the fallback. shot_dir
    // stands there as "; shot_dir = shots", so the fallback wins there too and not "shots". A null
    // fallback comes back as null.
    EXPECT_EQ(str_or(settings_str("paths.data", "fb")), "fb");
    EXPECT_EQ(str_or(settings_str("debug.shot_dir", "fb")), "fb");
    EXPECT_EQ(str_or(settings_str("debug.cd_letter", nullptr)), "(null)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(kit::read_file(ini()), text);
}

TEST_F(settings_store, every_key_is_written_with_its_variable_and_explanation)
{
    testing::internal::CaptureStderr();
    settings_file();
    testing::internal::GetCapturedStderr();
    const std::string text = kit::read_file(ini());
    EXPECT_EQ(text.find("src/"), std::string::npos); // no source file named to the player

    // The comment lines right above each key line, by full key.
    std::map<std::string, std::string> comments;
    std::istringstream lines(text);
    std::string section, above;
    for (std::string line; std::getline(lines, line);) {
        // The order of the branches matters: a commented-out key also begins with "; ", so key
        // lines must be recognised before plain comments. A heading or a blank line drops what was
        // collected, so that a section's title is not credited to its first key.
        if (line.rfind("[", 0) == 0) {
            // Takes off both brackets: "[display]" has 9 characters, and 7 from position 1 are
            // "display".
            section = line.substr(1, line.size() - 2);
            above.clear();
        } else if (is_key_line(line)) {
            std::string name = line.substr(line.rfind("; ", 0) == 0 ? 2 : 0);
            comments[section + "." + name.substr(0, name.find(" ="))] = above;
            above.clear();
        } else if (line.rfind("; ", 0) == 0) {
            above += line + "\n";
        } else {
            above.clear();
        }
    }
    int count = 0;
    const setting_key* keys = settings_keys(&count);
    ASSERT_GT(count, 0);
    // A key written twice would fill a single entry of the map and leave it smaller than the
    // table.
    EXPECT_EQ(int(comments.size()), count);
    for (int i = 0; i < count; i++) {
        const setting_key& k = keys[i];
        ASSERT_NE(k.help, nullptr) << k.key;
        ASSERT_TRUE(comments.count(k.key)) << k.key;
        const std::string& c = comments[k.key];
        // The comment block must open with the help text as it stands in the table. Since each
        // collected line begins with "; ", a help text of several lines has to carry that mark
        // after its own line breaks.
        EXPECT_EQ(c.rfind("; " + std::string(k.help) + "\n", 0), 0u) << k.key << ":\n" << c;
        std::string var = "; environment variable: " + std::string(k.env);
        size_t at = c.find(var);
        ASSERT_NE(at, std::string::npos) << k.key << ":\n" << c;
        // The name must end where the table's name ends. Without this check a variable would also
        // be found as the beginning of a longer one, as KX5_NET would be in KX5_NET_PORT. There is
        // a character to look at, because every collected line ends in a line break.
        EXPECT_NE(std::string("\n ,").find(c[at + var.size()]), std::string::npos) << k.key << ":\n" << c;
    }
}

// Keys absent from an existing file are neither added nor reported: the text must be the same
// afterwards, byte for byte.
TEST_F(settings_store, an_existing_file_is_read_and_kept)
{
    write_ini("[display]\nscale = 3\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(settings_int("display.scale", 0), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(kit::read_file(ini()), "[display]\nscale = 3\n");
}

// The network engine's thread reads settings until the process is gone; a
// process that exits while it runs (a stop, the last window closed) must not
// pull the store from under it.
TEST_F(settings_store, a_thread_reading_while_the_process_exits_still_finds_the_store)
{
    // Four hundred entries give the reader thread a store of some size to search, and a lookup of
    // a missing key cannot stop at an early match.
    std::string text = "[net]\n";
    for (int i = 0; i < 400; i++)
        text += "key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    write_ini(text);
    ASSERT_EQ(settings_int("net.key7", 0), 7);
    // A child started afresh: a forked one would inherit whatever the cases
    // before it left running in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child runs this case again from its start, so it writes and
    // loads the file itself. The detached thread is still reading while exit(0) runs the static
    // destructors. Status 3 means that it got a wrong value, and a crash ends the child by a
    // signal; either one fails the check for status 0.
    EXPECT_EXIT(
        {
            std::thread([] {
                for (;;)
                    if (settings_int("net.missing", 1) != 1)
                        _exit(3);
            }).detach();
            usleep(20000);
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The flag holds for the whole process, so it is set back for the cases that follow.
    GTEST_FLAG_SET(death_test_style, "fast");
}

// A path named by KX5_SETTINGS does not get its missing folders created. The fallback of 7 for
// fullscreen shows that the defaults which could not be written, 0 for this key, do not take
// effect in memory either.
TEST_F(settings_store, an_unwritable_file_leaves_the_environment_and_fallbacks)
{
    std::string path = env.root.file("missing/folder/pellvane.ini");
    env.set("KX5_SETTINGS", path.c_str());
    env.set("KX5_SCALE", "4");
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::string(settings_file()), path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pellvane: cannot write " + path + ": No such file or directory\n");
    EXPECT_EQ(settings_int("display.scale", 1), 4);
    EXPECT_EQ(settings_int("display.fullscreen", 7), 7);
}

TEST_F(settings_store, environment_kinds)
{
    // The file's values 7, 5 and 4 are ones that the switch variables cannot produce, so a result
    // tells whether it came from the file or from the environment.
    write_ini("[audio]\nsound = 7\n[debug]\nkeep_active = 5\n[display]\nscale = 4\n");
    struct row {
        const char* key;
        const char* var;
        const char* value; // null: unset
        const char* want;
    } rows[] = {
        {"audio.sound", "KX5_NOSOUND", "1", "0"},
        {"audio.sound", "KX5_NOSOUND", "10", "0"},
        {"audio.sound", "KX5_NOSOUND", "On", "0"},
        {"audio.sound", "KX5_NOSOUND", "YES", "0"},
        {"audio.sound", "KX5_NOSOUND", "true", "0"},
        {"audio.sound", "KX5_NOSOUND", "0", "1"},
        {"audio.sound", "KX5_NOSOUND", "no", "1"},
        {"audio.sound", "KX5_NOSOUND", "", "7"},
        {"audio.sound", "KX5_NOSOUND", nullptr, "7"},
        {"debug.keep_active", "KX5_KEEP_ACTIVE", "", "1"},
        {"debug.keep_active", "KX5_KEEP_ACTIVE", "0", "0"},
        {"debug.keep_active", "KX5_KEEP_ACTIVE", "00", "1"},
        {"debug.keep_active", "KX5_KEEP_ACTIVE", "yes", "1"},
        {"debug.keep_active", "KX5_KEEP_ACTIVE", nullptr, "5"},
        {"display.scale", "KX5_SCALE", "3", "3"},
        {"display.scale", "KX5_SCALE", " 3 ", " 3 "},
        {"display.scale", "KX5_SCALE", "", "4"},
        {"display.scale", "KX5_SCALE", nullptr, "4"},
        {"DISPLAY.Scale", "KX5_SCALE", "6", "6"},
    };
    // The rows cover three kinds of variable. KX5_NOSOUND is turned round, and empty counts as
    // unset. KX5_KEEP_ACTIVE means 1 as soon as it is set, even to nothing, and the exact text "0"
    // alone turns it off, so "00" gives 1. KX5_SCALE is passed on as it is, blanks included,
    // unless empty. No reset is needed between rows, because the variables are looked up at each
    // read.
    for (const row& r : rows) {
        put(r.var, r.value);
        EXPECT_EQ(str_or(settings_str(r.key, "fb")), r.want) << r.key << " " << r.var << "=" << str_or(r.value);
    }
}

// A later line replaces an earlier one even when it is empty: "join =" wipes out host:1 and leaves
// the fallback. Sections and keys are compared without regard to case, so [Display] continues
// [display].
TEST_F(settings_store, the_last_occurrence_decides)
{
    write_ini("[display]\nscale = 3\nscale = 5\n"
              "[net]\njoin = host:1\njoin =\n"
              "[Display]\nFullScreen = 1\n");
    EXPECT_EQ(str_or(settings_str("display.scale", "fb")), "5");
    EXPECT_EQ(str_or(settings_str("Display.SCALE", "fb")), "5");
    EXPECT_EQ(str_or(settings_str("net.join", "fb")), "fb");
    EXPECT_EQ(str_or(settings_str("display.fullscreen", "fb")), "1");
    EXPECT_EQ(str_or(settings_str("display.vsync", "fb")), "fb");
}

// Quotes come off only as a matching pair around the whole value, and one pair at most: ""quoted
// twice"" keeps its inner pair. A lone quote must not serve as both ends, so g stays a single
// quote. An empty pair counts as no value. Keys are unquoted as well, and a line is split at its
// first '=', which leaves "a = b" for j.
TEST_F(settings_store, values_are_trimmed_of_one_pair_of_quotes)
{
    write_ini("[t]\n"
              "a = \"two words\"\n"
              "b = \"open\n"
              "c = 'single'\n"
              "d = \"mixed'\n"
              "e = \"\"\n"
              "f =    spaced   value   \n"
              "g = \"\n"
              "h = \"\"quoted twice\"\"\n"
              "  \"i\"  =  \"quoted key\"  \n"
              "j = a = b\n");
    struct row {
        const char* key;
        const char* want;
    } rows[] = {
        {"t.a", "two words"}, {"t.b", "\"open"},      {"t.c", "single"},
        {"t.d", "\"mixed'"},  {"t.e", "fb"},          {"t.f", "spaced   value"},
        {"t.g", "\""},        {"t.h", "\"quoted twice\""}, {"t.i", "quoted key"},
        {"t.j", "a = b"},
    };
    for (const row& r : rows)
        EXPECT_EQ(str_or(settings_str(r.key, "fb")), r.want) << r.key;
}

TEST_F(settings_store, lines_that_are_not_settings_are_reported_and_passed_over)
{
    write_ini("scale = 9\n"
              "; a comment\n"
              "# another\n"
              "\n"
              "[ display ]\n"
              "foo = bar\n"
              "not a line\n"
              "[paths\n"
              "data = here\n");
    testing::internal::CaptureStderr();
    // This read loads the file, so the messages for all its lines arrive in this one capture.
    EXPECT_EQ(str_or(settings_str(".scale", "fb")), "9");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "pellvane: " + ini() + ":1: unknown setting .scale (kept)\n" +
                       "pellvane: " + ini() + ":6: unknown setting display.foo (kept)\n" +
                       "pellvane: " + ini() + ":7: not a setting: not a line\n");
    // The 9 belongs to ".scale" and must not leak into the section that follows.
    EXPECT_EQ(str_or(settings_str("display.scale", "fb")), "fb");
    EXPECT_EQ(str_or(settings_str("paths.data", "fb")), "here");

    // An unknown key's override is KX5_ and its last part.
    EXPECT_EQ(str_or(settings_str("display.foo", "fb")), "bar");
    env.set("KX5_FOO", "baz");
    EXPECT_EQ(str_or(settings_str("display.foo", "fb")), "baz");
    EXPECT_EQ(str_or(settings_str("foo", "fb")), "baz");
    // An empty variable counts as unset for an unknown key, so the file's value returns.
    env.set("KX5_FOO", "");
    EXPECT_EQ(str_or(settings_str("display.foo", "fb")), "bar");
}

TEST_F(settings_store, long_lines_are_read_in_pieces)
{
    // The empty file keeps the defaults from being written, so the store holds just what is parsed
    // below.
    write_ini("");
    std::string text = "[t]\nk = " + std::string(3000, 'x') + "\nnext = 1\n";
    // The stream reads straight from text's buffer, so text must not change or go away before
    // fclose.
    FILE* f = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    settings_parse(f, "mem");
    fclose(f);
    std::string log = testing::internal::GetCapturedStderr();
    // The piece after the first 2047 characters counts as line 3.
    EXPECT_NE(log.find("pellvane: mem:3: not a setting: " + std::string(3000 + 4 - 2047, 'x') + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("mem:4: unknown setting t.next (kept)"), std::string::npos);
    EXPECT_EQ(std::string(settings_str("t.k", "")).size(), 2047u - 4);
}

// A prefix chooses the base, so 0x10 is 16 and 010 is 8, and reading stops at the first character
// that does not fit, so 12abc is 12. Numbers too large for an int stop at its limits. The words
// for on and off are taken in any case. Text that is none of these gives the fallback, which
// settings_bool turns into 0 or 1: 42 becomes 1.
TEST_F(settings_store, numbers_and_switches)
{
    write_ini("");
    struct row {
        const char* text; // null: unset
        int fallback;
        int want_int;
        int want_bool;
    } rows[] = {
        {"0x10", 42, 16, 1},
        {"010", 42, 8, 1},
        {"-7", 42, -7, 1},
        {"12abc", 42, 12, 1},
        {"0", 42, 0, 0},
        {"on", 42, 1, 1},
        {"YES", 42, 1, 1},
        {"True", 0, 1, 1},
        {"off", 42, 0, 0},
        {"No", 42, 0, 0},
        {"FALSE", 1, 0, 0},
        {"garbage", 42, 42, 1},
        {"garbage", 0, 0, 0},
        {"99999999999", 0, INT_MAX, 1},
        {"-99999999999", 0, INT_MIN, 1},
        {nullptr, 42, 42, 1},
        {nullptr, 0, 0, 0},
    };
    for (const row& r : rows) {
        // An unknown key takes KX5_ and its last part in capitals as its variable, so t.number is
        // read from KX5_NUMBER.
        put("KX5_NUMBER", r.text);
        EXPECT_EQ(settings_int("t.number", r.fallback), r.want_int) << str_or(r.text);
        EXPECT_EQ(settings_bool("t.number", r.fallback), r.want_bool) << str_or(r.text);
    }
}

TEST_F(settings_store, a_value_that_cannot_be_used_is_named_with_what_is_used_instead)
{
    // The one row without a variable reads this value, and its message therefore lacks the "(from
    // ...)" part.
    write_ini("[display]\nscale = -3\n");
    struct row {
        const char* key;
        const char* var;   // null: the file's value
        const char* value; // null: unset
        bool as_switch;    // read by settings_bool, else settings_int
        int fallback;
        int want;
        const char* message; // after "pellvane: "; empty: none
    } rows[] = {
        {"net.port", "KX5_NET_PORT", "99999999", false, 27420, 27420,
         "net.port = \"99999999\" (from KX5_NET_PORT) cannot be used (a whole number from 1 to 65535); 27420 is "
         "used instead"},
        {"net.port", "KX5_NET_PORT", "abc", false, 27420, 27420,
         "net.port = \"abc\" (from KX5_NET_PORT) cannot be used (a whole number from 1 to 65535); 27420 is used "
         "instead"},
        {"net.port", "KX5_NET_PORT", "-5", false, 27420, 27420,
         "net.port = \"-5\" (from KX5_NET_PORT) cannot be used (a whole number from 1 to 65535); 27420 is used "
         "instead"},
        {"net.port", "KX5_NET_PORT", "0", false, 27420, 27420,
         "net.port = \"0\" (from KX5_NET_PORT) cannot be used (a whole number from 1 to 65535); 27420 is used "
         "instead"},
        {"net.port", "KX5_NET_PORT", "65536", false, 27420, 27420,
         "net.port = \"65536\" (from KX5_NET_PORT) cannot be used (a whole number from 1 to 65535); 27420 is used "
         "instead"},
        {"net.port", "KX5_NET_PORT", "65535", false, 27420, 65535, ""},
        {"net.port", "KX5_NET_PORT", "1", false, 27420, 1, ""},
        // Volumes and the internal scale take the nearer end, as their readers clamp.
        {"audio.effects_volume", "KX5_SFX_VOLUME", "-5", false, 100, 0,
         "audio.effects_volume = \"-5\" (from KX5_SFX_VOLUME) cannot be used (a whole number from 0 to 100); 0 is "
         "used instead"},
        {"audio.master_volume", "KX5_VOLUME", "150", false, 100, 100,
         "audio.master_volume = \"150\" (from KX5_VOLUME) cannot be used (a whole number from 0 to 100); 100 is used "
         "instead"},
        {"audio.music_volume", "KX5_MUSIC_VOLUME", "loud", false, 70, 70,
         "audio.music_volume = \"loud\" (from KX5_MUSIC_VOLUME) cannot be used (a whole number from 0 to 100); 70 "
         "is used instead"},
        {"display.internal_scale", "KX5_INTERNAL_SCALE", "0", false, 3, 1,
         "display.internal_scale = \"0\" (from KX5_INTERNAL_SCALE) cannot be used (a whole number from 1 to 4); 1 "
         "is used instead"},
        {"net.timeout", "KX5_NET_TIMEOUT", "1", false, 10, 2,
         "net.timeout = \"1\" (from KX5_NET_TIMEOUT) cannot be used (a whole number from 2 to 86400); 2 is used "
         "instead"},
        {"net.timeout", "KX5_NET_TIMEOUT", "3000000", false, 10, 86400,
         "net.timeout = \"3000000\" (from KX5_NET_TIMEOUT) cannot be used (a whole number from 2 to 86400); 86400 "
         "is used instead"},
        {"net.timeout", "KX5_NET_TIMEOUT", "86400", false, 10, 86400, ""},
        {"display.scale", nullptr, nullptr, false, 2, 2,
         "display.scale = \"-3\" cannot be used (a whole number from 1 up); 2 is used instead"},
        {"display.window_width", "KX5_WINDOW_WIDTH", "-5", false, 0, 0,
         "display.window_width = \"-5\" (from KX5_WINDOW_WIDTH) cannot be used (a whole number from 0 up); 0 is "
         "used instead"},
        {"debug.shot_frame", "KX5_SHOT_FRAME", "-1", false, 100, -1, ""},
        {"debug.shot_frame", "KX5_SHOT_FRAME", "soon", false, 100, 100,
         "debug.shot_frame = \"soon\" (from KX5_SHOT_FRAME) cannot be used (a whole number); 100 is used instead"},
        // A switch takes any number but 0 as on, and says so.
        {"display.fullscreen", "KX5_FULLSCREEN", "2", true, 0, 1,
         "display.fullscreen = \"2\" (from KX5_FULLSCREEN) cannot be used (0 or 1); 1 is used instead"},
        {"net.lan", "KX5_NET_LAN", "maybe", true, 1, 1,
         "net.lan = \"maybe\" (from KX5_NET_LAN) cannot be used (0 or 1); 1 is used instead"},
        {"display.vsync", "KX5_VSYNC", "perhaps", true, 0, 0,
         "display.vsync = \"perhaps\" (from KX5_VSYNC) cannot be used (0 or 1); 0 is used instead"},
        {"net.public", "KX5_NET_PUBLIC", "off", true, 1, 0, ""},
        {"gameplay.loop_music", "KX5_LOOP_MUSIC", "1", true, 0, 1, ""},
        // A key without a known range reads as before, without a word.
        {"t.number", "KX5_NUMBER", "abc", false, 42, 42, ""},
    };
    // Two policies show in the rows. A port outside 1 to 65535 falls back to the caller's value,
    // so 65536 gives 27420. Volumes, the internal scale and the timeout move to the nearer end, so
    // a timeout of 1 gives 2 and 3000000 gives 86400. Text that is no number gives the fallback
    // under both.
    for (const row& r : rows) {
        // The reset forgets which keys have been complained about. Without it the second net.port
        // row would stay silent and fail.
        settings_reset();
        if (r.var)
            put(r.var, r.value);
        testing::internal::CaptureStderr();
        const int got = r.as_switch ? settings_bool(r.key, r.fallback) : settings_int(r.key, r.fallback);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, r.want) << r.key << " " << str_or(r.value);
        EXPECT_EQ(log, *r.message ? "pellvane: " + std::string(r.message) + "\n" : "") << r.key;
        // A variable left set would decide a later row that reads the same key from the file.
        if (r.var)
            env.unset(r.var);
    }

    // Said once per key, however often the key is read.
    settings_reset();
    env.set("KX5_NET_PORT", "abc");
    env.set("KX5_VSYNC", "7");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(settings_int("net.port", 27420), 27420);
        EXPECT_EQ(settings_bool("display.vsync", 0), 1);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(log, "net.port = \"abc\""), 1) << log;
    EXPECT_EQ(count_of(log, "display.vsync = \"7\""), 1) << log;
    // Two lines in all, one for each key, after three rounds of reading.
    EXPECT_EQ(count_of(log, "\n"), 2) << log;
}

// Every number and switch key takes its whole range without a word, and is
// named just past either end.
TEST_F(settings_store, each_key_takes_its_range_and_names_what_lies_past_it)
{
    // Switches are tried with 0 and 1, which must pass in silence, and with 2, which counts as on
    // but is named. A switch added to the key table has to be added here by hand.
    const char* switches[] = {
        "display.fullscreen", "display.vsync", "display.skip_movies", "audio.sound", "input.controller",
        "net.lan", "net.public", "gameplay.loop_music", "gameplay.fix_crashes", "gameplay.unlock_hidden_cars",
        "gameplay.play_morrowgast", "gameplay.hidden_arenas", "gameplay.net_drop_stale", "debug.keep_active",
        "debug.keys_log", "debug.frame_clock", "debug.vblank", "debug.debug", "debug.dx_log", "debug.cd_log",
        "debug.net_log", "debug.mixer_log", "debug.trace_files", "debug.pad_log", "debug.virtual_pad",
    };
    // lo and hi are the outermost values taken without a message. INT_MIN or INT_MAX stands for an
    // end that is open.
    struct range {
        const char* key;
        long lo, hi;
    } numbers[] = {
        {"display.scale", 1, INT_MAX},         {"display.window_width", 0, INT_MAX},
        {"display.window_height", 0, INT_MAX}, {"display.internal_scale", 1, 4},
        {"audio.master_volume", 0, 100},       {"audio.effects_volume", 0, 100},
        {"audio.music_volume", 0, 100},        {"net.port", 1, 65535},
        {"net.timeout", 2, 86400},             {"debug.shot_every", 0, INT_MAX},
        {"debug.shot_frame", INT_MIN, INT_MAX}, {"debug.pixel", INT_MIN, INT_MAX},
        {"debug.bpp", INT_MIN, INT_MAX},
    };
    // Reads key from a file that sets it to value; true when nothing was said.
    auto read = [&](const std::string& key, const std::string& value, bool as_switch, int* got) {
        // Splits "net.port" into the heading [net] and the line "port = ...". The value comes from
        // the file, so the expected message has no variable in it. The file is written before the
        // reset, and the read that follows loads it.
        const size_t dot = key.find('.');
        write_ini("[" + key.substr(0, dot) + "]\n" + key.substr(dot + 1) + " = " + value + "\n");
        settings_reset();
        testing::internal::CaptureStderr();
        *got = as_switch ? settings_bool(key.c_str(), 0) : settings_int(key.c_str(), 7);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(log.empty() || log.rfind("pellvane: " + key + " = \"" + value + "\" cannot be used (", 0) == 0)
            << log;
        return log.empty();
    };
    int got = 0;
    for (const char* key : switches) {
        EXPECT_TRUE(read(key, "0", true, &got)) << key;
        EXPECT_EQ(got, 0) << key;
        EXPECT_TRUE(read(key, "1", true, &got)) << key;
        EXPECT_EQ(got, 1) << key;
        EXPECT_FALSE(read(key, "2", true, &got)) << key;
        EXPECT_EQ(got, 1) << key;
    }
    for (const range& r : numbers) {
        for (long v : {r.lo, r.hi}) {
            EXPECT_TRUE(read(r.key, std::to_string(v), false, &got)) << r.key << " " << v;
            EXPECT_EQ(got, v) << r.key;
        }
        // For net.port this tries 0 and 65536. Where an end is INT_MIN or INT_MAX the value past
        // it fits no int and is skipped; working it out needs a long wider than int.
        for (long v : {r.lo - 1, r.hi + 1})
            if (v >= INT_MIN && v <= INT_MAX) {
                EXPECT_FALSE(read(r.key, std::to_string(v), false, &got)) << r.key << " " << v;
            }
        EXPECT_FALSE(read(r.key, "x", false, &got)) << r.key;
        // The fallback is returned as given and not held to the key's range:
        // display.internal_scale takes 1 to 4 and still yields 7 here.
        EXPECT_EQ(got, 7) << r.key;
    }
}

// Ratios wider than 4:3 are taken up to a limit of 2.5, so 32:9, about 3.56, becomes 2.5, and 4:3
// or narrower means off. Among plain numbers 1, 1.3 and 1.85 give 16:9, 2.39 stands for itself and
// 3 is cut to 2.5. Text that is no ratio, or a ratio of 0, gives 0.
TEST_F(settings_store, widescreen_aspect)
{
    write_ini("");
    struct row {
        const char* text;
        double want;
    } rows[] = {
        {"21:9", 21.0 / 9.0}, {"32:9", 2.5},        {"16:9", 16.0 / 9.0}, {"4:3", 0},   {"5:4", 0},
        {"1", 16.0 / 9.0},    {"1.85", 16.0 / 9.0}, {"1.3", 16.0 / 9.0},  {"2.39", 2.39}, {"3", 2.5},
        {"0", 0},             {"1.2:1", 0},         {"0:9", 0},           {"wide", 0},  {"", 0},
    };
    for (const row& r : rows) {
        // The aspect is kept once it has been worked out, so each row needs a reset to have its
        // variable looked at.
        settings_reset();
        env.set("KX5_WIDESCREEN", r.text);
        EXPECT_DOUBLE_EQ(qol_display_aspect(), r.want) << r.text;
        // The variable must be read after qol_display_aspect, as that call brings it up to date.
        EXPECT_DOUBLE_EQ(view_widescreen_aspect, r.want) << r.text;
        EXPECT_EQ(qol_display_active(), r.want > 0) << r.text;
    }
}

// The display line is logged when widescreen is on or the scale ends up above 1. A scale of 0 is
// raised to 1, so that row has the complaint but no display line. The aspect and active calls lie
// inside the capture too and may add nothing.
TEST_F(settings_store, display_geometry_log_and_scale)
{
    write_ini("");
    struct row {
        const char* widescreen;
        const char* scale;
        int want_scale;
        const char* want_log;
    } rows[] = {
        {"1", "2", 2, "pellvane: display: widescreen on (1.778), internal scale 2\n"},
        {"0", "3", 3, "pellvane: display: widescreen off (1.333), internal scale 3\n"},
        {"0", "9", 4,
         "pellvane: display.internal_scale = \"9\" (from KX5_INTERNAL_SCALE) cannot be used (a whole number from 1 to "
         "4); 4 is used instead\n"
         "pellvane: display: widescreen off (1.333), internal scale 4\n"},
        {"0", "0", 1,
         "pellvane: display.internal_scale = \"0\" (from KX5_INTERNAL_SCALE) cannot be used (a whole number from 1 to "
         "4); 1 is used instead\n"},
        {"0", "1", 1, ""},
    };
    for (const row& r : rows) {
        settings_reset();
        env.set("KX5_WIDESCREEN", r.widescreen);
        env.set("KX5_INTERNAL_SCALE", r.scale);
        testing::internal::CaptureStderr();
        EXPECT_EQ(qol_display_scale(), r.want_scale) << r.scale;
        EXPECT_EQ(qol_display_aspect() > 0, r.widescreen[0] == '1');
        EXPECT_EQ(qol_display_active(), r.want_scale > 1 || r.widescreen[0] == '1');
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.want_log);
    }
    // Read once: a later change of the variable is not seen.
    env.set("KX5_INTERNAL_SCALE", "3");
    // The last row left the scale at 1, and without a reset it stays there.
    EXPECT_EQ(qol_display_scale(), 1);
}

// A 4:3 size is widened to 16:9 at the same height, and the width goes to the nearest even number:
// 480 * 16 / 9 = 853.3 gives 854, and 600 * 16 / 9 = 1066.7 gives 1066. Other shapes such as
// 640x400 keep their width, and so do zero and negative sizes, although -4 by -3 has the right
// ratio.
TEST_F(settings_store, wide_width)
{
    write_ini("");
    env.set("KX5_WIDESCREEN", "1");
    struct row {
        int width, height, want;
    } rows[] = {
        {640, 480, 854}, {800, 600, 1066}, {640, 400, 640}, {1024, 768, 1366}, {0, 0, 0}, {-4, -3, -4},
    };
    for (const row& r : rows)
        EXPECT_EQ(qol_display_wide_width(r.width, r.height), r.want) << r.width << "x" << r.height;

    settings_reset();
    env.set("KX5_WIDESCREEN", "0");
    EXPECT_EQ(qol_display_wide_width(640, 480), 640);
}

// A gain is 256 at full volume, and the master volume multiplies the other two. 50 % of 50 % is
// 64, and unset volumes count as 100. Fractions are dropped: 33 % is 84.48 and gives 84, and 1 %
// is 2.56 and gives 2. Values out of range are clamped first, so 150 and -5 act as 100 and 0.
TEST_F(settings_store, volume_gains)
{
    write_ini("");
    struct row {
        const char* master;
        const char* effects;
        const char* music;
        int want_effects, want_music;
    } rows[] = {
        {"50", "50", nullptr, 64, 128},
        {"150", "-5", "100", 0, 256},
        {nullptr, nullptr, nullptr, 256, 256},
        {"100", "33", "1", 84, 2},
        {"0", "100", "100", 0, 0},
    };
    for (const row& r : rows) {
        settings_reset();
        put("KX5_VOLUME", r.master);
        put("KX5_SFX_VOLUME", r.effects);
        put("KX5_MUSIC_VOLUME", r.music);
        // No mixer is linked: its gains count as full.
        EXPECT_EQ(qol_effects_gain(), r.want_effects) << str_or(r.master) << " " << str_or(r.effects);
        EXPECT_EQ(qol_music_gain(), r.want_music) << str_or(r.master) << " " << str_or(r.music);
    }
    env.set("KX5_VOLUME", "100");
    // The last row had the master volume at 0, and no reset came after it.
    EXPECT_EQ(qol_effects_gain(), 0); // cached at the first call
}

TEST_F(settings_store, switches_are_read_once)
{
    write_ini("[gameplay]\nhidden_arenas = 1\nloop_music = on\n");
    // Any number but 0 turns a switch on, and the answer is brought down to 1.
    env.set("KX5_PLAY_MORROWGAST", "2");
    EXPECT_EQ(qol_hidden_arenas(), 1);
    EXPECT_EQ(qol_loop_music(), 1);
    EXPECT_EQ(qol_play_morrowgast(), 1);
    EXPECT_EQ(qol_unlock_hidden_cars(), 0);
    EXPECT_EQ(qol_fix_crashes(), 0);
    // Both switches were asked for above, so these variables come too late to change the answers.
    env.set("KX5_FIX_CRASHES", "1");
    env.set("KX5_UNLOCK_HIDDEN_CARS", "1");
    EXPECT_EQ(qol_fix_crashes(), 0);
    EXPECT_EQ(qol_unlock_hidden_cars(), 0);
}

// qol_controller_default needs the setting on and a controller attached. The first half has the
// setting on but no controller; in the second, KX5_NOJOY=1 turns the setting off, as this variable
// says the opposite of its key.
TEST_F(settings_store, controller_default_without_controllers)
{
    write_ini("");
    // No controller back end is linked here, so no controller is attached.
    EXPECT_EQ(settings_bool("input.controller", 1), 1);
    EXPECT_EQ(qol_controller_default(), 0);
    settings_reset();
    env.set("KX5_NOJOY", "1");
    EXPECT_EQ(settings_bool("input.controller", 1), 0);
    EXPECT_EQ(qol_controller_default(), 0);
}

TEST_F(settings_store, fixed_guards_are_logged_once_each)
{
    testing::internal::CaptureStderr();
    qol_fixed("first");
    qol_fixed("first");
    // Together with "first" these make 32 names, as many as are remembered. "extra" is the 33rd,
    // so it is logged at each call. The names are temporaries and guard31 comes back from another
    // address, so they have to be matched by their text.
    for (int i = 1; i < 32; i++)
        qol_fixed(("guard" + std::to_string(i)).c_str());
    qol_fixed("extra");
    qol_fixed("extra");
    qol_fixed("guard31");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(log, "pellvane: fix_crashes: first\n"), 1);
    EXPECT_EQ(count_of(log, "pellvane: fix_crashes: guard31\n"), 1);
    EXPECT_EQ(count_of(log, "pellvane: fix_crashes: extra\n"), 2);
    // One line for "first", 31 for the guards and two for "extra" make 34.
    EXPECT_EQ(count_of(log, "\n"), 34);
}

// APPDATA comes before XDG_CONFIG_HOME, which comes before .config in HOME; without any of them
// .config in the current folder is used. A variable set to nothing counts as unset and passes the
// choice on to the next.
TEST_F(settings_store, the_settings_folder)
{
    struct row {
        bool appdata, xdg, home; // unset when false
        const char* empty;      // one of them set but empty
        const char* want;       // below the test root; "." is the current folder
    } rows[] = {
        {true, true, true, nullptr, "appdata/Pellvane"},
        {true, true, true, "APPDATA", "xdg/Pellvane"},
        {false, true, true, nullptr, "xdg/Pellvane"},
        {false, true, true, "XDG_CONFIG_HOME", "home/.config/Pellvane"},
        {false, false, true, nullptr, "home/.config/Pellvane"},
        {false, false, false, nullptr, "./.config/Pellvane"},
        {false, false, true, "HOME", "./.config/Pellvane"},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = env.root.mkdir("cwd");
    // Two rows resolve to a relative path, so the case moves into a folder of its own to keep
    // their files below the test root.
    ASSERT_EQ(chdir(here.c_str()), 0);
    for (const row& r : rows) {
        settings_reset();
        put("APPDATA", r.appdata ? env.appdata.c_str() : nullptr);
        put("XDG_CONFIG_HOME", r.xdg ? env.xdg.c_str() : nullptr);
        put("HOME", r.home ? env.home.c_str() : nullptr);
        // This has to follow the three calls above, which would otherwise put the full value back.
        if (r.empty)
            env.set(r.empty, "");
        std::string want = r.want[0] == '.' ? r.want : env.root.path + "/" + r.want;
        testing::internal::CaptureStderr();
        EXPECT_EQ(std::string(settings_dir()), want) << r.want;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(settings_file()), want + "/pellvane.ini");
        EXPECT_TRUE(kit::file_exists(want + "/pellvane.ini")) << want;
    }
    // The same file by its full path, which proves that "./.config" was taken from the folder
    // entered above.
    EXPECT_TRUE(kit::file_exists(here + "/.config/Pellvane/pellvane.ini"));

    settings_reset();
    std::string named = env.root.file("elsewhere.ini");
    // KX5_SETTINGS names the file itself, so the choice of folder no longer matters for it.
    env.set("KX5_SETTINGS", named.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::string(settings_file()), named);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kit::file_exists(named));
    // The current folder belongs to the whole process, so later cases need it restored.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(settings_store, the_registry_file_and_the_older_copy)
{
    // As 7 and 256 share no factor, the bytes run through all 256 values, zeros and line breaks
    // among them. A copy made as text or stopped at a zero byte would differ.
    std::string old_bytes;
    for (int i = 0; i < 10000; i++)
        old_bytes += char(i * 7);
    struct row {
        const char* old_at;   // where the older file lies, below the test root (null: nowhere)
        bool xdg;             // XDG_CONFIG_HOME set
        const char* registry; // KX5_REGISTRY below the test root (null: unset)
        bool exists;          // a registry file is already at the path
        const char* want;     // the path, below the test root
        bool copied;
    } rows[] = {
        {"xdg/openkx5/registry.txt", true, nullptr, false, "appdata/Pellvane/registry.txt", true},
        {"home/.config/openkx5/registry.txt", false, nullptr, false, "appdata/Pellvane/registry.txt", true},
        {"home/.config/openkx5/registry.txt", true, nullptr, false, "appdata/Pellvane/registry.txt", false},
        {"xdg/openkx5/registry.txt", true, nullptr, true, "appdata/Pellvane/registry.txt", false},
        {"xdg/openkx5/registry.txt", true, "mine/reg.txt", false, "mine/reg.txt", true},
        {nullptr, true, nullptr, false, "appdata/Pellvane/registry.txt", false},
    };
    // The older file is looked for below XDG_CONFIG_HOME when that is set and below HOME's .config
    // otherwise, not in both: the third row has it in the home folder while XDG_CONFIG_HOME is
    // set, and nothing is copied. A registry file already in place is kept. With KX5_REGISTRY the
    // copy goes to the path named there.
    for (const row& r : rows) {
        // Each row gets a fresh root and environment, so a copy made by one cannot be found by the
        // next.
        kit::test_env local;
        settings_reset();
        // With a settings file in place no message about writing the defaults can get into the log
        // compared below.
        local.root.write("appdata/Pellvane/pellvane.ini", "");
        if (!r.xdg)
            local.unset("XDG_CONFIG_HOME");
        if (r.old_at)
            local.root.write(r.old_at, old_bytes);
        if (r.registry) {
            local.root.mkdir("mine");
            local.set("KX5_REGISTRY", local.root.file(r.registry).c_str());
        }
        std::string want = local.root.file(r.want);
        if (r.exists)
            local.root.write(r.want, "K\tHKLM\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(std::string(settings_registry_file()), want);
        std::string log = testing::internal::GetCapturedStderr();
        if (r.copied) {
            EXPECT_EQ(kit::read_file(want), old_bytes) << r.want;
            EXPECT_EQ(log, "pellvane: the game's saved settings copied from " + local.root.file(r.old_at) + " to " +
                               want + "\n");
        } else {
            EXPECT_EQ(log, "");
            // When there is nothing to copy, asking for the path must not create the file.
            EXPECT_EQ(kit::file_exists(want), r.exists) << r.want;
            if (r.exists) {
                EXPECT_EQ(kit::read_file(want), "K\tHKLM\n");
            }
        }
    }
}

TEST_F(settings_store, concurrent_first_readers_load_once)
{
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, and each thread writes its own
    // element, so no lock is needed. i is captured by value, as the loop goes on changing it.
    std::vector<std::string> answers(8);
    for (int i = 0; i < 8; i++)
        threads.emplace_back([&answers, i] { answers[i] = settings_str("display.scale", "fb"); });
    for (std::thread& t : threads)
        t.join();
    // The threads are joined by now, so the captured text is complete and the answers can be read.
    // Each answer must be the default from the file, "2"; "fb" would mean that a thread looked
    // into the store before it was loaded.
    EXPECT_EQ(count_of(testing::internal::GetCapturedStderr(), "wrote the default settings"), 1);
    for (const std::string& a : answers)
        EXPECT_EQ(a, "2");
}

} // namespace
} // namespace settings_test
