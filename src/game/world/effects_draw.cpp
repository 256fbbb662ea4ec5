/*
 * Draws each live particle and sprite by refilling one caller-supplied primitive with position,
 * frame and size, then submitting it with poly_setup. Settings written before a loop are not
 * repeated for its items, so an item's own values must be in place before its submit. The text
 * functions share one font lookup: the width query reads the glyph table directly, while the
 * centred print measures the text, sets the shared pen and lets font_print hand its packets back
 * through a callback.
 */
#include "game/world/effects_draw.h"

#include "game/guest/calls.h"
#include "game/round_view/fonts.h"
#include "game/cars/weapon_pools.h"
#include "host/runtime/guest_mem.h"

#include <string>

namespace {

using namespace fx_draw;

// A frame of the sprite store: u, v, width, height, page.
void texture(const cb_env* e, uint32_t prim, sprite_rect rect)
{
    cb_call(e, gf::prim_set_uv_rect, prim, rect.u().get(), rect.v().get(), rect.width().get(), rect.height().get());
    cb_call(e, gf::prim_set_word, prim, rect.page().get());
}

void place(const cb_env* e, uint32_t prim, guest::array<int32_t, 3> position)
{
    cb_call(e, gf::prim_set_vec, prim, 0, uint32_t(position[0].get()), uint32_t(position[1].get()),
            uint32_t(position[2].get()));
}

// Fonts past the eight the game sets up measure and print nothing.
font_record font_of(uint32_t font)
{
    if (font >= FONT_COUNT)
        return {nullptr, 0};
    // A zero table address becomes a null glyph pointer, which the width query takes as a missing
    // font and answers with 0.
    const uint32_t data = fonts_block.glyph_tables()[font];
    return {data ? g_span(data, FONT_GLYPHS * GLYPH_SIZE).data() : nullptr, fonts_block.spacings()[font]};
}

// The font code holds host pointers but AddPrim takes a guest address, so the packet's distance
// from the start of guest memory is passed. The packet must therefore lie inside guest memory.
void add_prim(void* user, uint8_t* packet)
{
    const cb_env* e = static_cast<const cb_env*>(user);
    cb_call(e, gf::AddPrim, uint32_t(packet - g_span(0, 1).data()));
}

} // namespace

void cb_fx_particles_draw(const cb_env* e, uint32_t prim, uint32_t view)
{
    cb_call(e, gf::prim_init, prim, KIND_SPRITE);
    cb_call(e, gf::prim_set_vec, prim, 1, PARTICLE_SIZE, PARTICLE_SIZE, 0);
    cb_call(e, gf::prim_set_corner_kind, prim, 0);
    cb_call(e, gf::prim_set_fixed_depth, prim, 0, 0);
    cb_call(e, gf::prim_set_rgb, prim, 0, 255, 255, 255);
    for (int i = 0; i < impact_particle_record::count; i++) {
        const impact_particle_record q = impact_particle_record::at(i);
        if (q.life() < 1)
            continue;
        place(e, prim, q.position());
        texture(e, prim, sprite_frame(q.animation(), q.frame()));
        cb_call(e, gf::poly_setup, view, prim);
    }
}

void cb_fx_sprites_draw(const cb_env* e, uint32_t prim, uint32_t view, int32_t skip)
{
    cb_call(e, gf::prim_init, prim, KIND_SPRITE);
    cb_call(e, gf::prim_set_semi_transparent, prim, 1);
    cb_call(e, gf::fx_impact_particles_draw, view, uint32_t(skip));
    for (int i = 0; i < fx_sprite_record::count; i++) {
        const fx_sprite_record s = fx_sprite_record::at(i);
        // Read as signed, so a stored byte of 128 or more is negative and the sprite is passed
        // over. With a positive skip, a sprite at counter 1 with no passes is left out too.
        const int8_t counter = int8_t(s.tick_counter());
        if (counter < 0 || (skip > 0 && counter == 1 && s.passes() == 0))
            continue;
        // The source's three coordinates are copied into the record before place() reads it, so a
        // following sprite is drawn where its source is now.
        if (s.follow())
            g_move(s.position().address(), s.source(), 12);
        const uint8_t mode = s.draw_mode();
        cb_call(e, gf::prim_set_fixed_depth, prim, mode == 8 ? 1u : 0u, mode == 1 ? uint32_t(-8) : mode == 8 ? 8u : 0u);
        if (s.coloured())
            cb_call(e, gf::prim_set_rgb, prim, 0, s.rgb()[0].get(), s.rgb()[1].get(), s.rgb()[2].get());
        // Counter 7 at 2 ticks per frame shows frame 3.
        const uint32_t frames = s.frames(), ticks = s.ticks_per_frame();
        // A sprite of no ticks per frame shows its first frame rather than divide by zero.
        const uint32_t frame = ticks ? uint32_t(counter) / ticks : 0;
        texture(e, prim, sprite_frame(frames, int32_t(frame)));
        // The size code counts eighths of the first frame's width: width 32 and code 12 give 48.
        // Using frame 0 keeps the size steady when later frames differ in width.
        const uint32_t size = uint32_t(sprite_frame(frames, 0).width() * s.size_code()) >> 3;
        place(e, prim, s.position());
        cb_call(e, gf::prim_set_vec, prim, 1, size, size, 0);
        cb_call(e, gf::prim_set_corner_kind, prim, s.blend() == 1 ? 1u : 0u);
        cb_call(e, gf::poly_setup, view, prim);
    }
    draw_parity = uint8_t(1 - draw_parity);
}

int32_t cb_font_char_width(uint32_t font, uint8_t c)
{
    if (c == '\n' || c == '\r')
        return 0;
    const font_record f = font_of(font);
    return f.glyphs ? f.glyphs[GLYPH_SIZE * uint32_t(font_glyph(c)) + 2] + f.spacing : 0;
}

int32_t cb_font_print_centered(const cb_env* e, uint32_t font, int32_t x, int32_t y, uint32_t text)
{
    const font_record f = font_of(font);
    const std::string s = g_str(text, TEXT_MAX);
    const int32_t width = font_string_width(&f, s.c_str());
    fonts_block.pen_y() = y;
    // Half the width is taken off x: a text 101 wide centred on 160 starts at 110.
    fonts_block.pen_x() = x - (width >> 1);
    // The printing moves the pen and fills the font's sprite template in place.
    int32_t* pen = reinterpret_cast<int32_t*>(g_span(fonts_block.pen_x().address(), 8).data());
    // The span covers two int32, so pen_y must directly follow pen_x in guest memory.
    const font_pen p{pen,
                     pen + 1,
                     fonts_block.texel(font).base_u(),
                     fonts_block.texel(font).base_v(),
                     g_span(fonts_block.sprite_template(font), FONT_SPRITE_SIZE).data(),
                     add_prim,
                     const_cast<cb_env*>(e)};
    return font_print(&f, &p, s.c_str());
}
