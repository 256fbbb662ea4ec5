// What the tests that run the program as a player does share: the hash of a
// screenshot (a rectangle of it left out, where an animation runs) and the
// search for reviewed pictures among a run's screenshots.
#pragma once
#include "kit/env.h"
#include "kit/process.h"
#include "mkgame/game.h"

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace kit {

struct rect {
    int left, top, right, bottom;
};

struct shot_picture {
    bool read = false;
    uint64_t hash = 0;
};

// FNV-1a over a 640 x 480 screenshot's pixels, those inside the mask left out.
shot_picture shot_hash(const std::string& path, const rect* mask);

// Writes the synthetic game into folder as mkgame::write_game does: a copy of
// the one this test program wrote first into the build's folder of them,
// written once per variant and build, not again by every case. False when
// it could not be written.
bool synthetic_game(const std::string& folder, mkgame::game_variant variant = mkgame::game_variant::standard);

// The screenshots of a folder in the order they were taken.
std::vector<std::string> shot_files(const std::string& folder);

// Each screen's reviewed picture shows up, in this order, among the folder's
// screenshots (the screen named masked_screen with the mask left out). The
// answer is empty when all do; otherwise it names the first one missing, and
// every distinct screenshot after the last one found is kept in the tests'
// output folder under the prefix for a look.
std::string find_pictures(const std::string& folder, const std::vector<std::pair<const char*, uint64_t>>& screens,
                          const std::string& prefix, const rect* mask = nullptr, const char* masked_screen = "");

// How often text occurs in a run's output.
size_t count_text(const std::string& output, const std::string& text);

// The game's registry file with one saved game in slot 1 (the value SAVE1 of
// the game's key, a 160-byte record): the name "ACE", the first player's car,
// the tournament's event and the tries left.
std::string registry_with_a_save(int car, int event, int tries);

// Lines of a run (a frame log, a car trace) against the reviewed ones kept in
// the file at `path`: empty when they are the same; otherwise the answer names
// the first line that differs, and the run's lines are written to the tests'
// output folder under `name`, to be reviewed and, after a deliberate change,
// copied over the kept file.
std::string compare_reviewed(const std::vector<std::string>& got, const std::string& path, const std::string& name);

// One car of a line of the car trace (KX5_CAR_TRACE): its position x, y and
// height, heading, speed and health.
struct car_state {
    int x, y, z, heading, speed, health;
};
// The car trace's frames, each with its cars in the line's order (human cars
// first); empty when the file cannot be read.
std::vector<std::vector<car_state>> car_trace(const std::string& path);

// The repeatable round: from the title into a round of the synthetic arena
// (single player, the arena, a car, two opponents, the globe, the line-up),
// each key held half a second; then the player accelerates, turns and fires
// the machine gun. The script counts frames of 1/60 s of the game's clock,
// which the front end's waits move on without presenting: with the frame
// clock on, the round's first frame is about the 1,380th presented, and by
// the 1,750th the player's car has driven into a wall.
extern const char* const ROUND_KEYS;
// Runs the program (its path) on the game folder with those keys, the frame clock on and
// no wait for the screen, until it has presented frame `last`, then ends it;
// `more` adds variables (the frame log, the car trace, the internal scale).
// `keys` replaces the key script (the same menus first).
run_result play_round(const std::string& program, const std::string& game, int last,
                      const std::vector<std::string>& more, int timeout_seconds, const char* keys = ROUND_KEYS);
// Whether the run reached frame `last`.
bool reached_frame(const run_result& r, int last);

// A whole run from the title with a key script on the frame clock, its
// records kept in the folder `out`: screenshots every `shot_every`
// frames in out/shots, the car trace, the frame log and the call coverage.
struct scripted_run {
    run_result run;
    std::vector<std::string> frames; // the frame log's lines of the round (those with the cars' poses)
    std::vector<std::vector<car_state>> cars;
    std::string calls; // the game functions the program reached ("address\tname" lines)
    std::string shots; // the screenshots' folder
};
// `more` adds variables; the run counts in the test run's call coverage.
scripted_run run_scripted(const std::string& program, const std::string& game, const temp_dir& out,
                          const std::string& keys, int shot_every, const std::vector<std::string>& more,
                          int timeout_seconds);

// Starts make(i) for each i below n side by side, each in a thread of its
// own when wanted(i), otherwise deferred (run only if its result is asked).
template <typename F>
auto side_by_side(size_t n, const std::function<bool(size_t)>& wanted, F make)
{
    std::vector<std::future<decltype(make(size_t{}))>> runs;
    for (size_t i = 0; i < n; i++)
        runs.push_back(std::async(wanted(i) ? std::launch::async : std::launch::deferred, make, i));
    return runs;
}
// Copies a run's folder to keep/name (replacing what is there) when keep is
// not empty: a test's folder for looking at the runs afterwards.
void keep_outputs(const std::string& keep, const std::string& name, const temp_dir& out);
// What a run that the title's question ends shows: exit code 0, the
// question asked, no stop.
void expect_quit_by_the_title(const run_result& run);

} // namespace kit
