/*
 * Loads button pictures from bitmap resources and paints owner-drawn buttons, captions and focus
 * frames with GDI. A picture passes from bitmap_load, which checks the resource and has
 * palette_create build its palette, into a slot that dib_stretch paints and gdi_free releases.
 * Loaders set a bit in the widget's flag word for each picture that arrived, and the drawing code
 * tests those bits to choose a picture or a fallback. Steps that differ by class are called
 * through the widget's method table. Text and temporary rectangles share the scratch frame at
 * cb->frame, so their offsets must not overlap.
 */
#include "game/engine/widget_drawing.h"

#include "game/engine/bitmaps.h"
#include "game/engine/calls.h"
#include "game/engine/widget_kinds.h"
#include "game/engine/widgets.h"
#include "game/engine/win32_records.h"
#include "game/engine/windows.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace {

constexpr uint32_t RT_BITMAP = 2, GMEM_MOVEABLE = 2, DIB_RGB_COLORS = 0, SRCCOPY = 0xcc0020, PATCOPY = 0xa000c9;
constexpr uint32_t COLOR_BTNFACE = 15;
// 0x125 joins centred (0x1), vertically centred (0x4), single line (0x20) and no clipping (0x100),
// so a long caption may run past its rectangle. The length -1 lets DrawTextA find the terminating
// zero itself.
constexpr uint32_t DT_CENTER_VCENTER_SINGLE = 0x125, WHOLE_TEXT = 0xffffffff;
constexpr uint32_t ODS_DISABLED = 4;
constexpr uint32_t PALETTE_VERSION = 0x300;
constexpr uint32_t MAX_PALETTE = 0xffff;
// Must stay below F_RECT: the text starts at 0 of the scratch frame and the first rectangle lies
// at 256.
constexpr uint32_t CAPTION_MAX = 200;
// The scratch frame: the window text, then the rectangles built here.
constexpr uint32_t F_TEXT = 0, F_RECT = 256, F_SHADOW_RECT = 272;

// Which bit of the flag word +188 marks each of the twelve slots from +220;
// the first-flag pictures of states 0 and 1, and the second-flag ones, sit
// crosswise.
constexpr uint16_t SLOT_FLAG[12] = {0x001, 0x002, 0x004, 0x008, 0x010, 0x020,
                                    0x080, 0x040, 0x100, 0x400, 0x200, 0x800};
// The first slot of each group of three, one slot per state 0 to 2. FIRST + 1 is slot 7, whose
// flag is 0x040.
enum : uint32_t { BASE = 0, DISABLED = 3, FIRST = 6, SECOND = 9 };
// The simple picture button's four slots from +108 use bits 0x01 to 0x08.
constexpr uint32_t PLAIN = 0, PRESSED = 1, FOCUSED = 2, GREYED = 3;
// Windows colours hold blue in the high byte, so these are dark cyan and bright cyan.
constexpr uint32_t FOCUS_SHADOW = 0x808000, FOCUS_COLOUR = 0xffff00;

// Calls a guest method with the widget as first argument. The array holds eight words, so at most
// seven follow the widget and further ones are dropped.
uint32_t class_call(const rt_callbacks* cb, uint32_t w, uint32_t fn, std::initializer_list<uint32_t> words)
{
    uint32_t a[8] = {w};
    int k = 1;
    for (uint32_t x : words)
        if (k < 8)
            a[k++] = x;
    return uint32_t(cb->call(cb->user, fn, a, k));
}

uint32_t text_slot(uint32_t w, uint32_t k) { return button_widget{w}.text_picture(k).address(); }
uint32_t plain_slot(uint32_t w, uint32_t k) { return button_widget{w}.plain_picture(k).address(); }
bool loaded(uint32_t w, uint32_t k) { return button_widget{w}.picture_flags() & SLOT_FLAG[k]; }
// Tests the same flag word as loaded() but with bit k for slot k, so one widget can use only one
// of the two slot families.
bool plain_loaded(uint32_t w, uint32_t k) { return button_widget{w}.picture_flags() & (1u << k); }

void draw(const rt_callbacks* cb, uint32_t slot, uint32_t dc, uint32_t rect)
{
    // Source and destination are the same rectangle, so the picture is painted at its own size and
    // cropped to the button.
    en_call(cb, gf::dib_stretch, slot, dc, rect, rect);
}

// Loads one picture into slot k from the game executable; a zero identifier
// is skipped, and the flag is set only for a picture that loaded.
void load_into(const rt_callbacks* cb, uint32_t w, uint32_t k, uint32_t id)
{
    if (id == 0 || en_call(cb, gf::bitmap_load, text_slot(w, k), 0, id) != 0)
        return;
    button_widget{w}.picture_flags() |= SLOT_FLAG[k];
}

void load_three(const rt_callbacks* cb, uint32_t w, uint32_t first_slot, uint32_t id1, uint32_t id2, uint32_t id3)
{
    // Cut to 16 bits because FindResourceA takes a name with a zero high word as a number and
    // anything else as a string pointer. A zero identifier skips its own slot and the others still
    // load.
    load_into(cb, w, first_slot, id1 & 0xffff);
    load_into(cb, w, first_slot + 1, id2 & 0xffff);
    load_into(cb, w, first_slot + 2, id3 & 0xffff);
}

void put_rect(win32::rect at, int32_t l, int32_t t, int32_t r, int32_t b)
{
    at.left() = l;
    at.top() = t;
    at.right() = r;
    at.bottom() = b;
}

// Frames the rectangle inset by (dl, dt, dr, db) one pixel down and right in
// the shadow colour, then in place in the frame colour.
void shadowed_frame(const rt_callbacks* cb, uint32_t dc, win32::rect rect, const int32_t inset[4], uint32_t shadow,
                    uint32_t colour)
{
    // Inset {3, 4, 5, 5} turns (0, 0, 100, 30) into (3, 4, 95, 25), with the shadow at (4, 5, 96,
    // 26). The shadow goes first so that the frame covers it where they cross.
    const int32_t l = rect.left() + inset[0], t = rect.top() + inset[1], r = rect.right() - inset[2],
                  b = rect.bottom() - inset[3];
    const win32::rect at{cb->frame + F_SHADOW_RECT};
    const uint32_t dark = en_win(cb, "CreateSolidBrush", {shadow});
    put_rect(at, l + 1, t + 1, r + 1, b + 1);
    en_win(cb, "FrameRect", {dc, at.address(), dark});
    const uint32_t light = en_win(cb, "CreateSolidBrush", {colour});
    put_rect(at, l, t, r, b);
    en_win(cb, "FrameRect", {dc, at.address(), light});
    // FrameRect takes the brush as an argument and does not leave it selected in the device
    // context, so both can be deleted at once.
    en_win(cb, "DeleteObject", {dark});
    en_win(cb, "DeleteObject", {light});
}

// The window text into the scratch frame; its length.
int32_t window_text(const rt_callbacks* cb, uint32_t w)
{
    // Ends the buffer at once, so old scratch content is not taken for a caption if the call
    // writes nothing.
    guest::ref<uint8_t>{cb->frame + F_TEXT} = 0;
    return int32_t(en_call(cb, gf::window_get_text, w, cb->frame + F_TEXT, CAPTION_MAX));
}

} // namespace

// Fills the slot at address from a bitmap resource; 0 on success, 1 on failure. When the resource
// is not found the slot is left untouched.
uint32_t bitmap_load(const rt_callbacks* cb, uint32_t address, uint32_t module, uint32_t name)
{
    const picture_slot slot{address};
    const uint32_t found = en_win(cb, "FindResourceA", {module, name, RT_BITMAP});
    if (!found)
        return 1;
    const uint32_t resource = en_win(cb, "LoadResource", {module, found});
    // Stored before the test and kept when the bitmap is refused below, so gdi_free can still
    // release the resource.
    slot.resource() = resource;
    if (!resource)
        return 1;
    const uint32_t info = en_win(cb, "LockResource", {resource});
    // A header, table or rows that claim more than the resource holds are
    // refused, and the slot stays empty.
    en_dib_layout dib{};
    bool sound = false;
    if (info) {
        // The resource handle is read as the address of its data entry, which gives the size. The
        // check sees no more than the smaller of that size and the room reported at info.
        const std::span<const uint8_t> bytes =
            g_span(info, std::min<uint64_t>(win32::resource_data_entry{resource}.data_size(), g_room(info)));
        sound = en_dib_check(bytes.data(), bytes.size(), &dib);
    }
    if (!sound) {
        slot.info() = 0;
        slot.bits() = 0;
        return 1;
    }
    // Both info and colours must be in the slot before palette_create, which takes its input from
    // there. Its result is not tested: a picture without a palette still counts as loaded.
    slot.info() = info;
    slot.colours() = dib.colours;
    en_call(cb, gf::palette_create, address);
    slot.bits() = info + dib.bits;
    return 0;
}

// Builds a GDI palette from the slot's colour table. An empty slot gives 0 like success; 1 means
// too many colours or no memory.
uint32_t palette_create(const rt_callbacks* cb, uint32_t address)
{
    const picture_slot slot{address};
    const uint32_t info = slot.info();
    if (!info)
        return 0;
    // The entry count is a 16-bit field: a larger count would overflow the block.
    const uint32_t count = slot.colours();
    if (count > MAX_PALETTE)
        return 1;
    const uint32_t h = en_win(cb, "GlobalAlloc", {GMEM_MOVEABLE, 4 * count + win32::logpalette::size});
    engine_words::palette_memory = h;
    if (!h)
        return 1;
    const win32::logpalette p{en_win(cb, "GlobalLock", {h})};
    p.version() = PALETTE_VERSION;
    p.num_entries() = uint16_t(count);
    // The colour table is read at 40 whatever the header's size says.
    for (uint32_t i = 0; i < count; i++) {
        const win32::rgbquad quad = guest::element<win32::rgbquad>(info + win32::bitmapinfoheader::size, int32_t(i));
        const win32::paletteentry entry = p.entry(i);
        // Copied by field because the two records order their colours differently: the bitmap's
        // starts with blue, the palette's with red.
        entry.red() = quad.red();
        entry.green() = quad.green();
        entry.blue() = quad.blue();
    }
    slot.palette() = en_win(cb, "CreatePalette", {p.address()});
    // CreatePalette has made its own copy by now, so the block can be unlocked and freed.
    en_win(cb, "GlobalUnlock", {h});
    en_win(cb, "GlobalFree", {h});
    return 0;
}

uint32_t gdi_free(const rt_callbacks* cb, uint32_t address)
{
    const picture_slot slot{address};
    if (const uint32_t palette = slot.palette()) {
        en_win(cb, "DeleteObject", {palette});
        // Cleared so that a second call does not delete the palette again and dib_stretch does not
        // select a dead handle.
        slot.palette() = 0;
    }
    if (const uint32_t resource = slot.resource())
        en_win(cb, "FreeResource", {resource});
    return address;
}

uint32_t dib_stretch(const rt_callbacks* cb, uint32_t address, uint32_t dc, uint32_t dest_rect, uint32_t src_rect)
{
    const picture_slot slot{address};
    const uint32_t info = slot.info();
    if (!info)
        return 0;
    if (const uint32_t palette = slot.palette()) {
        // The palette has to be selected and realized before the bitmap is drawn for its colours
        // to take effect. It stays selected in dc on return.
        en_win(cb, "SelectPalette", {dc, palette, 0});
        en_win(cb, "RealizePalette", {dc});
    }
    // The source rectangle is top-down; the DIB's rows run bottom-up.
    const win32::rect dest{dest_rect}, src{src_rect};
    const int32_t height = win32::bitmapinfoheader{info}.height();
    const int32_t dl = dest.left(), dt = dest.top(), sl = src.left(), st = src.top(), sb = src.bottom();
    // The source row is counted from the bottom: with a height of 40 and a source from 0 to 30, it
    // starts at 10, which covers the top 30 rows.
    return en_win(cb, "StretchDIBits",
                  {dc, uint32_t(dl), uint32_t(dt), uint32_t(dest.right() - dl), uint32_t(dest.bottom() - dt),
                   uint32_t(sl), uint32_t(height - sb), uint32_t(src.right() - sl), uint32_t(sb - st), slot.bits(),
                   info, DIB_RGB_COLORS, SRCCOPY});
}

uint32_t widget_set_keys(const rt_callbacks* cb, uint32_t w, uint32_t id1, uint32_t id2, uint32_t id3)
{
    // Fills the base pictures of states 0 to 2; the disabled and second-flag groups have their own
    // loaders below, with the same order of states.
    load_three(cb, w, BASE, id1, id2, id3);
    return 0;
}

uint32_t widget_set_keys_alt(const rt_callbacks* cb, uint32_t w, uint32_t id1, uint32_t id2, uint32_t id3)
{
    load_three(cb, w, DISABLED, id1, id2, id3);
    return 0;
}

uint32_t widget_set_second_flag_pictures(const rt_callbacks* cb, uint32_t w, uint32_t id1, uint32_t id2, uint32_t id3)
{
    load_three(cb, w, SECOND, id1, id2, id3);
    return 0;
}

uint32_t load_state0_pictures(const rt_callbacks* cb, uint32_t w, uint32_t base, uint32_t first,
                                 uint32_t second, uint32_t disabled)
{
    // One picture for the first slot of each group, which serves state 0. The identifiers go on
    // uncut, so a caller with dirty high words needs load_state0_picture_ids.
    load_into(cb, w, BASE, base);
    load_into(cb, w, FIRST, first);
    load_into(cb, w, SECOND, second);
    load_into(cb, w, DISABLED, disabled);
    return 0;
}

uint32_t load_state0_picture_ids(const rt_callbacks* cb, uint32_t w, uint32_t base, uint32_t first, uint32_t second,
                           uint32_t disabled)
{
    return load_state0_pictures(cb, w, base & 0xffff, first & 0xffff, second & 0xffff, disabled & 0xffff);
}

// Picks one picture by rank: disabled, then the first flag, then the second, then plain. If the
// wanted one was not loaded it falls back to the base picture, and for the two flags possibly to
// the class's default drawing on top. A state above 2 has no pictures of its own and uses base
// slot 0.
uint32_t widget_draw_bitmap(const rt_callbacks* cb, uint32_t w, uint32_t dc, uint32_t rect, uint32_t state,
                                uint32_t disabled, uint32_t first, uint32_t second)
{
    const bool own_state = state <= 2;
    // State 1 takes slot 1 if that was loaded, otherwise slot 0; draw_base then draws nothing if
    // slot 0 is missing too.
    const uint32_t base = own_state && state != 0 && loaded(w, BASE + state) ? BASE + state : BASE;
    auto draw_base = [&] {
        if (loaded(w, base))
            draw(cb, text_slot(w, base), dc, rect);
    };
    auto draw_default = [&] { class_call(cb, w, methods_of(w).default_picture(), {dc, rect, second}); };
    if (disabled) {
        if (own_state && loaded(w, DISABLED + state))
            draw(cb, text_slot(w, DISABLED + state), dc, rect);
        else
            draw_base();
    } else if (first) {
        if (own_state && loaded(w, FIRST + state)) {
            draw(cb, text_slot(w, FIRST + state), dc, rect);
        } else {
            draw_base();
            // With state 1 and only slot 0 loaded, slots 7 and 10 are both missing, so the base is
            // drawn and the default follows. A loaded second-flag picture suppresses the default
            // here. The method is handed second, which may be 0 on this path.
            if (own_state && !loaded(w, SECOND + state))
                draw_default();
        }
    } else if (second) {
        if (own_state && loaded(w, SECOND + state)) {
            draw(cb, text_slot(w, SECOND + state), dc, rect);
        } else {
            draw_base();
            draw_default();
        }
    } else {
        draw_base();
    }
    return 0;
}

// Draws an item in three calls through the class's table: get the state, draw the picture, draw
// the caption. The result is 1 even when there is no caption.
uint32_t widget_draw_item(const rt_callbacks* cb, uint32_t w, uint32_t item, uint32_t third)
{
    const win32::drawitemstruct dis{item};
    // Each call reads the slot afresh, as the game does.
    auto methods = [w] { return methods_of(w); };
    const uint32_t state = class_call(cb, w, methods().draw_state(), {item, third, window_object{w}.class_table()});
    const uint32_t dc = dis.hdc(), rect = dis.rc_item().address();
    const uint32_t item_state = dis.item_state();
    // The flags are passed as masked bits, not as 0 or 1: state 5 gives picture state 1 and first
    // flag 4. Receivers should test them only for zero.
    class_call(cb, w, methods().picture(), {dc, rect, state & 1, item_state & ODS_DISABLED, state & 4, state & 8});
    if (window_text(cb, w) <= 0)
        return 1;
    // The caption is still in the scratch frame when the method runs, so the method must not
    // overwrite it before drawing.
    class_call(cb, w, methods().caption(), {dc, rect, cb->frame + F_TEXT, state & 4, item_state & ODS_DISABLED});
    return 1;
}

uint32_t text_button_draw_item(const rt_callbacks* cb, uint32_t w, uint32_t item)
{
    const win32::drawitemstruct dis{item};
    const uint32_t state = class_call(cb, w, methods_of(w).draw_state(), {window_object{w}.class_table()});
    const uint32_t dc = dis.hdc();
    const win32::rect rect = dis.rc_item();
    // A missing pressed picture falls back to the plain one; without either, no background is
    // drawn.
    if ((state & 1) && plain_loaded(w, PRESSED))
        draw(cb, plain_slot(w, PRESSED), dc, rect.address());
    else if (plain_loaded(w, PLAIN))
        draw(cb, plain_slot(w, PLAIN), dc, rect.address());
    // Focus is painted over the button picture and the greyed look below over both, so this order
    // decides what stays visible.
    if (state & 8) {
        static constexpr int32_t inset[4] = {3, 4, 5, 5};
        if (plain_loaded(w, FOCUSED))
            draw(cb, plain_slot(w, FOCUSED), dc, rect.address());
        else
            shadowed_frame(cb, dc, rect, inset, FOCUS_SHADOW, FOCUS_COLOUR);
    }
    if (dis.item_state() & ODS_DISABLED) {
        if (plain_loaded(w, GREYED))
            draw(cb, plain_slot(w, GREYED), dc, rect.address());
        else
            class_call(cb, w, methods_of(w).disabled_draw(), {dc, rect.address()});
    }
    // A caption of a single space means none.
    window_text(cb, w);
    // Looks at the first byte alone, so any caption that begins with a space is left out.
    if (guest::ref<uint8_t>{cb->frame + F_TEXT} == ' ')
        return 1;
    const win32::rect at{cb->frame + F_RECT};
    // Only the left and top edges move, so centred text shifts by half: in a width of 100 the
    // centre goes from 50 to 51.
    const int32_t shift = state & 4 ? 2 : 0;
    put_rect(at, rect.left() + shift, rect.top() + shift, rect.right(), rect.bottom());
    en_win(cb, "DrawTextA", {dc, cb->frame + F_TEXT, WHOLE_TEXT, at.address(), DT_CENTER_VCENTER_SINGLE});
    return 1;
}

uint32_t button_text_draw(const rt_callbacks* cb, uint32_t w, uint32_t dc, uint32_t rect_at, uint32_t text,
                              uint32_t pressed, uint32_t shadowed)
{
    const win32::rect rect{rect_at};
    if (pressed) {
        // Writes to the caller's own rectangle, so the shift remains after the call and a second
        // call with the same rectangle adds to it.
        rect.left() += 2;
        rect.top() += 2;
    }
    if (!shadowed) {
        en_win(cb, "DrawTextA", {dc, text, WHOLE_TEXT, rect_at, DT_CENTER_VCENTER_SINGLE});
        return 0;
    }
    const button_widget b{w};
    // Draws the shadow copy one pixel down and right, then the caption over it, and puts back the
    // old text colour. The unshadowed path above uses whatever colour dc already has.
    const uint32_t old = en_win(cb, "SetTextColor", {dc, b.caption_shadow()});
    const win32::rect at{cb->frame + F_RECT};
    put_rect(at, rect.left() + 1, rect.top() + 1, rect.right() + 1, rect.bottom() + 1);
    en_win(cb, "DrawTextA", {dc, text, WHOLE_TEXT, at.address(), DT_CENTER_VCENTER_SINGLE});
    en_win(cb, "SetTextColor", {dc, b.caption_colour()});
    en_win(cb, "DrawTextA", {dc, text, WHOLE_TEXT, rect_at, DT_CENTER_VCENTER_SINGLE});
    en_win(cb, "SetTextColor", {dc, old});
    return 0;
}

uint32_t draw_focus_frame(const rt_callbacks* cb, uint32_t w, uint32_t dc, uint32_t rect, uint32_t show)
{
    // Left, top, right and bottom insets: a button of (0, 0, 80, 24) gets its frame at (3, 2, 76,
    // 21). A zero show draws nothing.
    static constexpr int32_t inset[4] = {3, 2, 4, 3};
    if (show)
        shadowed_frame(cb, dc, win32::rect{rect}, inset, button_widget{w}.frame_shadow(),
                       button_widget{w}.frame_colour());
    return 0;
}

uint32_t widget_paint_colors(const rt_callbacks* cb, uint32_t w, uint32_t dc)
{
    const widget g{w};
    en_win(cb, "SetTextColor", {dc, g.text_colour()});
    en_win(cb, "SetBkColor", {dc, g.face_colour()});
    en_win(cb, "SetBkMode", {dc, g.bk_mode()});
    // The brush still belongs to the widget, and brush_set or brush_free deletes it later, so the
    // caller must not.
    return g.brush();
}

uint32_t brush_set(const rt_callbacks* cb, uint32_t w, uint32_t colour)
{
    if (const uint32_t brush = widget{w}.brush())
        en_win(cb, "DeleteObject", {brush});
    // Replaces the brush alone; face_colour, which widget_paint_colors sets behind text, is not
    // changed here and has to be kept in step separately.
    widget{w}.brush() = en_win(cb, "CreateSolidBrush", {colour});
    return 1;
}

uint32_t brush_free(const rt_callbacks* cb, uint32_t w)
{
    if (const uint32_t brush = widget{w}.brush())
        en_win(cb, "DeleteObject", {brush});
    // Destroys the window as well as the brush, so this is for the end of a widget's life, not for
    // a change of colour.
    en_call(cb, gf::win32_destroy_window, w);
    return 0;
}

uint32_t fill_rect_btnface(const rt_callbacks* cb, uint32_t, uint32_t dc, uint32_t rect)
{
    const uint32_t brush = en_win(cb, "CreateSolidBrush", {en_win(cb, "GetSysColor", {COLOR_BTNFACE})});
    const uint32_t previous = en_win(cb, "SelectObject", {dc, brush});
    const win32::rect r{rect};
    const int32_t l = r.left(), t = r.top();
    // No source device context is needed, since the raster code works only with the selected brush
    // and the destination. Width and height are passed, not the right and bottom edges.
    en_win(cb, "BitBlt",
           {dc, uint32_t(l), uint32_t(t), uint32_t(r.right() - l), uint32_t(r.bottom() - t), 0, 0, 0, PATCOPY});
    // The old brush goes back first, because GDI does not delete a brush that is still selected in
    // a device context.
    en_win(cb, "SelectObject", {dc, previous});
    return en_win(cb, "DeleteObject", {brush});
}
