// The untextured primitives: flat collection and fill, lines and single
// pixels. Every pixel store is bounded by the context's target_room.
#pragma once
#include "game/raster/context.h"

#include <cstdint>

// Turns the current flat primitive's coverage into draw masks, closes those
// pixels and fills them with the flat colour.
template <class Grid>
void gpu_flat_collect(gpu_context<Grid>& c);
template <class Grid>
void gpu_flat_fill(gpu_context<Grid>& c);
// After a primitive's collection and fills: puts back the coverage of every
// tile its edges marked that the collection did not reach.
template <class Grid>
void gpu_clear_marks(gpu_context<Grid>& c);

// Writes the pixels of one tile whose draw bits are set, all in the colour
// of the four 16-bit lanes of colour, rows row_bytes apart from p; pixels
// whose bits are clear are neither read nor written. gpu_put_tile takes the
// vector stores where the processor has them; the portable form writes the
// same bytes.
void gpu_put_tile(uint8_t* p, int64_t row_bytes, uint64_t draw, uint64_t colour);
void gpu_put_tile_portable(uint8_t* p, int64_t row_bytes, uint64_t draw, uint64_t colour);

// A line of colour16 clipped to the selected viewport, drawn over the open
// pixels only, which it closes.
template <class Grid>
void gpu_line(gpu_context<Grid>& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The same line without clipping and without the open masks.
template <class Grid>
void gpu_line_raw(gpu_context<Grid>& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// 1 << (x & 7) while pixel (x, y) is still open this frame, else 0.
template <class Grid>
uint32_t gpu_pixel_open(gpu_context<Grid>& c, int32_t x, int32_t y);
// Closes pixel (x, y) for the rest of the frame.
template <class Grid>
void gpu_pixel_take(gpu_context<Grid>& c, int32_t x, int32_t y);
