// The effects drawn into the frame: the impact particles and every live sprite
// as camera-facing textured quads, one engine primitive each; and the two font
// operations of the combat screens.
#pragma once
#include "game/combat/round.h"
#include "game/round_view/fonts.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace fx_draw {
constexpr uint32_t PRIM_SIZE = 124, KIND_SPRITE = 5;
constexpr int32_t PARTICLE_SIZE = 20;
constexpr uint32_t FONT_GLYPHS = 77, GLYPH_SIZE = 6, TEXT_MAX = 1024;
} // namespace fx_draw
// Flipped by every sprite drawing.
constexpr guest::ref<uint8_t> draw_parity{0x501f24};

// prim is the guest address of the 124-byte primitive the drawing fills.
void cb_fx_particles_draw(const cb_env* e, uint32_t prim, uint32_t view);
void cb_fx_sprites_draw(const cb_env* e, uint32_t prim, uint32_t view, int32_t skip);
int32_t cb_font_char_width(uint32_t font, uint8_t c);
// Prints the text (a guest address) centred on x; what the printing returns.
int32_t cb_font_print_centered(const cb_env* e, uint32_t font, int32_t x, int32_t y, uint32_t text);
