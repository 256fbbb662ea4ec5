/*
 * Builds dialog templates in memory, in the plain and the extended form, and follows them from raw
 * bytes to open windows. TemplateReader needs only guest memory and reads the bytes back directly.
 * Templates installs them as resources and opens modeless dialogs, checking placement, focus,
 * fonts and refusals. Modal adds a stepped clock and runs DialogBoxParamA, which comes back only
 * when its loop is over, so those tests steer and inspect the dialog from the callbacks that
 * answer its messages.
 */
#include "host/win32/user32/dlg_template.h"

#include "host/dx/dx_sdl.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_keys.h"
#include "host/win32/user32/win_records.h"
#include "kit/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dlg_template_test {
namespace {

using dlgkit::sent;
using kit::dlg_item;
using kit::dlg_template_builder;
using kit::u16;

constexpr uint32_t WS_POPUP = 0x80000000, DS_CENTER = 0x800;
constexpr uint32_t BS_DEFPUSHBUTTON = 1, BS_AUTOCHECKBOX = 3;
constexpr uint32_t CHILD = WS_CHILD | WS_VISIBLE;
constexpr uint32_t EDIT_ID = 10, CHECK_ID = 11, BM_GETCHECK = 0xF0;

dlg_item item(uint16_t cls, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint32_t id,
              const std::string& title = "")
{
    dlg_item it;
    it.class_ordinal = cls;
    it.style = style;
    it.x = x, it.y = y, it.cx = cx, it.cy = cy;
    it.id = id;
    it.title = u16(title);
    return it;
}

// The set-up dialog: an edit, a check box, OK (the default) and Cancel.
dlg_template_builder setup_dialog(bool extended)
{
    dlg_template_builder t;
    t.extended = extended;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.x = 20, t.y = 30, t.cx = 160, t.cy = 80;
    t.title = u"Set up";
    t.font = true;
    // The edit comes first and has WS_TABSTOP, which makes it the control that gets the initial
    // focus.
    t.items = {item(0x81, CHILD | WS_TABSTOP | WS_BORDER, 8, 8, 80, 12, EDIT_ID),
               item(0x80, CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 8, 24, 80, 10, CHECK_ID, "Loud"),
               item(0x80, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 8, 50, 14, IDOK, "OK"),
               item(0x80, CHILD | WS_TABSTOP, 100, 26, 50, 14, IDCANCEL, "Cancel")};
    return t;
}

// The template bytes at a guest address, and a reader over them.
struct TemplateReader : testing::Test {
    kit::test_env env;
    void SetUp() override { ASSERT_EQ(rt_mem_reserve(), 0); }
    void TearDown() override { rt_mem_release(); }
    // By default each call writes to the same guest address, so a template read earlier no longer
    // has its own bytes behind it.
    uint32_t put(const std::vector<uint8_t>& bytes, uint32_t at = 0x1000000)
    {
        g_write(at, bytes.data(), bytes.size());
        return at;
    }
};

TEST_F(TemplateReader, StringFieldsOrdinalsAndTheirEnds)
{
    // One row for each way a field can end. room counts the terminator, so "abcdef" with room 4
    // keeps "abc", yet the position still moves 14 bytes: six units and the terminator at two
    // bytes each. An ordinal is 0xFFFF and then its number, 4 bytes with no terminator; for text
    // the ordinal reads -1.
    struct {
        std::u16string units; // written with a terminator unless cut
        bool terminated;
        uint32_t room;
        int ok;
        std::string text;
        int32_t ordinal;
        uint32_t moved;
    } cases[] = {
        {u"", true, 64, 1, "", -1, 2},
        {u"Quit", true, 64, 1, "Quit", -1, 10},
        {u"\xFFFF\x0080", false, 64, 1, "", 0x80, 4},
        {u"a\x263A", true, 64, 1, "a?", -1, 6},
        {u"abcdef", true, 4, 1, "abc", -1, 14}, // the rest is skipped
        {u"abc", false, 64, 0, "", -1, 0},      // no terminator before the end
        {u"\xFFFF", false, 64, 0, "", -1, 0},   // an ordinal without its number
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes;
        for (char16_t u : c.units)
            bytes.push_back(uint8_t(u)), bytes.push_back(uint8_t(u >> 8));
        if (c.terminated)
            bytes.push_back(0), bytes.push_back(0);
        uint32_t at = put(bytes);
        uint64_t pos = at;
        char out[64];
        // No row expects 7, so a reader that leaves the ordinal unset is caught.
        int32_t ordinal = 7;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rd_sz(&pos, uint64_t(at) + bytes.size(), out, c.room, &ordinal), c.ok);
        // After a failure neither the text, the ordinal nor the position is looked at; callers
        // have only the return value to go by.
        if (c.ok) {
            EXPECT_EQ(std::string(out), c.text);
            EXPECT_EQ(ordinal, c.ordinal);
            EXPECT_EQ(pos - at, c.moved);
        }
    }
}

TEST_F(TemplateReader, BothFormsGiveTheSameDialog)
{
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        dlg_template_builder b = setup_dialog(extended);
        // Three bytes is an odd length, so the items after this one are found only if the reader
        // steps over the data and the padding behind it.
        b.items[0].data = {1, 2, 3};
        std::vector<uint8_t> bytes = b.build();
        uint32_t at = put(bytes);
        dlg_template t;
        ASSERT_EQ(dlg_template_read(at, uint32_t(bytes.size()), &t), 1);
        EXPECT_EQ(t.extended, extended ? 1 : 0);
        // 0x40 is DS_SETFONT, which says that a point size and typeface follow the title.
        EXPECT_EQ(t.style, b.style | 0x40);
        EXPECT_EQ(std::string(t.title), "Set up");
        EXPECT_EQ(t.has_font, 1);
        EXPECT_EQ(t.point_size, 8);
        EXPECT_EQ(std::string(t.typeface), "MS Sans Serif");
        ASSERT_EQ(t.items.size(), 4u);
        EXPECT_EQ(t.items[0].class_ordinal, 0x81);
        EXPECT_EQ(t.items[0].data_size, 3);
        // data is a guest address, not a host pointer, so it has to be read through guest memory.
        EXPECT_EQ(g_rd8(t.items[0].data + 2), 3);
        EXPECT_EQ(std::string(t.items[1].title), "Loud");
        EXPECT_EQ(t.items[3].id, uint32_t(IDCANCEL));
        EXPECT_EQ(t.items[3].x, 100);
        EXPECT_EQ(t.items[3].cy, 14);
    }
}

TEST_F(TemplateReader, TemplatesThatRunPastTheirResourceAreRefused)
{
    dlg_template_builder b = setup_dialog(true);
    // A long block of creation data in the middle gives the loop below many cuts that fall inside
    // it.
    b.items[2].data = std::vector<uint8_t>(40, 7);
    std::vector<uint8_t> whole = b.build();
    dlg_template t;
    uint32_t at = put(whole);
    ASSERT_EQ(dlg_template_read(at, uint32_t(whole.size()), &t), 1);
    // Every cut short of the whole template runs a field, a string, an item
    // or the creation data past the end.
    for (uint32_t size = 0; size < whole.size(); size++)
        EXPECT_EQ(dlg_template_read(at, size, &t), 0) << size;
    // A count of more items than the template holds.
    std::vector<uint8_t> counted = whole;
    // In the extended form the item count lies at byte 16, after the version, signature, help id,
    // extended style and style (2 + 2 + 4 + 4 + 4). Only four items follow, so the fifth would
    // start past the end.
    counted[16] = 200;
    EXPECT_EQ(dlg_template_read(put(counted), uint32_t(counted.size()), &t), 0);
    // A resource that would end past guest memory.
    EXPECT_EQ(dlg_template_read(GUEST_SIZE - 8, 64, &t), 0);
}

struct Templates : dlgkit::Dialogs {
    void with(const std::vector<dlg_template_builder>& templates) { ASSERT_NO_FATAL_FAILURE(use_templates(templates)); }
    uint32_t create(uint32_t id, uint32_t param = 0) { return modeless(id, param); }
    // GetWindowRect gives left, top, right and bottom. The position is stored first because the
    // width and height are worked out from it.
    void rect(uint32_t hwnd, int32_t* x, int32_t* y, int32_t* w, int32_t* h)
    {
        uint32_t r = scratch.alloc(16);
        user("GetWindowRect", {hwnd, r});
        *x = int32_t(g_rd32(r)), *y = int32_t(g_rd32(r + 4));
        *w = int32_t(g_rd32(r + 8)) - *x, *h = int32_t(g_rd32(r + 12)) - *y;
    }
};

TEST_F(Templates, AModelessDialogGetsItsControlsFontAndInitialFocus)
{
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        ASSERT_NO_FATAL_FAILURE(with({setup_dialog(extended)}));
        uint32_t dialog = create(101, 0x1234);
        ASSERT_NE(dialog, 0u);
        uint32_t edit = user("GetDlgItem", {dialog, EDIT_ID});
        ASSERT_NE(edit, 0u);
        std::vector<sent> init = got(WM_INITDIALOG, dialog);
        ASSERT_EQ(init.size(), 1u);
        // wparam names the control about to get the focus and lparam hands on the creation
        // parameter unchanged.
        EXPECT_EQ(init[0].wparam, edit);
        EXPECT_EQ(init[0].lparam, 0x1234u);
        EXPECT_EQ(user("GetFocus", {}), edit);
        // 8 points: base units 6 x 13, the same as a template without a font.
        int32_t x, y, w, h;
        rect(dialog, &x, &y, &w, &h);
        // Dialog units turn into pixels as x * 6 / 4 and y * 13 / 8, rounded down: 20 gives 30, 30
        // gives 48 (from 48.75), 160 gives 240 and 80 gives 130. The rectangle is the client area;
        // caption and frame lie outside it.
        EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({30, 48, 240, 130}));
        rect(user("GetDlgItem", {dialog, IDCANCEL}), &x, &y, &w, &h);
        // Relative to the dialog's client area, not the screen: 26 down gives 42 (from 42.25) and
        // a height of 14 gives 22 (from 22.75).
        EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({150, 42, 75, 22}));
        uint32_t font = send(dialog, WM_GETFONT);
        EXPECT_NE(font, 0u);
        EXPECT_EQ(send(edit, WM_GETFONT), font);
        EXPECT_EQ(send(dialog, DM_GETDEFID), DC_HASDEFID << 16 | IDOK);
        EXPECT_EQ(text_of(dialog), "Set up");
        EXPECT_TRUE(user("GetWindowLongA", {dialog, uint32_t(GWL_STYLE)}) & WS_VISIBLE);
        EXPECT_EQ(user("GetWindowLongA", {dialog, uint32_t(DWL_DLGPROC)}), dlgkit::DIALOG_PROC);
    }
}

TEST_F(Templates, PlacementAndBaseUnits)
{
    // Centring is within 640 x 480: (640 - 240) / 2 = 200 and (480 - 130) / 2 = 175. With a
    // caption the whole picture is centred, 21 pixels above the client area and 3 below it: (480 -
    // 154) / 2 = 163, and 163 + 21 = 184. A popup at (0, 0) is centred without being asked, while
    // DS_CENTER overrides whatever position the template gives.
    struct {
        uint32_t style;
        int16_t x, y;
        bool font;
        uint16_t points;
        std::vector<int32_t> want; // x, y, width, height
    } cases[] = {
        {WS_POPUP | WS_CAPTION, 0, 0, false, 8, {200, 184, 240, 130}}, // centred below a caption
        {WS_POPUP, 0, 0, false, 8, {200, 175, 240, 130}},
        {WS_POPUP | DS_CENTER, 5, 5, false, 8, {200, 175, 240, 130}},
        {WS_CHILD, 0, 0, false, 8, {0, 0, 240, 130}}, // a child at (0, 0) stays there
        {WS_CHILD | DS_CENTER, 4, 8, false, 8, {200, 175, 240, 130}},
        {WS_POPUP, 4, 8, true, 5, {4, 8, 160, 80}},   // 5 points: 4 x 8
        {WS_POPUP, 4, 8, true, 12, {8, 19, 320, 190}}, // 12 points: base y 19, base x 8
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.points);
        dlg_template_builder t;
        t.style = c.style;
        t.x = c.x, t.y = c.y, t.cx = 160, t.cy = 80;
        t.font = c.font;
        t.point_size = c.points;
        ASSERT_NO_FATAL_FAILURE(with({t}));
        uint32_t dialog = create(101);
        ASSERT_NE(dialog, 0u);
        int32_t x, y, w, h;
        rect(dialog, &x, &y, &w, &h);
        EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), c.want);
        // Without items WM_INITDIALOG carries no focus and nothing is focused.
        ASSERT_EQ(got(WM_INITDIALOG, dialog).size(), 1u);
        EXPECT_EQ(got(WM_INITDIALOG, dialog)[0].wparam, 0u);
    }
}

TEST_F(Templates, AProcedureAnsweringZeroToInitDialogKeepsItsOwnFocus)
{
    ASSERT_NO_FATAL_FAILURE(with({setup_dialog(false)}));
    uint32_t chosen = 0;
    // The zero answer is what keeps the focus on Cancel; otherwise it would go to the edit, the
    // first tab stop.
    dialog_answer = [&](const sent& s) -> uint32_t {
        if (s.message != WM_INITDIALOG)
            return 0;
        chosen = user("GetDlgItem", {s.hwnd, IDCANCEL});
        user("SetFocus", {chosen});
        return 0;
    };
    uint32_t dialog = create(101);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(user("GetFocus", {}), chosen);
}

TEST_F(Templates, EndDialogHidesAModelessDialogAndKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(with({setup_dialog(false)}));
    uint32_t dialog = create(101);
    // Ending a modeless dialog only hides it. The window stays in the table, which is why a second
    // EndDialog still succeeds.
    EXPECT_EQ(user("EndDialog", {dialog, 7}), 1u);
    EXPECT_NE(dlg_find(dialog), nullptr);
    EXPECT_FALSE(user("GetWindowLongA", {dialog, uint32_t(GWL_STYLE)}) & WS_VISIBLE);
    EXPECT_EQ(user("EndDialog", {dialog, 8}), 1u);
    EXPECT_EQ(user("EndDialog", {user("GetDlgItem", {dialog, EDIT_ID}), 1}), 0u); // not a dialog
}

TEST_F(Templates, MissingBrokenAndUnmakeableTemplatesAreRefused)
{
    dlg_template_builder broken = setup_dialog(false);
    std::vector<uint8_t> cut = broken.build();
    // Takes away the tail of the last item, so everything before it still reads well.
    cut.resize(cut.size() - 6);
    // The resources are exchanged between TearDown and SetUp so that the second SetUp starts with
    // the new ones. The fixture's own TearDown at the end of the test then pairs with that second
    // SetUp.
    Dialogs::TearDown();
    resources = kit::pe_resources{};
    // Type 5 is RT_DIALOG and 1033 is the language, US English.
    resources.add(5, 101, 1033, cut);
    ASSERT_NO_FATAL_FAILURE(Dialogs::SetUp());
    testing::internal::CaptureStderr();
    EXPECT_EQ(create(101), 0u);
    // The two calls fail differently: CreateDialogParamA gives 0, but DialogBoxParamA gives -1, as
    // 0 can be a dialog's ordinary result.
    EXPECT_EQ(user("DialogBoxParamA", {0x400000, 101, main, dlgkit::DIALOG_PROC, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(create(102), 0u);
    // Ids are printed in hexadecimal, so 101 shows as 65 and 102 as 66.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx5 host: CreateDialogParamA: template 65 runs past its resource\n"
              "kx5 host: DialogBoxParamA: template 65 runs past its resource\n"
              "kx5 host: CreateDialogParamA: no template 66\n");
    EXPECT_TRUE(got(WM_INITDIALOG).empty());
}

TEST_F(Templates, AnItemThatCannotBeMadeIsToldAndSkipped)
{
    dlg_template_builder t = setup_dialog(false);
    dlg_item bad;
    bad.class_name = "NoSuchClass";
    bad.id = 77;
    // Put in front so that it is made before the edit and takes one of the few free places.
    t.items.insert(t.items.begin(), bad);
    ASSERT_NO_FATAL_FAILURE(with({t}));
    // A class nobody registered still makes a plain window: refuse it through
    // a full window table instead.
    std::vector<uint32_t> fillers;
    // Makes windows until the table is full and control() answers 0.
    while (uint32_t h = control("Static", 0, 0, 0, 1, 1, 0))
        fillers.push_back(h);
    // The three places go to the dialog, item 77 and the edit. The check box and the buttons find
    // the table full, yet the dialog still opens.
    for (size_t i = 0; i < 3; i++)
        user("DestroyWindow", {fillers[i]}); // room for the dialog and two items
    testing::internal::CaptureStderr();
    uint32_t dialog = create(101);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(dialog, 0u);
    EXPECT_NE(user("GetDlgItem", {dialog, 77}), 0u);
    EXPECT_NE(user("GetDlgItem", {dialog, EDIT_ID}), 0u);
    EXPECT_NE(err.find("kx5 host: dialog item 11 (system) not created\n"), std::string::npos) << err;
    EXPECT_NE(err.find("kx5 host: dialog item 1 (system) not created\n"), std::string::npos) << err;
    EXPECT_EQ(got(WM_INITDIALOG, dialog).size(), 1u);
}

// Runs modal dialogs on a clock of its own, so that scripted keys fall due by the number of queue
// reads and not by real time.
struct Modal : Templates {
    static uint32_t fake_ms;
    // The key script's clock, read at every PeekMessageA: 20 ms a read. A
    // loop that never ends is ended after a while, and the test fails.
    static uint32_t clock()
    {
        // The equality holds once, at the 20000th read (1000 + 400000 ms), so just one WM_QUIT is
        // posted. The clock is static because it is handed over as a plain function pointer.
        fake_ms += 20;
        if (fake_ms == 1000 + 20 * 20000)
            w32_post(1, 0, WM_QUIT, 99, 0);
        return fake_ms;
    }
    void SetUp() override
    {
        win32_keys_reset();
        fake_ms = 1000;
        win32_keys_clock = clock;
        Templates::SetUp();
    }
    void TearDown() override
    {
        // The windows go first, while the key state they were using is still in place.
        Templates::TearDown();
        win32_keys_reset();
    }
    // The key script is read again from the settings of the test.
    void with(const std::vector<dlg_template_builder>& templates)
    {
        // Hides the base version. Settings such as KX5_KEYS must be made before this call, and the
        // clock is put back after the reset so the script does not run on real time.
        ASSERT_NO_FATAL_FAILURE(Templates::with(templates));
        win32_keys_reset();
        win32_keys_clock = clock;
    }
    uint32_t modal(uint32_t id, uint32_t owner)
    {
        return user("DialogBoxParamA", {0x400000, id, owner, dlgkit::DIALOG_PROC, 0});
    }
};
uint32_t Modal::fake_ms;

TEST_F(Modal, TheKeyScriptTypesTabsAndEndsTheDialogWithOk)
{
    env.set("KX5_SCALE", "1");
    env.set("KX5_VSYNC", "0");
    // The keys act in turn: A and B go into the edit as "ab", Tab moves to the check box, Space
    // checks it, and Return there presses the default button, OK.
    env.set("KX5_KEYS", "3:A:2,6:B:2,9:TAB:2,12:SPACE:2,15:RETURN:2");
    ASSERT_NO_FATAL_FAILURE(with({setup_dialog(true)}));
    uint32_t pixels = scratch.alloc(640 * 480 * 2);
    for (uint32_t i = 0; i < 640 * 480; i++)
        g_wr16(pixels + 2 * i, 0x07E0); // green in RGB565
    std::string typed, shot = env.root.file("dialog.bmp");
    // 9 is neither checked nor unchecked, so the test fails if the callback never reaches OK.
    uint32_t checked = 9, focus_at_ok = 0, check_box = 0;
    dialog_answer = [&](const sent& s) -> uint32_t {
        if (s.message == WM_INITDIALOG)
            return 1;
        if (s.message != WM_COMMAND || s.wparam != IDOK)
            return 0;
        // Everything is read and the picture taken before EndDialog, because by the time modal()
        // returns the dialog and its controls are gone.
        typed = text_of(user("GetDlgItem", {s.hwnd, EDIT_ID}));
        checked = send(user("GetDlgItem", {s.hwnd, CHECK_ID}), BM_GETCHECK);
        focus_at_ok = user("GetFocus", {});
        check_box = user("GetDlgItem", {s.hwnd, CHECK_ID});
        // The pitch is 1280 bytes, 640 pixels of two bytes each.
        dx_sdl_present(pixels, 640, 480, 1280);
        EXPECT_EQ(dx_sdl_screenshot(shot.c_str()), 0);
        user("EndDialog", {s.hwnd, IDOK});
        return 1;
    };
    uint32_t result = modal(101, main);
    EXPECT_EQ(result, uint32_t(IDOK));
    EXPECT_EQ(typed, "ab");
    EXPECT_EQ(checked, 1u);
    EXPECT_EQ(focus_at_ok, check_box); // Tab moved it from the edit
    // The dialog is gone, the game window enabled again and focused.
    EXPECT_EQ(dlg_nwins, 0);
    EXPECT_FALSE(user("GetWindowLongA", {main, uint32_t(GWL_STYLE)}) & WS_DISABLED);
    EXPECT_EQ(user("GetFocus", {}), main);

    // The picture: the game's green around the dialog, its frame, navy
    // caption and grey client area at its place (client at 30, 48, 240 x 130).
    kit::bmp b = kit::read_bmp(shot);
    ASSERT_EQ(b.width, 640);
    ASSERT_EQ(b.height, 480);
    const uint32_t GREEN = b.rgb(0, 0); // the game's 0x07E0 as SDL widens it
    EXPECT_EQ(GREEN & 0xFF00FF, 0u);
    // Six bits of green widen to 0xFC or 0xFF depending on the method, so the test accepts either
    // and uses the measured value from then on.
    EXPECT_GE(GREEN >> 8, 0xFCu);
    // The picture is 246 wide, the client area and 3 pixels on each side, so it covers columns 27
    // to 272 and the game shows at 26 and 273.
    EXPECT_EQ(b.rgb(26, 100), GREEN);
    EXPECT_EQ(b.rgb(27, 100), 0xC0C0C0u); // the raised edge: light, then white
    EXPECT_EQ(b.rgb(28, 100), 0xFFFFFFu);
    EXPECT_EQ(b.rgb(200, 35), 0x000080u); // caption
    EXPECT_EQ(b.rgb(40, 170), 0xC0C0C0u); // client area
    EXPECT_EQ(b.rgb(272, 100), 0x000000u); // the right edge's black outer line
    EXPECT_EQ(b.rgb(273, 100), GREEN);
    EXPECT_EQ(b.rgb(150, 70), 0xFFFFFFu); // inside the edit, right of its text
}

TEST_F(Modal, KeysAndClicksForOtherWindowsAreDroppedAndQuitEndsTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(with({setup_dialog(false)}));
    dialog_answer = [&](const sent& s) -> uint32_t {
        // Posting from here puts all the messages in the queue before the modal loop first reads
        // it. The timer and the quit are for windows or code outside the dialog too, but unlike
        // keys and clicks they must get through.
        if (s.message == WM_INITDIALOG) {
            w32_post(1, main, WM_KEYDOWN, 'A', 0);
            w32_post(1, main, WM_LBUTTONDOWN, 1, 0);
            w32_post(1, main, 0x113, 5, 0); // WM_TIMER
            w32_post(1, 0, WM_KEYDOWN, 'B', 0);
            w32_post(1, 0, 0x400, 1, 2);
            user("PostQuitMessage", {42});
        }
        return 0;
    };
    EXPECT_EQ(modal(101, main), 0u); // the result field: EndDialog was not called
    EXPECT_TRUE(got(WM_KEYDOWN, main).empty());
    EXPECT_TRUE(got(WM_LBUTTONDOWN, main).empty());
    EXPECT_EQ(got(0x113, main).size(), 1u);
    // The quit goes back into the queue for the game's own loop.
    uint32_t msg = scratch.alloc(32);
    // The last argument, 1, removes the message from the queue; the exit code 42 has to survive
    // the trip through the dialog's loop.
    ASSERT_EQ(user("PeekMessageA", {msg, 0, 0, 0, 1}), 1u);
    EXPECT_EQ(g_rd32(msg + 4), WM_QUIT);
    EXPECT_EQ(g_rd32(msg + 8), 42u);
}

TEST_F(Modal, AnIdleLoopTellsTheOwner)
{
    ASSERT_NO_FATAL_FAILURE(with({setup_dialog(false)}));
    bool owner_disabled = false;
    // WM_ENTERIDLE comes once the queue is empty, with the dialog's handle in lparam. Ending the
    // dialog at the first one makes 5 the result and keeps the count at one. The owner's state is
    // read here because it is enabled again when the loop ends.
    game_answer = [&](const sent& s) -> uint32_t {
        if (s.message == WM_ENTERIDLE) {
            EXPECT_EQ(s.wparam, 0u); // MSGF_DIALOGBOX
            owner_disabled = user("GetWindowLongA", {main, uint32_t(GWL_STYLE)}) & WS_DISABLED;
            user("EndDialog", {s.lparam, 5});
        }
        return 0;
    };
    EXPECT_EQ(modal(101, main), 5u);
    EXPECT_EQ(got(WM_ENTERIDLE, main).size(), 1u);
    EXPECT_TRUE(owner_disabled);
}

TEST_F(Modal, AProcedureThatDestroysItsDialogGivesMinusOne)
{
    ASSERT_NO_FATAL_FAILURE(with({setup_dialog(false)}));
    dialog_answer = [&](const sent& s) -> uint32_t {
        // The window is gone before the loop begins, so there is no stored result to return.
        if (s.message == WM_INITDIALOG)
            user("DestroyWindow", {s.hwnd});
        return 0;
    };
    EXPECT_EQ(modal(101, main), 0xFFFFFFFFu);
    EXPECT_EQ(dlg_nwins, 0);
}

// A dialog compiled by the mingw resource compiler, when it is installed.
TEST_F(Templates, ADialogCompiledByWindres)
{
    if (system("command -v i686-w64-mingw32-windres >/dev/null") != 0)
        GTEST_SKIP() << "mingw binutils not installed";
    kit::temp_dir dir;
    dir.write("d.rc", "101 DIALOGEX 10, 10, 120, 60\n"
                      "STYLE 0x90C80000\n" // WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU
                      "CAPTION \"Network\"\n"
                      "FONT 8, \"MS Sans Serif\"\n"
                      "{\n"
                      "  EDITTEXT 20, 5, 5, 60, 12, 0x50010080\n"
                      "  COMBOBOX 21, 5, 20, 60, 50, 0x50010003\n"
                      "  CONTROL \"\", 22, \"msctls_trackbar32\", 0x50010001, 5, 36, 60, 14\n"
                      "  DEFPUSHBUTTON \"Join\", 1, 70, 5, 40, 14\n"
                      "}\n");
    // Using cat as the preprocessor passes the script through unchanged, so no C preprocessor is
    // needed.
    std::string cmd = "cd " + dir.path + " && i686-w64-mingw32-windres --preprocessor=cat -O res d.rc -o d.res";
    ASSERT_EQ(system(cmd.c_str()), 0);
    Dialogs::TearDown();
    resources = kit::pe_resources{};
    for (const kit::pe_resources::resource& r : kit::read_res(kit::read_file(dir.file("d.res"))))
        resources.resources.push_back(r);
    ASSERT_NO_FATAL_FAILURE(Dialogs::SetUp());
    uint32_t dialog = create(101);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(text_of(dialog), "Network");
    const struct {
        uint32_t id;
        int32_t kind;
    } kinds[] = {{20, KIND_EDIT}, {21, KIND_COMBO}, {22, KIND_TRACKBAR}, {1, KIND_BUTTON}};
    // The trackbar is given by class name while the others use the predefined classes, so both
    // ways of naming a class are checked against the kind that results.
    for (auto& k : kinds) {
        dlg_window* r = dlg_find(user("GetDlgItem", {dialog, k.id}));
        ASSERT_NE(r, nullptr) << k.id;
        EXPECT_EQ(r->kind, k.kind) << k.id;
    }
    EXPECT_EQ(user("GetFocus", {}), user("GetDlgItem", {dialog, 20}));
    EXPECT_EQ(send(dialog, DM_GETDEFID), DC_HASDEFID << 16 | IDOK);
    int32_t x, y, w, h;
    rect(user("GetDlgItem", {dialog, 1}), &x, &y, &w, &h);
    // Join at 70, 5, sized 40 x 14: 70 * 6 / 4 = 105, 5 * 13 / 8 gives 8, 40 * 6 / 4 = 60, and 14
    // * 13 / 8 gives 22.
    EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({105, 8, 60, 22}));
}

} // namespace
} // namespace dlg_template_test
