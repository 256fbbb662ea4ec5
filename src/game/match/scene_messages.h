// Messages to the shell Scene's entries and the model items of its screens.
#pragma once
#include "game/guest/calls.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace ui_scene {
constexpr uint32_t FALLBACK = 0x510a70; // {word, handler}

// The handler that takes a message no entry of the Scene takes, and the
// word it is called with.
struct fallback_record : guest::record<fallback_record, 8> {
    using record::record;
    auto word() const { return field<uint32_t, 0>(); }
    auto handler() const { return field<uint32_t, 4>(); }
};
constexpr fallback_record fallback{FALLBACK};
} // namespace ui_scene

// A message to the Scene's entries: the id of the entries it is for.
struct scene_message : guest::record<scene_message, 4> {
    using record::record;
    auto target() const { return field<int16_t, 2>(); }
};

// A model item: its model, shown and free-camera flags, the word stored in
// its scene object's first word (-1: leave it), the camera distance factor,
// its scene object (0 until first drawn), position and angles (16-bit
// values each in a 32-bit slot).
struct scene_model_item : guest::record<scene_model_item, 52> {
    using record::record;
    auto id() const { return field<uint16_t, 0>(); }
    auto model() const { return field<uint32_t, 4>(); }
    auto shown() const { return field<uint16_t, 12>(); }
    auto free_camera() const { return field<uint16_t, 14>(); }
    auto object_word() const { return field<int16_t, 16>(); }
    auto distance() const { return field<int32_t, 20>(); }
    auto object() const { return field<uint32_t, 24>(); }
    auto position() const { return fields<int32_t, 28, 3>(); }
    auto angles() const { return fields<int32_t, 40, 3>(); }
};

// Hands the message to every entry of the shell Scene whose id is its target;
// to the fallback handler when none is.
void ui_scene_dispatch(uint32_t message, const cb_env* e);
// Draws a model item into the ordering table; the draw's result, or the model
// word when nothing is drawn.
uint32_t ui_scene_model_item(uint32_t item, uint32_t ot, const cb_env* e);
