/*
 * Reads the set-up block and turns car and level numbers into guest addresses of their names. The
 * name lookups check their range and fall back to a fixed text, so an odd number from the game
 * cannot index past a table. The tables count from 0, so functions that take levels from 1
 * subtract one first.
 */
#include "game/shell/game_setup.h"

namespace {

constexpr uint32_t car_name[GS_CARS] = {0x4e249f, 0x4e24aa, 0x4e24b3, 0x4e24bb, 0x4e24c5, 0x4e24d1, 0x4e24d9, 0x4e24e1,
                                        0x4e24ea, 0x4e24f2, 0x4e24f7, 0x4e2500, 0x4e250e, 0x4e2507, 0x4e251a};
constexpr uint32_t level_short[GS_LEVELS] = {0x4e2430, 0x4e243c, 0x4e2461, 0x4e2458, 0x4e2467, 0x4e2443,
                                             0x4e2470, 0x4e244e, 0x4e2491, 0x4e2478, 0x4e247e, 0x4e2487};
constexpr uint32_t level_long[GS_LEVELS] = {0x4e2308, 0x4e2328, 0x4e238c, 0x4e2377, 0x4e23a8, 0x4e233f,
                                            0x4e23c0, 0x4e235a, 0x4e2422, 0x4e23db, 0x4e23f3, 0x4e240a};
// By level from 1: level 7 has ten opponents, levels 9 to 12 have none.
constexpr uint8_t opponents[GS_LEVELS] = {7, 6, 7, 7, 7, 8, 10, 9, 0, 0, 0, 0};
// Level 9's place in the tables: what an unknown level shows.
constexpr int fallback_level = 8;

uint32_t level_text(const uint32_t (&table)[GS_LEVELS], uint8_t index)
{
    return table[index < GS_LEVELS ? index : fallback_level];
}

} // namespace

uint32_t sh_game_type(const ShellContext*)
{
    return the_game_setup.game_type();
}

uint32_t sh_game_event_type(const ShellContext*)
{
    return the_game_setup.level();
}

uint32_t sh_game_mode(const ShellContext*, uint32_t i)
{
    // Any index is the game's to pass: a byte past guest memory reads 0.
    const auto tries = the_game_setup.tries()[i];
    // The address is formed first and read only if it lies inside guest memory.
    return tries.address() < GUEST_SIZE ? tries.get() : 0;
}

uint32_t sh_level_display_name(uint8_t level)
{
    // Level 0 wraps to 255, fails the range check and so shows level 9's text, as does level 13.
    return level_text(level_long, uint8_t(level - 1));
}

uint32_t sh_level_short_name(uint8_t level)
{
    return level_text(level_short, uint8_t(level - 1));
}

uint32_t sh_car_display_name(uint8_t car)
{
    return car < GS_CARS ? car_name[car] : T_NO_CAR;
}

uint32_t sh_tournament_opponents(uint8_t level)
{
    const uint8_t k = uint8_t(level - 1);
    return k < GS_LEVELS ? opponents[k] : 0;
}

uint32_t sh_menu_random_car_text()
{
    return T_RANDOM_CAR;
}

uint32_t sh_menu_level_name_text(uint8_t level)
{
    return level_text(level_long, level);
}

uint32_t sh_car_unlocked(const ShellContext*, uint32_t car)
{
    if (car == 12)
        return car12_unlocked != 0;
    if (car == 13)
        return car13_unlocked != 0;
    return 1;
}

uint32_t sh_menu_car_name_text(const ShellContext* c, uint32_t car)
{
    const uint8_t type = the_game_setup.game_type();
    // The callback is asked only for game types 5 to 7, and a null one counts as not taken. The
    // cast to 32 bits matters: a result of 0x00000000ffffffff equals -1 only after it.
    if (type >= GS_NET_FIRST && type <= GS_NET_LAST && c->cb_car_taken &&
        int32_t(c->cb_car_taken(c->user, car)) != -1)
        return T_CAR_TAKEN;
    return sh_car_display_name(uint8_t(car));
}
