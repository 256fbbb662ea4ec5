// The single-player menu: a tournament, a single arena or a password; leaving
// through a button sets the game set-up up for one player of that kind.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

constexpr uint32_t SH_SINGLE_MENU_FRAME = 1604;
// The three buttons, by the order of their selection indexes.
constexpr uint32_t SM_TOURNAMENT = 776, SM_ARENA = 608, SM_PASSWORD = 692;
constexpr uint32_t SCR_PASSWORD_ENTRY = 0x47a0a4;

// Runs the menu in the frame F; the guest address of the next screen.
uint32_t single_menu(const ShellContext* c, uint32_t frame);
