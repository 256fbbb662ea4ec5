// The internal-scale layer: while qol_display_active() is on it takes the
// rasterizer's work from the native context. A large-grid instance at the
// game's own size draws into the game's surface (which may be wider than 640
// pixels), and at an internal scale N of 2 to 4 a second one draws every
// packet N times larger into a picture of its own, which the presenter
// composes with the game's 2D drawing.
#pragma once
#include "game/raster/context.h"

#include <cstdint>

// Makes the instances at the game's first gpu_init (a failed N-times set-up
// falls back to scale 1); a later call only sets them up again.
void qol_gpu_init(gpu_regs* regs, const uint8_t* noise, const uint32_t* noise_spare);
void qol_gpu_set_pitch(int32_t pitch);
void qol_gpu_viewport_setup(uint32_t index, int32_t surf_w, int32_t surf_h, int32_t x0, int32_t x1, int32_t y0,
                            int32_t y1);
void qol_gpu_viewport_select(uint32_t index);
// Each operation starts from the native registers and host fields and leaves
// the native registers as the game's own rasterizer would.
void qol_gpu_frame_begin(gpu_regs* regs, const gpu_host_fields* host, int clear_only);
// packet: a view of GPU_PACKET_BYTES, zeros past the end of guest memory.
int32_t qol_gpu_dispatch(gpu_regs* regs, const gpu_host_fields* host, const uint8_t* packet);
void qol_gpu_line(gpu_regs* regs, const gpu_host_fields* host, int raw, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
uint32_t qol_gpu_pixel_open(int32_t x, int32_t y);
void qol_gpu_pixel_take(int32_t x, int32_t y);

// Composition at the internal scale, for DirectDraw's present: the frame of
// (width x N) x (height x N) 16-bit pixels with its size and pitch, or null
// when the game picture is to be shown as it is. The layer hands these two to
// the presenter with dd_set_scale_hooks (dx_blit.h).
const uint16_t* qol_gpu_compose(const uint16_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                int32_t* out_width, int32_t* out_height, int32_t* out_pitch);
// Marks a rectangle the game's 2D drawing covered, so the composition shows
// the game's own pixels there.
void qol_gpu_overwritten(int32_t x, int32_t y, int32_t width, int32_t height, int32_t surf_w, int32_t surf_h);

// The composition works 32 pixels at a time where the processor can (on by
// default); off, a tile row at a time, to the same frame.
void qol_gpu_compose_vectors(int on);

// Drops both instances and the buffers: the next qol_gpu_init starts afresh
// with the settings' scale (tests change it from one to the next).
void qol_gpu_reset();
