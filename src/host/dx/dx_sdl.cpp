#include "host/dx/dx_sdl.h"

#include "host/net/net_lockstep.h"
#include "host/runtime/frame_log.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_keys.h"
#include "host/win32/user32/win32_window.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t DEFAULT_W = 640, DEFAULT_H = 480;
constexpr int MAX_WINDOW_ID = 32;

struct presenter {
    SDL_Window* window;
    uint32_t window_id;
    SDL_Renderer* renderer;
    SDL_Texture* game;
    bool own_window;
    int32_t tex_w, tex_h, tex_565;
    bool tex_scaled; // the texture holds the picture as scaled here (scale_here)
    bool software_asked, software; // the renderer is SDL's software one
    int32_t mode_w, mode_h;
    bool fullscreen;
    int32_t fit_w, fit_h;
    // Settings, read once.
    bool settings_read;
    int32_t scale;
    int32_t pixel_565;
    int32_t fullscreen_setting;
    int32_t shot_frame;
    char shot_path[512];
    uint32_t hwnd;
    int32_t frames;
    // The movie overlay.
    SDL_Texture* overlay;
    int32_t ov_w, ov_h;
    bool ov_shown;
    SDL_Rect ov_rect;
    // The emulated dialogs, uploaded only when they were composed anew.
    SDL_Texture* dialogs;
    int32_t dlg_w, dlg_h;
    int32_t dialog_uploads;
};

presenter p;

void read_settings()
{
    if (p.settings_read)
        return;
    p.settings_read = true;
    p.scale = settings_int("display.scale", 2);
    if (p.scale <= 0)
        p.scale = 2;
    p.pixel_565 = settings_int("debug.pixel", 565) == 555 ? 0 : 1;
    p.fullscreen_setting = settings_bool("display.fullscreen", 0);
    p.shot_frame = settings_int("debug.shot_frame", 100);
    const char* shot = settings_str("debug.shot", "");
    snprintf(p.shot_path, sizeof p.shot_path, "%s", shot ? shot : "");
}

bool widescreen() { return qol_display_aspect() > 0; }

// The window of the game's main window may have gone with that window; what
// was made for it is then forgotten and made again for the next window.
void drop_stale_window()
{
    if (p.window && SDL_GetWindowFromID(p.window_id) != p.window) {
        p.window = nullptr;
        p.renderer = nullptr;
        p.software_asked = false;
        p.game = nullptr;
        p.overlay = nullptr;
        p.ov_w = p.ov_h = 0;
        p.dialogs = nullptr;
        p.dlg_w = p.dlg_h = 0;
        p.tex_w = p.tex_h = 0;
        p.fit_w = p.fit_h = 0;
        p.own_window = false;
    }
}

void fit(int32_t w, int32_t h)
{
    if (!p.window || (w == p.fit_w && h == p.fit_h))
        return;
    p.fit_w = w;
    p.fit_h = h;
    if (p.fullscreen) {
        SDL_SetWindowFullscreen(p.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(p.window, 0);
        int32_t ww = settings_int("display.window_width", 0);
        int32_t wh = settings_int("display.window_height", 0);
        int32_t pw = w;
        if (widescreen()) {
            int32_t wide = qol_display_wide_width(h * 4 / 3, h);
            if (pw < wide)
                pw = wide;
        }
        SDL_SetWindowSize(p.window, ww > 0 ? ww : pw * p.scale, wh > 0 ? wh : h * p.scale);
    }
    if (p.renderer)
        SDL_RenderSetLogicalSize(p.renderer, w, h);
}

bool get_renderer()
{
    read_settings();
    drop_stale_window();
    if (!p.window) {
        p.window = win32_sdl_window();
        if (!p.window) {
            if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                fprintf(stderr, "kx5 host: SDL video: %s\n", SDL_GetError());
                return false;
            }
            for (uint32_t id = 1; id <= MAX_WINDOW_ID && !p.window; id++)
                p.window = SDL_GetWindowFromID(id);
        }
        if (!p.window) {
            int32_t pw, ph;
            dx_sdl_client_size(&pw, &ph);
            int32_t ww = settings_int("display.window_width", 0);
            int32_t wh = settings_int("display.window_height", 0);
            p.window = SDL_CreateWindow("Vorrhal 2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        ww > 0 ? ww : pw * p.scale, wh > 0 ? wh : ph * p.scale,
                                        SDL_WINDOW_RESIZABLE);
            if (!p.window) {
                fprintf(stderr, "kx5 host: SDL window: %s\n", SDL_GetError());
                return false;
            }
            p.own_window = true;
            p.fit_w = pw;
            p.fit_h = ph;
        }
        p.window_id = SDL_GetWindowID(p.window);
    }
    if (!p.renderer) {
        p.renderer = SDL_GetRenderer(p.window);
        if (!p.renderer) {
            uint32_t flags = SDL_RENDERER_ACCELERATED;
            if (settings_bool("display.vsync", 1))
                flags |= SDL_RENDERER_PRESENTVSYNC;
            p.renderer = SDL_CreateRenderer(p.window, -1, flags);
            if (!p.renderer)
                p.renderer = SDL_CreateRenderer(p.window, -1, 0);
            if (!p.renderer)
                p.renderer = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
            if (!p.renderer) {
                fprintf(stderr, "kx5 host: SDL renderer: %s\n", SDL_GetError());
                return false;
            }
        }
    }
    return true;
}

void show_window()
{
    if (SDL_GetWindowFlags(p.window) & SDL_WINDOW_HIDDEN)
        SDL_ShowWindow(p.window);
}

void draw_picture()
{
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
    if (p.game)
        SDL_RenderCopy(p.renderer, p.game, nullptr, nullptr);
    if (p.ov_shown && p.overlay)
        SDL_RenderCopy(p.renderer, p.overlay, nullptr, &p.ov_rect);
}

void draw_dialogs(int presenting)
{
    const dlg_overlay_image* im = w32dlg_overlay(presenting);
    if (!im)
        return;
    bool sized = p.dialogs && p.dlg_w == im->width && p.dlg_h == im->height;
    if (im->pixels && (im->changed || !sized)) {
        if (!sized) {
            if (p.dialogs)
                SDL_DestroyTexture(p.dialogs);
            p.dialogs = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          im->width, im->height);
            p.dlg_w = p.dialogs ? im->width : 0;
            p.dlg_h = p.dialogs ? im->height : 0;
            if (!p.dialogs)
                return;
            SDL_SetTextureBlendMode(p.dialogs, SDL_BLENDMODE_BLEND);
        }
        SDL_UpdateTexture(p.dialogs, nullptr, im->pixels, im->width * 4);
        p.dialog_uploads++;
    }
    if (p.dialogs && im->any)
        SDL_RenderCopy(p.renderer, p.dialogs, nullptr, nullptr);
}

// Every 16-bit pixel in the window's 32-bit form, each channel widened as
// the software renderer widens it when it scales: v x 255 / (2^bits - 1),
// rounded down.
const uint32_t* widened(bool rgb565)
{
    static uint32_t table[2][65536];
    static bool made[2];
    uint32_t* t = table[rgb565];
    if (!made[rgb565]) {
        const int green_bits = rgb565 ? 6 : 5;
        const uint32_t green_max = (1u << green_bits) - 1;
        for (uint32_t v = 0; v < 65536; v++) {
            const uint32_t r = (v >> (5 + green_bits)) & 31, g = (v >> 5) & green_max, b = v & 31;
            t[v] = (r * 255 / 31) << 16 | (g * 255 / green_max) << 8 | b * 255 / 31;
        }
        made[rgb565] = true;
    }
    return t;
}

bool scale_here_on = true;

// The software renderer scales a texture of another format than the window's
// pixel by pixel through its slowest path (at the internal scale a third of a
// frame, and more with the window larger than the picture). When it is the
// renderer and would scale, the picture is scaled here instead, to its very
// result (the same source pixel for each window pixel, the same colours),
// into a texture of the window's size and a 32-bit format that it copies as
// it is. That holds while the picture fills the window at a whole multiple
// of the logical size, which is then the window's size in pixels.
bool scale_here(int32_t tw, int32_t th, int32_t pw, int32_t ph, int* ow, int* oh)
{
    if (!scale_here_on)
        return false;
    if (!p.software_asked) {
        SDL_RendererInfo info;
        p.software = SDL_GetRendererInfo(p.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
        p.software_asked = true;
    }
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(p.renderer, &lw, &lh);
    if (!p.software || lw != pw || lh != ph || SDL_GetRendererOutputSize(p.renderer, ow, oh) != 0)
        return false;
    const bool whole = *ow >= pw && *oh >= ph && *ow % pw == 0 && *oh % ph == 0 && *ow / pw == *oh / ph;
    return whole && *ow <= 0xFFFF && *oh <= 0xFFFF && tw <= 0xFFFF && th <= 0xFFFF && (tw != *ow || th != *oh);
}

// The picture of tw x th sampled at ow x oh the renderer's way: from the
// middle of the first source pixel's step, in steps of 16.16 fixed point.
void scale_into(uint32_t* out, int32_t out_pitch, const uint8_t* in, int32_t pitch, int32_t tw, int32_t th, int32_t ow,
                int32_t oh)
{
    const uint32_t* wide = widened(p.pixel_565 != 0);
    const uint32_t step_x = (uint32_t(tw) << 16) / uint32_t(ow), step_y = (uint32_t(th) << 16) / uint32_t(oh);
    uint32_t y_at = step_y / 2;
    for (int32_t y = 0; y < oh; y++, y_at += step_y) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(in + size_t(y_at >> 16) * size_t(pitch));
        // A reduced picture's rows lie apart, each a fresh start for the
        // processor's own prefetching: the next one is asked for ahead.
        if (y + 1 < oh) {
            const uint8_t* next = in + size_t((y_at + step_y) >> 16) * size_t(pitch);
            for (int32_t at = 0; at < 2 * tw; at += 64)
                __builtin_prefetch(next + at);
        }
        uint32_t* o = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + size_t(y) * size_t(out_pitch));
        uint32_t x_at = step_x / 2;
        for (int32_t x = 0; x < ow; x++, x_at += step_x)
            o[x] = wide[row[x_at >> 16]];
    }
}

void present(const void* pixels, int32_t tw, int32_t th, int32_t pitch, int32_t pw, int32_t ph)
{
    if (!get_renderer())
        return;
    if (pw != p.fit_w || ph != p.fit_h) {
        fit(pw, ph);
    } else if (!p.fullscreen) {
        // A window at exactly the picture's size (the game sized its own
        // window) is enlarged to the scaled size.
        int cur_w = 0, cur_h = 0;
        SDL_GetWindowSize(p.window, &cur_w, &cur_h);
        if (cur_w == pw && cur_h == ph) {
            int32_t ww = settings_int("display.window_width", 0);
            int32_t wh = settings_int("display.window_height", 0);
            int32_t want_w = ww > 0 ? ww : pw * p.scale, want_h = wh > 0 ? wh : ph * p.scale;
            if (want_w != pw || want_h != ph)
                SDL_SetWindowSize(p.window, want_w, want_h);
        }
    }
    // The texture's size and format depend on the logical size, which a new
    // texture sets: set first, so that the texture is chosen once.
    if (!p.game || widescreen())
        SDL_RenderSetLogicalSize(p.renderer, pw, ph);
    int ow = 0, oh = 0;
    const bool here = scale_here(tw, th, pw, ph, &ow, &oh);
    const int32_t want_w = here ? ow : tw, want_h = here ? oh : th;
    if (!p.game || p.tex_w != want_w || p.tex_h != want_h || p.tex_565 != p.pixel_565 || p.tex_scaled != here) {
        if (p.game)
            SDL_DestroyTexture(p.game);
        const uint32_t format = here            ? SDL_PIXELFORMAT_RGB888
                                : p.pixel_565 ? SDL_PIXELFORMAT_RGB565
                                              : SDL_PIXELFORMAT_RGB555;
        p.game = SDL_CreateTexture(p.renderer, format, SDL_TEXTUREACCESS_STREAMING, want_w, want_h);
        if (!p.game) {
            fprintf(stderr, "kx5 host: SDL texture: %s\n", SDL_GetError());
            return;
        }
        p.tex_w = want_w;
        p.tex_h = want_h;
        p.tex_565 = p.pixel_565;
        p.tex_scaled = here;
        SDL_RenderSetLogicalSize(p.renderer, pw, ph);
    }
    show_window();
    if (here) {
        void* texels = nullptr;
        int texel_pitch = 0;
        if (SDL_LockTexture(p.game, nullptr, &texels, &texel_pitch) == 0) {
            scale_into(static_cast<uint32_t*>(texels), texel_pitch, static_cast<const uint8_t*>(pixels), pitch, tw,
                       th, ow, oh);
            SDL_UnlockTexture(p.game);
        }
    } else {
        // The texture has the game's own 16-bit format: no conversion here.
        SDL_UpdateTexture(p.game, nullptr, pixels, pitch);
    }
    draw_picture();
    draw_dialogs(1);
    p.frames++;
    w32_frame_clock_present();
    if (w32_frame_clock_on())
        w32_frame_clock_pace_network();
    else
        net_lockstep_step();
    frame_log_frame(p.frames, static_cast<const uint8_t*>(pixels), tw * 2, th, pitch);
    win32_keys_frame(p.frames);
    if (p.shot_path[0] && (p.frames == p.shot_frame || p.shot_frame < 0)) {
        if (dx_sdl_screenshot(p.shot_path) == 0 && p.shot_frame >= 0)
            fprintf(stderr, "kx5 host: frame %d -> %s\n", p.frames, p.shot_path);
    }
    SDL_RenderPresent(p.renderer);
}

} // namespace

void dx_sdl_present(uint32_t pixels, int32_t width, int32_t height, int32_t pitch)
{
    if (width < 1 || height < 1 || int64_t(pitch) < int64_t(width) * 2)
        return;
    // The whole picture must lie in guest memory; otherwise the frame is dropped.
    std::span<const uint8_t> src = g_span(pixels, uint64_t(height - 1) * uint64_t(pitch) + uint64_t(width) * 2);
    if (src.empty())
        return;
    present(src.data(), width, height, pitch, width, height);
}

void dx_sdl_present_host(const void* pixels, int32_t tex_w, int32_t tex_h, int32_t pitch, int32_t pic_w,
                         int32_t pic_h)
{
    if (pic_w < 1 || pic_h < 1 || tex_w < 1 || tex_h < 1 || !pixels)
        return;
    present(pixels, tex_w, tex_h, pitch, pic_w, pic_h);
}

void dx_sdl_set_mode(int32_t width, int32_t height, int32_t fullscreen)
{
    read_settings();
    drop_stale_window();
    p.mode_w = width;
    p.mode_h = height;
    p.fit_w = p.fit_h = 0;
    p.fullscreen = fullscreen && width != 0 && p.fullscreen_setting;
    if (p.window && width != 0)
        fit(width, height);
}

void dx_sdl_set_hwnd(uint32_t hwnd) { p.hwnd = hwnd; }

void dx_sdl_reset()
{
    drop_stale_window();
    if (p.renderer)
        SDL_DestroyRenderer(p.renderer); // its textures go with it
    if (p.own_window)
        SDL_DestroyWindow(p.window);
    p = {};
}

void dx_sdl_client_size(int32_t* width, int32_t* height)
{
    int32_t w = p.mode_w ? p.mode_w : p.fit_w ? p.fit_w : DEFAULT_W;
    int32_t h = p.mode_h ? p.mode_h : p.fit_h ? p.fit_h : DEFAULT_H;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

int dx_sdl_is_565()
{
    read_settings();
    return p.pixel_565;
}

void dx_sdl_overlay(const void* pixels, int32_t width, int32_t height, int32_t pitch, int32_t x, int32_t y,
                    int32_t w, int32_t h)
{
    if (width < 1 || height < 1 || !pixels || !get_renderer())
        return;
    if (!p.overlay || p.ov_w != width || p.ov_h != height) {
        if (p.overlay)
            SDL_DestroyTexture(p.overlay);
        p.overlay = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                      height);
        if (!p.overlay) {
            p.ov_w = p.ov_h = 0;
            fprintf(stderr, "kx5 host: SDL overlay texture: %s\n", SDL_GetError());
            return;
        }
        p.ov_w = width;
        p.ov_h = height;
    }
    SDL_UpdateTexture(p.overlay, nullptr, pixels, pitch);
    p.ov_rect = {x, y, w, h};
    p.ov_shown = true;
    int32_t pw, ph;
    dx_sdl_client_size(&pw, &ph);
    if (!p.game && (pw != p.fit_w || ph != p.fit_h)) {
        fit(pw, ph);
        SDL_RenderSetLogicalSize(p.renderer, pw, ph);
    }
    show_window();
    draw_picture();
    win32_keys_tick();
    SDL_RenderPresent(p.renderer);
}

void dx_sdl_overlay_off() { p.ov_shown = false; }

void dx_sdl_redraw()
{
    drop_stale_window();
    if (!p.renderer || !p.game)
        return;
    draw_picture();
    draw_dialogs(0);
    SDL_RenderPresent(p.renderer);
}

int dx_sdl_dialog_uploads() { return p.dialog_uploads; }

void dx_sdl_scale_for_software(int on) { scale_here_on = on != 0; }

int dx_sdl_screenshot(const char* path)
{
    drop_stale_window();
    if (!p.renderer || (!p.game && !p.ov_shown) || !path)
        return -1;
    draw_picture();
    draw_dialogs(0);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(p.renderer, &w, &h) != 0)
        return -1;
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_BGR24);
    if (!shot)
        return -1;
    int lw = 0, lh = 0;
    bool wide = widescreen();
    if (wide) {
        // Read the whole output, bars included.
        SDL_RenderGetLogicalSize(p.renderer, &lw, &lh);
        SDL_RenderSetLogicalSize(p.renderer, 0, 0);
        SDL_RenderSetViewport(p.renderer, nullptr);
    }
    int r = SDL_RenderReadPixels(p.renderer, nullptr, SDL_PIXELFORMAT_BGR24, shot->pixels, shot->pitch);
    if (wide && lw > 0 && lh > 0)
        SDL_RenderSetLogicalSize(p.renderer, lw, lh);
    if (r == 0) {
        SDL_RWops* out = SDL_RWFromFile(path, "wb");
        r = out ? SDL_SaveBMP_RW(shot, out, 1) : -1;
        if (r != 0)
            r = -2;
    } else {
        r = -2;
    }
    SDL_FreeSurface(shot);
    return r;
}

namespace {

// The key script's periodic screenshots are the presenter's.
struct dx_sdl_hooks {
    dx_sdl_hooks()
    {
        win32_keys_set_screenshot(dx_sdl_screenshot);
        w32dlg_set_presenter(dx_sdl_client_size, dx_sdl_redraw);
    }
} dx_sdl_hooks_instance;

} // namespace
