// Widget drawing: the bitmap pictures of owner-drawn buttons (resource,
// palette and pixel bits), the choice of picture by state, captions with
// their shadow, focus frames, and the colours and brushes of paint messages.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A widget's picture slots and a text button's colours are the views of
// widgets.h (picture_slot, button_widget).
// The global handle of the palette being built.
constexpr uint32_t EN_PALETTE_MEMORY = 0xbdfb34;
namespace engine_words {
constexpr guest::ref<uint32_t> palette_memory{EN_PALETTE_MEMORY};
} // namespace engine_words

uint32_t bitmap_load(const rt_callbacks* cb, uint32_t slot, uint32_t module, uint32_t name);
uint32_t palette_create(const rt_callbacks* cb, uint32_t slot);
uint32_t gdi_free(const rt_callbacks* cb, uint32_t slot);
uint32_t dib_stretch(const rt_callbacks* cb, uint32_t slot, uint32_t dc, uint32_t dest, uint32_t src);
uint32_t widget_set_keys(const rt_callbacks* cb, uint32_t w, uint32_t id1, uint32_t id2, uint32_t id3);
uint32_t widget_set_keys_alt(const rt_callbacks* cb, uint32_t w, uint32_t id1, uint32_t id2, uint32_t id3);
uint32_t widget_set_second_flag_pictures(const rt_callbacks* cb, uint32_t w, uint32_t id1, uint32_t id2, uint32_t id3);
uint32_t load_state0_pictures(const rt_callbacks* cb, uint32_t w, uint32_t base, uint32_t first,
                                 uint32_t second, uint32_t disabled);
uint32_t load_state0_picture_ids(const rt_callbacks* cb, uint32_t w, uint32_t base, uint32_t first, uint32_t second,
                           uint32_t disabled);
uint32_t widget_draw_bitmap(const rt_callbacks* cb, uint32_t w, uint32_t dc, uint32_t rect, uint32_t state,
                                uint32_t disabled, uint32_t first, uint32_t second);
uint32_t widget_draw_item(const rt_callbacks* cb, uint32_t w, uint32_t dis, uint32_t third);
uint32_t text_button_draw_item(const rt_callbacks* cb, uint32_t w, uint32_t dis);
uint32_t button_text_draw(const rt_callbacks* cb, uint32_t w, uint32_t dc, uint32_t rect, uint32_t text,
                              uint32_t pressed, uint32_t shadowed);
uint32_t draw_focus_frame(const rt_callbacks* cb, uint32_t w, uint32_t dc, uint32_t rect, uint32_t show);
uint32_t widget_paint_colors(const rt_callbacks* cb, uint32_t w, uint32_t dc);
uint32_t brush_set(const rt_callbacks* cb, uint32_t w, uint32_t colour);
uint32_t brush_free(const rt_callbacks* cb, uint32_t w);
uint32_t fill_rect_btnface(const rt_callbacks* cb, uint32_t w, uint32_t dc, uint32_t rect);
