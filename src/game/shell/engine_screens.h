// The front-end screens reached through the engine's generated adapters (the
// options, history, world globe and line-up screens and the audio dialog's
// labels): the builders that fill their item and command records, over a
// shell context whose calls go through the adapter's callbacks.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/bind.h"

#include <cstdint>

// A shell context over the whole guest block whose calls go through cb, with
// cb's frame in its frame slot; cb must outlive it.
ShellContext context(const rt_callbacks* cb);

void obj_init(const ShellContext* c, uint32_t a, int16_t id, uint32_t cls, int16_t w12, int16_t w14, int16_t w16,
              int32_t x, int32_t z);
void obj_hotspot(const ShellContext* c, uint32_t a, int32_t left, int32_t top, int32_t right, int32_t bottom);
void hot_area(const ShellContext* c, uint32_t a, int32_t left, int32_t right);
void cmd_text(const ShellContext* c, uint32_t a, uint32_t sound, uint32_t bank);
void cmd_choice_step(const ShellContext* c, uint32_t a, uint32_t item, int32_t value);
void cmd_move(const ShellContext* c, uint32_t a, uint32_t item, int32_t dx);
// A command without timing (-1, -1) of a class aimed at target.
void cmd_plain(const ShellContext* c, uint32_t a, uint32_t cls, uint32_t target);
// A picture label of a widget dialog at record + offset, parented to the
// window at the record's first word, at x 27 with height 33.
void label(const ShellContext* c, uint32_t record, uint32_t offset, uint32_t id, uint32_t text, uint32_t kind,
           uint32_t y, uint32_t width, uint32_t picture1, uint32_t picture2, uint32_t handler);
