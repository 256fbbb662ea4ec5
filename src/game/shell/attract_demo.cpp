#include "game/shell/attract_demo.h"

#include "game/shell/game_setup.h"
#include "game/shell/match_screens.h"
#include "host/gamelib/core_rt.h"

namespace {

// The set-up fields a demo keeps, as runs of bytes; the counted runs take
// the player or opponent count the set-up held.
enum class count { none, players, opponents };
struct kept_run {
    uint32_t at, bytes;
    count by;
};
constexpr kept_run kept_runs[] = {
    {GS_PLAYER_CARS, 0, count::players}, {GS_OPPONENT_CARS, 0, count::opponents}, {GS_TRIES, 0, count::players},
    {GS_LEVEL, 4, count::none},          {36, 4, count::none},                    {GS_DIFFICULTY, 2, count::none},
    {GS_PLAYER_BYTES, 0, count::players}, {GS_MUSIC_VOLUME, 2, count::none},
};

// Copies the kept runs between the set-up and the host copy, by the counts
// that the copy holds.
void copy_runs(const ShellContext* c, uint8_t (&copy)[GS_BYTES], bool to_copy)
{
    const uint8_t players = copy[GS_PLAYERS], opponents = copy[GS_OPPONENTS];
    for (const kept_run& r : kept_runs) {
        const uint32_t n = r.by == count::players ? players : r.by == count::opponents ? opponents : r.bytes;
        for (uint32_t i = 0; i < n && r.at + i < GS_BYTES; i++) {
            if (to_copy)
                copy[r.at + i] = sh_rd8(c, GS_BLOCK + r.at + i);
            else
                sh_wr8(c, GS_BLOCK + r.at + i, copy[r.at + i]);
        }
    }
}

} // namespace

uint32_t attract_demo(ShellContext52* c52, uint32_t idle_screen)
{
    const ShellContext* c = &c52->base;
    uint8_t copy[GS_BYTES] = {};
    for (uint32_t i = 0; i <= GS_PICKING; i++)
        copy[i] = sh_rd8(c, GS_BLOCK + i);
    copy_runs(c, copy, true);

    sh_wr8(c, GS_BLOCK + GS_PLAYERS, 1);
    sh_wr8(c, GS_BLOCK + GS_TYPE, 0);
    sh_wr8(c, GS_BLOCK + GS_FIRST_SLOT, 1);
    sh_wr8(c, GS_BLOCK + GS_LEVEL, sh_rd8(c, SH_DEMO_LEVEL));
    sh_wr8(c, GS_BLOCK + GS_PLAYER_CARS, uint8_t(kx5_rand() % 13));
    sh_wr8(c, GS_BLOCK + GS_OPPONENTS, DEMO_OPPONENTS);
    sh_fill(c, GS_BLOCK + GS_OPPONENT_CARS, GS_CAR_NONE, 13);
    sh_pick_opponents(c);
    sh_call(c, gf::display_flip_n, 0);
    sh_call(c, gf::session_run, GS_BLOCK);

    for (uint32_t i = 0; i <= GS_PICKING; i++)
        sh_wr8(c, GS_BLOCK + i, copy[i]);
    copy_runs(c, copy, false);
    const int8_t level = int8_t(sh_rd8(c, SH_DEMO_LEVEL));
    sh_wr8(c, SH_DEMO_LEVEL, level < int8_t(DEMO_LAST_LEVEL) ? uint8_t(level + 1) : 1);
    return idle_screen;
}
