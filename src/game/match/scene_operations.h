// Small operations of the front-end scripts: leaving a Scene, copying one
// choice into another, a text entry's drawing, stepping the focus and the
// widget of the audio screen.
#pragma once
#include "host/runtime/bind.h"
#include "game/match/scene_commands.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace scene_ops {
constexpr uint32_t PEN = 0xc8bfc8, ITEMS = 0xc8bfd4, WIDGET_CLASS = 0x4e5ca8;

// The flag command: the items whose choices it copies, from and to.
struct flag_command : guest::record<flag_command, 24> {
    using record::record;
    auto head() const { return block<command_head, 0>(); }
    auto from() const { return field<uint32_t, 16>(); }
    auto to() const { return field<uint32_t, 20>(); }
};

// A text entry: shown flag, font, text, centred flag and place.
struct text_entry : guest::record<text_entry, 94> {
    using record::record;
    auto visible() const { return field<uint16_t, 12>(); }
    auto font() const { return field<uint8_t, 80>(); }
    auto text() const { return field<uint32_t, 84>(); }
    auto centered() const { return field<uint8_t, 88>(); }
    auto x() const { return field<int16_t, 90>(); }
    auto y() const { return field<int16_t, 92>(); }
};
} // namespace scene_ops

// unlisted_scene_select: marks the command's Scene done with its exit mode
// and the screen that mode leads to.
void scene_select(const rt_callbacks* cb, uint32_t command);
// unlisted_scene_flag: copies the first item's current choice to the second.
void scene_flag(const rt_callbacks* cb, uint32_t command);
// unlisted_scene_draw: prints a text entry into the ordering table.
void scene_text_draw(const rt_callbacks* cb, uint32_t entry, uint32_t ot);
// unlisted_scene_next: moves the focus on by one; the number of wraps.
uint32_t scene_next(const rt_callbacks* cb, uint32_t command);
// unlisted_object_ctor: the audio screen's widget; the object.
uint32_t audio_screen_widget_ctor(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
