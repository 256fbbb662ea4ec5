// The presenter: shows the game's 16-bit pictures in the SDL window of the
// game's main window (or one of its own), sizes that window from the display
// mode and the display settings, and writes screenshots as 24-bit BMP files.
#pragma once
#include <cstdint>

// Presents the 16-bit picture at a guest address (pitch in bytes); the
// picture's size is also the texture's. Nothing happens below 1 x 1.
void dx_sdl_present(uint32_t pixels, int32_t width, int32_t height, int32_t pitch);

// Presents a host frame of texture size tex_w x tex_h (16-bit, pitch in
// bytes) shown at the picture size pic_w x pic_h. Nothing happens when the
// picture size is below 1 x 1.
void dx_sdl_present_host(const void* pixels, int32_t tex_w, int32_t tex_h, int32_t pitch,
                         int32_t pic_w, int32_t pic_h);

// The display mode changed (SetDisplayMode; 0, 0, 0 for RestoreDisplayMode).
// Full screen is taken only when requested and the full-screen setting is on.
void dx_sdl_set_mode(int32_t width, int32_t height, int32_t fullscreen);

// Keeps the window handle given to SetCooperativeLevel.
void dx_sdl_set_hwnd(uint32_t hwnd);

// The game picture's size: the mode size, else the fitted size, else
// 640 x 480, each dimension by itself. Either pointer may be null.
void dx_sdl_client_size(int32_t* width, int32_t* height);

// 1 when the game's pixels are RGB565, 0 for RGB555 (setting debug.pixel).
int dx_sdl_is_565();

// Shows a movie frame (32-bit ARGB pixels, pitch in bytes) in the rectangle
// (x, y, w, h) of the game picture and presents at once.
void dx_sdl_overlay(const void* pixels, int32_t width, int32_t height, int32_t pitch, int32_t x,
                    int32_t y, int32_t w, int32_t h);
// Hides the movie overlay; its texture is kept for the next movie frame.
void dx_sdl_overlay_off();

// Presents the last game picture again with the overlay and the dialogs.
void dx_sdl_redraw();

// Forgets the window, renderer, textures and settings, closing what the
// presenter made; runs before the windows' reset.
void dx_sdl_reset();

// How many times the composed dialogs were uploaded into their texture.
int dx_sdl_dialog_uploads();

// With SDL's software renderer, a picture shown at another size than its own
// is scaled by the presenter, to the renderer's own result (on by default);
// off, the renderer scales it.
void dx_sdl_scale_for_software(int on);

// Writes what is on screen as a 24-bit BMP file: 0 on success, -1 when there
// is nothing to shoot, other non-zero values when reading or writing failed.
int dx_sdl_screenshot(const char* path);
