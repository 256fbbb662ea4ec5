/*
 * Lays out dialog templates and reads .res files as byte streams, and drives USER32 through the
 * import slots of a test image. Messages that reach one of the three bound procedures pass through
 * logging_proc into the log of the fixture in Dialogs::current, then to that procedure's answer.
 * SetUp writes the font, then load() reserves guest memory, loads the image, binds the functions
 * and opens the windows, in that order. TearDown destroys the windows while the fixture is still
 * current and guest memory still there.
 */
#include "kit/dialogs.h"

#include "host/dx/dx_sdl.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/user32/dlg_overlay.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_window.h"
#include "kit/host.h"
#include "mkgame/font.h"

namespace kit {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v);
    put16(out, v >> 16);
}

void put_sz(std::vector<uint8_t>& out, const std::u16string& s)
{
    for (char16_t c : s)
        put16(out, c);
    put16(out, 0);
}

// The word 0xFFFF, where a string would begin, tells a reader that a number follows; res_field
// reads the same form back.
void put_ordinal(std::vector<uint8_t>& out, uint32_t ordinal)
{
    put16(out, 0xFFFF);
    put16(out, ordinal);
}

void align4(std::vector<uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

uint32_t rd16(const std::string& b, size_t at) { return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t rd32(const std::string& b, size_t at) { return rd16(b, at) | rd16(b, at + 2) << 16; }

// A type or name field of a .res header; at moves past it.
pe_resources::res_id res_field(const std::string& b, size_t* at)
{
    if (rd16(b, *at) == 0xFFFF) {
        uint32_t id = rd16(b, *at + 2);
        *at += 4;
        return pe_resources::res_id(id);
    }
    std::string name;
    while (uint32_t c = rd16(b, *at)) {
        name += char(c);
        *at += 2;
    }
    *at += 2;
    pe_resources::res_id id(name.c_str());
    return id;
}

} // namespace

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<uint8_t> dlg_template_builder::build() const
{
    std::vector<uint8_t> out;
    // 0x40 is DS_SETFONT. It has to agree with the font fields written below, because a reader
    // takes them for present only when the bit is set.
    uint32_t st = style | (font ? 0x40 : 0);
    // The extended header starts with version 1 and the signature 0xFFFF, and has the extended
    // style before the style; the plain header has them the other way round. The items below
    // differ in the same way.
    if (extended) {
        put16(out, 1);
        put16(out, 0xFFFF);
        put32(out, 0); // help id
        put32(out, ex_style);
        put32(out, st);
    } else {
        put32(out, st);
        put32(out, ex_style);
    }
    put16(out, uint32_t(items.size()));
    for (int16_t v : {x, y, cx, cy})
        put16(out, uint16_t(v));
    put16(out, 0); // no menu
    put16(out, 0); // the dialog class
    put_sz(out, title);
    if (font) {
        put16(out, point_size);
        if (extended) {
            // Only the extended form has a weight (400 is normal), an italic byte and a character
            // set byte between the point size and the face name.
            put16(out, 400);
            out.push_back(0);
            out.push_back(0);
        }
        put_sz(out, face);
    }
    for (const dlg_item& it : items) {
        // Strings leave the stream at any even length, so each item is padded to a multiple of 4
        // from the template's start. A plain template without a font and with the title "A" has a
        // 26-byte header, and its first item starts at 28.
        align4(out);
        if (extended) {
            put32(out, it.help_id);
            put32(out, it.ex_style);
            put32(out, it.style);
        } else {
            put32(out, it.style);
            put32(out, it.ex_style);
        }
        for (int16_t v : {it.x, it.y, it.cx, it.cy})
            put16(out, uint16_t(v));
        if (extended)
            put32(out, it.id);
        else
            put16(out, it.id);
        if (it.class_ordinal)
            put_ordinal(out, it.class_ordinal);
        else
            put_sz(out, u16(it.class_name));
        if (it.title_ordinal >= 0)
            put_ordinal(out, uint32_t(it.title_ordinal));
        else
            put_sz(out, it.title);
        put16(out, uint32_t(it.data.size()));
        out.insert(out.end(), it.data.begin(), it.data.end());
    }
    return out;
}

std::vector<pe_resources::resource> read_res(const std::string& b)
{
    std::vector<pe_resources::resource> out;
    size_t at = 0;
    while (at + 8 <= b.size()) {
        uint32_t data_size = rd32(b, at), header_size = rd32(b, at + 4);
        size_t field = at + 8;
        pe_resources::res_id type = res_field(b, &field);
        pe_resources::res_id name = res_field(b, &field);
        // The type and name vary in length, so the fixed fields start at the next multiple of 4.
        // The language is the word 6 bytes in, after a 4-byte data version and 2 bytes of memory
        // flags.
        field = (field + 3) & ~size_t(3);
        uint16_t language = uint16_t(rd16(b, field + 6));
        size_t data = at + header_size;
        // An entry whose data would run past the end stops the reading; the entries before it are
        // still returned.
        if (data + data_size > b.size())
            break;
        // The empty first entry has no data, type 0 and no type name. An entry without data but
        // with a type is kept.
        if (data_size || type.id || !type.name.empty())
            out.push_back({type, name, language,
                           std::vector<uint8_t>(b.begin() + long(data), b.begin() + long(data + data_size))});
        // Entries start at multiples of 4: data at 32 with 5 bytes ends at 37, and the next entry
        // is read at 40.
        at = (data + data_size + 3) & ~size_t(3);
    }
    return out;
}

} // namespace kit

namespace dlgkit {

const char* const IMPORTS[] = {
    "CreateWindowExA", "DefWindowProcA", "DestroyWindow", "DispatchMessageA", "EnableWindow", "GetDlgItem",
    "GetFocus", "GetParent", "GetWindowLongA", "GetWindowRect", "PeekMessageA", "PostQuitMessage",
    "SendMessageA", "SetFocus", "SetWindowLongA", "ShowWindow", "TranslateMessage", "WaitMessage",
    "GetSysColor", "DialogBoxParamA", "CreateDialogParamA", "EndDialog", "IsDialogMessageA", "GetDC",
    "ReleaseDC", "BeginPaint", "EndPaint", "InvalidateRect", "RegisterClassA", nullptr,
};

// load() lays out the import slots from the same array, so a name's index gives its slot:
// DestroyWindow, at index 2, is at USER32_SLOTS + 8. An unknown name fails the test and gives 0.
uint32_t slot_of(const char* name)
{
    for (uint32_t i = 0; IMPORTS[i]; i++)
        if (std::string(IMPORTS[i]) == name)
            return USER32_SLOTS + 4 * i;
    ADD_FAILURE() << name << " is not among the test image's imports";
    return 0;
}

// The bound procedures are plain functions without a context argument, so they find the running
// fixture here.
Dialogs* Dialogs::current;

namespace {

uint64_t logging_proc(const uint32_t* w, int n, std::function<uint32_t(const sent&)> Dialogs::*answer)
{
    Dialogs* d = Dialogs::current;
    sent s{rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3)};
    if (!d)
        return 0;
    // Logged before the answer runs, so messages that the answer itself sends come later in the
    // log than the one that caused them.
    d->log.push_back(s);
    if (answer && d->*answer)
        return (d->*answer)(s);
    // A dialog procedure that sets the first focus.
    return answer == &Dialogs::dialog_answer && s.message == 0x110 ? 1 : 0;
}

uint64_t game_proc(const uint32_t* w, int n) { return logging_proc(w, n, &Dialogs::game_answer); }
uint64_t parent_proc(const uint32_t* w, int n) { return logging_proc(w, n, &Dialogs::parent_answer); }
uint64_t dialog_proc(const uint32_t* w, int n) { return logging_proc(w, n, &Dialogs::dialog_answer); }

} // namespace

void Dialogs::SetUp()
{
    current = this;
    env.set("KX5_DATA", env.root.path.c_str());
    ASSERT_TRUE(mkgame::write_vga_font(env.root.file("VGA8X8.FNT")));
    ASSERT_NO_FATAL_FAILURE(load());
}

void Dialogs::load()
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    mkgame::pe_builder pe = mkgame::game_image();
    std::vector<mkgame::pe_builder::import_fn> fns;
    for (int i = 0; IMPORTS[i]; i++)
        fns.push_back({IMPORTS[i]});
    pe.imports("USER32.dll", USER32_SLOTS, fns);
    if (!resources.resources.empty())
        resources.add_to(pe, RSRC);
    ASSERT_EQ(kit::load_image(pe), 0);
    // Bindings of an earlier image go first; the binders below then work on the image just loaded.
    rt_binds_clear();
    testing::internal::CaptureStderr(); // USER32 names this image does not import
    rt_bind_win32_window();
    rt_bind_win32_message();
    rt_bind_win32_user_rest();
    rt_bind_win32_gdi();
    testing::internal::GetCapturedStderr();
    rt_bind_host_dialogs();
    drain();
    // The procedures are bound before the windows are made, because creating a window already
    // sends it messages.
    rt_bind(GAME_PROC, game_proc, "test_game_proc");
    rt_bind(PARENT_PROC, parent_proc, "test_parent_proc");
    rt_bind(DIALOG_PROC, dialog_proc, "test_dialog_proc");
    // USER32 keeps its classes until its table is reset, which a test of
    // another kind may have done: a class already there refuses the second
    // registration, and the windows name their class by its name.
    uint32_t class_names[2];
    for (int i = 0; i < 2; i++) {
        const char* name = i == 0 ? "TestGame" : "TestParent";
        class_names[i] = scratch.str(name);
        uint32_t wc = scratch.alloc(40);
        // In the 40-byte WNDCLASSA the window procedure is at +4 and the class name at +36.
        g_wr32(wc + 4, i == 0 ? GAME_PROC : PARENT_PROC);
        g_wr32(wc + 36, class_names[i]);
        user("RegisterClassA", {wc});
    }
    main = user("CreateWindowExA", {0, class_names[0], 0, 0, 0, 0, 640, 480, 0, 0, 0x400000, 0});
    ASSERT_EQ(win32_main_hwnd(), main);
    ASSERT_NE(win32_sdl_window(), nullptr);
    parent = user("CreateWindowExA", {0, class_names[1], 0, WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, main, 99, 0, 0});
    ASSERT_NE(parent, 0u);
    // Drops the messages of the windows' creation, so a test's log starts empty.
    log.clear();
}

void Dialogs::TearDown()
{
    dx_sdl_reset(); // the presenter's renderer and textures, before the window they belong to
    // Handles are 16 apart and the first one tried is W32_HWND_BASE + 16. Each is looked up just
    // before it is destroyed, since destroying a window takes its children with it.
    for (uint32_t h = W32_HWND_BASE + 16; h < W32_HWND_BASE + 16 * W32_WINDOWS; h += 16)
        if (w32_window_get(h))
            user("DestroyWindow", {h});
    drain();
    // Cleared only after the windows are gone: the procedures still get messages while windows are
    // destroyed, and without a current fixture they would answer 0 and log nothing.
    current = nullptr;
    rt_mem_release();
}

void Dialogs::use_templates(const std::vector<kit::dlg_template_builder>& templates)
{
    // The test framework has already run SetUp when a test body calls this, so that first image
    // and its windows are taken down before the new ones. The framework's own TearDown later
    // matches the SetUp at the end.
    if (rt_mem_reserved())
        Dialogs::TearDown();
    // Starting from an empty set lets a second call number its templates from 101 again. Type 5 is
    // RT_DIALOG and 1033 is US English.
    resources = kit::pe_resources{};
    uint32_t id = 101;
    for (const kit::dlg_template_builder& t : templates)
        resources.add(5, id++, 1033, t.build());
    Dialogs::SetUp();
}

uint32_t Dialogs::modeless(uint32_t id, uint32_t param)
{
    return user("CreateDialogParamA", {0x400000, id, main, DIALOG_PROC, param});
}

uint32_t Dialogs::user(const char* name, std::vector<uint32_t> words)
{
    return uint32_t(rt_call(slot_of(name), words.data(), int(words.size())));
}

uint32_t Dialogs::send(uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    return user("SendMessageA", {hwnd, message, wparam, lparam});
}

uint32_t Dialogs::control(const std::string& cls, uint32_t style, int32_t x, int32_t y, int32_t w, int32_t h,
                          uint32_t id, const std::string& text, uint32_t owner, uint32_t ex_style)
{
    // An empty text is passed as a null title, not as an empty string. WS_CHILD and WS_VISIBLE are
    // added to whatever style the caller gives.
    return user("CreateWindowExA", {ex_style, scratch.str(cls), text.empty() ? 0 : scratch.str(text),
                                    style | WS_CHILD | WS_VISIBLE, uint32_t(x), uint32_t(y), uint32_t(w),
                                    uint32_t(h), owner ? owner : parent, id, 0x400000, 0});
}

std::vector<sent> Dialogs::got(uint32_t message, uint32_t hwnd) const
{
    std::vector<sent> out;
    for (const sent& s : log)
        if (s.message == message && (!hwnd || s.hwnd == hwnd))
            out.push_back(s);
    return out;
}

std::vector<uint32_t> Dialogs::codes(uint32_t control) const
{
    std::vector<uint32_t> out;
    // 0x111 is WM_COMMAND, with the control's handle in lparam, the notification code in the high
    // half of wparam and the control's id in the low half: 0x00010065 is code 1 from control 101.
    for (const sent& s : log)
        if (s.message == 0x111 && s.lparam == control)
            out.push_back(s.wparam >> 16);
    return out;
}

std::string Dialogs::text_of(uint32_t hwnd)
{
    uint32_t buf = scratch.alloc(512);
    // 0x0D is WM_GETTEXT. The size counts the terminating zero, so a longer text comes back cut to
    // 511 characters.
    send(hwnd, 0x0D, 512, buf);
    return scratch.text(buf);
}

void repaint_now()
{
    // A pass runs at once while the overlay is to be composed again.
    dlg_overlay_changed = 1;
    w32dlg_tick();
}

uint32_t overlay_pixel(int32_t x, int32_t y)
{
    const dlg_overlay_image* im = w32dlg_overlay(0);
    if (!im || !im->pixels || x < 0 || y < 0 || x >= im->width || y >= im->height)
        return 0;
    return im->pixels[size_t(y) * size_t(im->width) + size_t(x)];
}

std::string save_overlay(const std::string& name)
{
    const dlg_overlay_image* im = w32dlg_overlay(0);
    if (!im || !im->pixels)
        return "";
    std::vector<uint16_t> p(size_t(im->width) * size_t(im->height));
    for (size_t i = 0; i < p.size(); i++) {
        const uint32_t c = im->pixels[i];
        // Keeps the top 5, 6 and 5 bits of red, green and blue and drops the top byte: 0xFF8040
        // becomes 0xF800 | 0x0400 | 0x0008 = 0xFC08.
        p[i] = uint16_t((c >> 8 & 0xf800) | (c >> 5 & 0x07e0) | (c >> 3 & 0x1f));
    }
    return kit::write_rgb565_bmp(name, p.data(), im->width, im->height, im->width * 2);
}

void Dialogs::repaint() { repaint_now(); }

uint32_t Dialogs::overlay_at(int32_t x, int32_t y) { return overlay_pixel(x, y); }

void Dialogs::drain()
{
    uint32_t msg = scratch.alloc(32);
    // No window and a 0 to 0 range mean every message matches, and the final 1 is PM_REMOVE;
    // without it the loop would see the same message again and never end.
    const uint32_t words[5] = {msg, 0, 0, 0, 1};
    while (w32_peek_message(words, 5))
        ;
}

} // namespace dlgkit
