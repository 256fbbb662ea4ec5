// Game functions and guest data that the shell's round services (targets,
// target actors, level events, the car-state packet) share.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// The explosions and smokes that bursts pick among.
enum class sh_fx {
    explosion8, explosion12, explosion16, explosion24, explosion48, smoke, smoke_small, smoke_a2, smoke_a8
};

// One of them at a position, with (position, 0).
inline void sh_fx_at(const ShellContext* c, sh_fx f, uint32_t p)
{
    switch (f) {
    case sh_fx::explosion8:
        sh_call(c, gf::fx_explosion8, p, 0);
        break;
    case sh_fx::explosion12:
        sh_call(c, gf::fx_explosion12, p, 0);
        break;
    case sh_fx::explosion16:
        sh_call(c, gf::fx_explosion16, p, 0);
        break;
    case sh_fx::explosion24:
        sh_call(c, gf::fx_explosion24, p, 0);
        break;
    case sh_fx::explosion48:
        sh_call(c, gf::fx_explosion48, p, 0);
        break;
    case sh_fx::smoke:
        sh_call(c, gf::fx_smoke, p, 0);
        break;
    case sh_fx::smoke_small:
        sh_call(c, gf::fx_smoke_small, p, 0);
        break;
    case sh_fx::smoke_a2:
        sh_call(c, gf::fx_smoke_a2, p, 0);
        break;
    case sh_fx::smoke_a8:
        sh_call(c, gf::fx_smoke_a8, p, 0);
        break;
    }
}

// Places the following sounds at a position against the listener.
inline void sh_sound_place(const ShellContext* c, uint32_t position)
{
    if (sh_call(c, gf::camera_variant))
        sh_call(c, gf::listener_locate_with, position, ~0u);
    else
        sh_call(c, gf::listener_locate, position);
}
