// GDI32: device contexts, stock and created objects, the one 8 x 8 bitmap
// font (VGA8X8.FNT) scaled to the asked height, DrawText's rules for text,
// fills, frames and 3D edges, blits, DIB stretching and the bitmap resources
// of the game image. Every device context draws into a picture (a
// gdi_canvas): an emulated window's, a memory device context's bitmap, or a
// DirectDraw surface's 16-bit pixels in guest memory.
#pragma once
#include <cstdint>

// Pixels are 0xAARRGGBB, rows of exactly width pixels one after the other.
// When pixels is null and rows16 is set, the picture is 16-bit instead:
// rows of pitch bytes at guest address rows16, each pixel packed by the
// three colour masks.
struct gdi_canvas {
    uint32_t* pixels;
    int32_t width, height;
    uint32_t rows16 = 0;
    uint32_t pitch = 0;
    uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
};

enum gdi_kind : int32_t { GDI_DC = 1, GDI_BRUSH = 2, GDI_PEN = 3, GDI_FONT = 4, GDI_BITMAP = 5 };

// One GDI object, the record behind a handle of kind W32_GDI.
struct gdi_object {
    int32_t kind;
    int32_t stock; // stock objects and the default font are never deleted
    uint32_t color; // COLORREF of a brush or pen
    int32_t style; // brush: 0 solid, 1 hollow; pen: 1 null pen
    int32_t height; // font: as given to CreateFontA
    int32_t weight;
    int32_t italic;
    int32_t underline;
    char face[32];
    gdi_canvas bitmap; // owned pixels of a bitmap
    gdi_canvas* target; // a window's picture, owned by the dialog code
    int32_t origin_x, origin_y;
    int32_t memory; // CreateCompatibleDC: draws into the selected bitmap
    uint32_t font, brush, pen, bmp;
    uint32_t text_color, bk_color;
    int32_t bk_mode; // 1 transparent, 2 opaque
};

constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;

constexpr int32_t GDI_TRANSPARENT = 1;
constexpr int32_t GDI_OPAQUE = 2;

// The pixel GDI writes for a COLORREF 0x00BBGGRR.
uint32_t gdi_pixel(uint32_t colorref);

// Drawing functions of the dialog and control code; coordinates are relative
// to the device context's origin.
uint32_t gdi_dc_for(gdi_canvas* target, int32_t origin_x, int32_t origin_y);
void gdi_dc_free(uint32_t dc);
// Lets every drawing call through value, a device-context value handed out
// elsewhere (a DirectDraw surface's GetDC), reach the device context dc;
// dc 0 ends that.
void gdi_dc_alias(uint32_t value, uint32_t dc);
int gdi_is_dc(uint32_t handle);
uint32_t gdi_dc_text_color(uint32_t dc);
uint32_t gdi_dc_bk_color(uint32_t dc);
int32_t gdi_dc_bk_mode(uint32_t dc);
void gdi_dc_reset_colors(uint32_t dc, uint32_t text_color, uint32_t bk_color, int32_t mode);
uint32_t gdi_dc_font(uint32_t dc);
void gdi_dc_select_font(uint32_t dc, uint32_t font);
uint32_t gdi_default_font();
int32_t gdi_text_width(uint32_t font, const char* text, int32_t length);
int32_t gdi_font_height(uint32_t font);
void gdi_fill(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref);
void gdi_frame(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref);
void gdi_line_h(uint32_t dc, int32_t x0, int32_t x1, int32_t y, uint32_t colorref);
void gdi_line_v(uint32_t dc, int32_t x, int32_t y0, int32_t y1, uint32_t colorref);
void gdi_edge(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int sunken);
// Draws (or with DT_CALCRECT measures) text of length bytes, or up to its
// terminator when length < 0; returns the text's height.
int32_t gdi_draw_text(uint32_t dc, const char* text, int32_t length, int32_t* left, int32_t* top,
                      int32_t* right, int32_t* bottom, uint32_t flags);
// The colour of a solid brush or of a system colour index + 1 (1..31); *ok
// is cleared for anything else, which gives 0.
uint32_t gdi_brush_color(uint32_t brush, int* ok);

// The record of a GDI handle, or null.
gdi_object* gdi_get(uint32_t handle);
// Frees every GDI object and its handle, stock ones too, and forgets the font
// file; runs before the handle table's reset.
void gdi_reset();

// USER32 functions served here; the USER32 table forwards to them.
uint64_t w32dlg_FillRect(const uint32_t* w, int n);
uint64_t w32dlg_FrameRect(const uint32_t* w, int n);
uint64_t w32dlg_DrawTextA(const uint32_t* w, int n);
uint64_t w32dlg_LoadBitmapA(const uint32_t* w, int n);

// The GDI32 and COMCTL32 imports; argument words in Win32 order.
uint64_t gdi_bit_blt(const uint32_t* w, int n);
uint64_t gdi_create_compatible_dc(const uint32_t* w, int n);
uint64_t gdi_create_font(const uint32_t* w, int n);
uint64_t gdi_create_palette(const uint32_t* w, int n);
uint64_t gdi_create_solid_brush(const uint32_t* w, int n);
uint64_t gdi_delete_dc(const uint32_t* w, int n);
uint64_t gdi_delete_object(const uint32_t* w, int n);
uint64_t gdi_ext_text_out(const uint32_t* w, int n);
uint64_t gdi_get_device_caps(const uint32_t* w, int n);
uint64_t gdi_get_object(const uint32_t* w, int n);
uint64_t gdi_get_stock_object(const uint32_t* w, int n);
uint64_t gdi_get_text_extent_point32(const uint32_t* w, int n);
uint64_t gdi_get_text_face(const uint32_t* w, int n);
uint64_t gdi_get_text_metrics(const uint32_t* w, int n);
uint64_t gdi_realize_palette(const uint32_t* w, int n);
uint64_t gdi_select_object(const uint32_t* w, int n);
uint64_t gdi_select_palette(const uint32_t* w, int n);
uint64_t gdi_set_bk_color(const uint32_t* w, int n);
uint64_t gdi_set_bk_mode(const uint32_t* w, int n);
uint64_t gdi_set_text_color(const uint32_t* w, int n);
uint64_t gdi_stretch_dib_bits(const uint32_t* w, int n);
uint64_t gdi_text_out(const uint32_t* w, int n);
uint64_t gdi_init_common_controls(const uint32_t* w, int n);
uint64_t gdi_image_list_create(const uint32_t* w, int n);
uint64_t gdi_image_list_add(const uint32_t* w, int n);
uint64_t gdi_image_list_destroy(const uint32_t* w, int n);

// Converts a bitmap resource's data (a BITMAPINFOHEADER, its colour table and
// pixels: size bytes at guest address data) into a new canvas; 0 and an
// untouched canvas when the header does not fit. The caller frees pixels
// with delete[].
int gdi_bitmap_from_dib(uint32_t data, uint32_t size, gdi_canvas* out);
