// What the game code may use of the DirectX layer: the presenter's hook into
// the internal-scale layer, the log line printed once, and the DirectDraw and
// DirectSound records the game fills and reads.
#pragma once
#include "host/dx/dx_records.h"

#include <cstdint>

// The internal-scale layer's side of presenting: that layer sets it before
// main, and it is used while the display's internal scale is above 1. compose
// gives the frame to show for the game picture (16-bit pixels, with its size
// and pitch), or null to show the picture as it is; overwritten marks a
// rectangle that 2D drawing covered on a surface of the given size, so the
// composition shows the game's own pixels there.
struct dd_scale_hooks {
    const uint16_t* (*compose)(const uint16_t* pixels, int32_t width, int32_t height, int32_t pitch,
                               int32_t* out_width, int32_t* out_height, int32_t* out_pitch);
    void (*overwritten)(int32_t x, int32_t y, int32_t width, int32_t height, int32_t surf_w, int32_t surf_h);
};
void dd_set_scale_hooks(const dd_scale_hooks* hooks);

// Prints "kx5 host: " and the text once per distinct text.
void dx_log_once(const char* format, ...) __attribute__((format(printf, 1, 2)));
