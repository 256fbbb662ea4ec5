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
constexpr game_setup gs = the_game_setup;
const kept_run kept_runs[] = {
    {gs.player_cars().address(), 0, count::players},
    {gs.opponent_cars().address(), 0, count::opponents},
    {gs.tries().address(), 0, count::players},
    {gs.level().address(), 4, count::none},
    {gs.word_36().address(), 4, count::none},
    {gs.difficulty().address(), 2, count::none},
    {gs.player_bytes().address(), 0, count::players},
    {gs.music_volume().address(), 2, count::none},
};

// The host copy holds each byte at its place in the block.
struct setup_copy {
    uint8_t bytes[game_setup::size] = {};
    uint8_t& at(uint32_t address) { return bytes[address - gs.address()]; }
};

// Copies the kept runs between the set-up and the host copy, by the counts
// that the copy holds.
void copy_runs(setup_copy& copy, bool to_copy)
{
    const uint8_t players = copy.at(gs.player_count().address()),
                  opponents = copy.at(gs.opponent_count().address());
    for (const kept_run& r : kept_runs) {
        const uint32_t n = r.by == count::players ? players : r.by == count::opponents ? opponents : r.bytes;
        for (uint32_t i = 0; i < n && r.at + i < gs.address() + game_setup::size; i++) {
            const guest::ref<uint8_t> byte{r.at + i};
            if (to_copy)
                copy.at(byte.address()) = byte;
            else
                byte = copy.at(byte.address());
        }
    }
}

// The five bytes from the game type to the opponent being picked.
constexpr guest::array<uint8_t, 5> head{gs.address()};

} // namespace

uint32_t attract_demo(ShellContext52* c52, uint32_t idle_screen)
{
    const ShellContext* c = &c52->base;
    setup_copy copy;
    for (uint32_t i = 0; i < head.size(); i++)
        copy.bytes[i] = head[i];
    copy_runs(copy, true);

    gs.player_count() = 1;
    gs.game_type() = 0;
    gs.first_player_slot() = 1;
    gs.level() = demo_level;
    gs.player_cars()[0] = uint8_t(kx5_rand() % 13);
    gs.opponent_count() = DEMO_OPPONENTS;
    // Past the nine opponent slots: the byte after them and the first tries.
    for (uint32_t k = 0; k < 13; k++)
        gs.opponent_cars()[k] = GS_CAR_NONE;
    sh_pick_opponents(c);
    sh_call(c, gf::display_flip_n, 0);
    sh_call(c, gf::session_run, gs.address());

    for (uint32_t i = 0; i < head.size(); i++)
        head[i] = copy.bytes[i];
    copy_runs(copy, false);
    const int8_t level = int8_t(demo_level.get());
    demo_level = level < int8_t(DEMO_LAST_LEVEL) ? uint8_t(level + 1) : uint8_t(1);
    return idle_screen;
}
