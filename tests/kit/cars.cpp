/*
 * Writes a small x86 routine into a game image at CARSTATS_SETUP: it compares bx with 16, 32 and
 * 192 in turn, stores that type's words relative to ecx, and returns without a store otherwise.
 */
#include "kit/cars.h"

#include "game/cars/type_stats.h"
#include "mkgame/x86.h"

namespace kit {

using mkgame::game_image;
using mkgame::x86;

void add_car_stats(pe_builder& pe)
{
    x86 c(CARSTATS_SETUP);
    const int not16 = c.label(), not32 = c.label(), done = c.label();
    c.prologue().cmp_bx(16).jcc(x86::NE, not16).mov16(x86::ECX, 82, 200).mov16(x86::ECX, 72, 60).ret();
    c.at(not16).cmp_bx(32).jcc(x86::NE, not32).mov16(x86::ECX, 82, 150).ret();
    c.at(not32).cmp_bx(192).jcc(x86::NE, done).mov16(x86::ECX, 66, 20).at(done).ret();
    pe.poke(CARSTATS_SETUP, c.code());
}

pe_builder car_stats_image()
{
    pe_builder pe = game_image();
    add_car_stats(pe);
    return pe;
}

} // namespace kit
