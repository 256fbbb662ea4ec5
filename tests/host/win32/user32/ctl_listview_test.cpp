/*
 * Exercises the report-style list view through LVM messages, mouse clicks and keys. The fixture
 * answers for the parent window: each WM_NOTIFY is decoded from guest memory into a note, and
 * tests compare the whole sequence in order. Items travel as LVITEMA structures built in scratch
 * memory, whose mask says which fields count. Changes made by message are expected to stay silent,
 * while clicks and keys notify. The last test paints two views to show which settings are shared
 * between them.
 */
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "kit/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctl_listview_test {
namespace {

using dlgkit::sent;

constexpr uint32_t LVM_GETBKCOLOR = 0x1000, LVM_SETBKCOLOR = 0x1001, LVM_GETITEMCOUNT = 0x1004,
                   LVM_GETITEMA = 0x1005, LVM_SETITEMA = 0x1006, LVM_INSERTITEMA = 0x1007,
                   LVM_DELETEITEM = 0x1008, LVM_DELETEALLITEMS = 0x1009, LVM_GETNEXTITEM = 0x100C,
                   LVM_ENSUREVISIBLE = 0x1013, LVM_INSERTCOLUMNA = 0x101B, LVM_SETCOLUMNWIDTH = 0x101E,
                   LVM_SETTEXTCOLOR = 0x1024, LVM_SETITEMSTATE = 0x102B, LVM_GETITEMSTATE = 0x102C,
                   LVM_GETITEMTEXTA = 0x102D, LVM_SETITEMTEXTA = 0x102E;
constexpr uint32_t LVIF_TEXT = 1, LVIF_IMAGE = 2, LVIF_PARAM = 4, LVIF_STATE = 8;
constexpr uint32_t LVIS_SELECTED = 2;
// Notification codes are negative numbers kept as unsigned words: -2, -3 and -101.
constexpr uint32_t NM_CLICK = 0xFFFFFFFE, NM_DBLCLK = 0xFFFFFFFD, LVN_ITEMCHANGED = 0xFFFFFF9B;
constexpr uint32_t ERR = 0xFFFFFFFF;

// One WM_NOTIFY as the parent saw it: code, item, new state, old state, lParam.
struct note {
    // The data field is the lParam the item was inserted with, which lets a test tell items apart
    // even after their indexes shift.
    uint32_t code;
    int32_t item;
    uint32_t new_state, old_state, data;
    // The defaulted comparison covers every field, so comparing vectors of notes checks order,
    // states and item data at once.
    bool operator==(const note&) const = default;
};

// Notes pile up across a test until it clears them, so a test with several steps calls
// notes.clear() between them.
struct ListViews : dlgkit::Dialogs {
    std::vector<note> notes;
    void SetUp() override
    {
        // The base fixture is set up first, and the parent's answer is installed on top of it
        // afterwards.
        Dialogs::SetUp();
        parent_answer = [this](const sent& s) -> uint32_t {
            if (s.message == WM_NOTIFY) {
                // lParam is the guest address of an NMLISTVIEW: the sender's identifier is at 4,
                // the code at 8, the item at 12, new and old state at 20 and 24, and the item's
                // lParam at 40. The fields are copied out while the message is being handled, so
                // nothing depends on that memory later.
                uint32_t nm = s.lparam;
                EXPECT_EQ(g_rd32(nm + 4), s.wparam); // idFrom is the identifier sent along
                notes.push_back({g_rd32(nm + 8), int32_t(g_rd32(nm + 12)), g_rd32(nm + 20), g_rd32(nm + 24),
                                 g_rd32(nm + 40)});
            }
            return 0;
        };
    }
    uint32_t view(int32_t height = 100)
    {
        return control("SysListView32", 0, 10, 10, 300, height, 8);
    }
    // An LVITEMA.
    uint32_t lvitem(uint32_t mask, int32_t item, int32_t sub, const std::string& text, uint32_t data = 0,
                    uint32_t state = 0, uint32_t state_mask = 0)
    {
        // Nine words in LVITEMA order, so text is at byte 20 and lParam at byte 32. An empty
        // string is passed as a null pointer and not as an empty text.
        return scratch.words({mask, uint32_t(item), uint32_t(sub), state, state_mask,
                              text.empty() ? 0 : scratch.str(text), 0, 0, data});
    }
    uint32_t insert(uint32_t h, int32_t item, const std::string& text, uint32_t data = 0)
    {
        return send(h, LVM_INSERTITEMA, 0, lvitem(LVIF_TEXT | LVIF_PARAM, item, 0, text, data));
    }
    std::string text_at(uint32_t h, int32_t item, int32_t sub)
    {
        // The buffer holds 64 bytes, terminator included, and its size is passed in the seventh
        // word. The row goes in wParam and the column in the structure's third word; the mask
        // stays 0.
        uint32_t buf = scratch.alloc(64);
        uint32_t it = scratch.words({0, 0, uint32_t(sub), 0, 0, buf, 64, 0, 0});
        send(h, LVM_GETITEMTEXTA, uint32_t(item), it);
        return scratch.text(buf);
    }
};

TEST_F(ListViews, InsertingSettingAndReadingItems)
{
    uint32_t h = view();
    EXPECT_EQ(insert(h, 0, "one", 11), 0u);
    EXPECT_EQ(insert(h, 99, "two", 22), 1u); // beyond the count: appended
    // Inserting at 0 pushes the others down: from here on the rows are zero, one, two.
    uint32_t it = lvitem(LVIF_TEXT, 0, 7, "zero");
    EXPECT_EQ(send(h, LVM_INSERTITEMA, 0, it), 0u);
    EXPECT_EQ(g_rd32(it + 8), 0u); // the caller's iSubItem is put back to 0
    EXPECT_EQ(send(h, LVM_GETITEMCOUNT), 3u);
    // The row comes from wParam, so the 0 in the structure's item field has no effect and "b2"
    // goes to row 1.
    EXPECT_EQ(send(h, LVM_SETITEMTEXTA, 1, lvitem(0, 0, 2, "b2")), 1u);
    // A column that is out of range still answers 1, but the text is not kept, as the read of
    // column 5 below shows.
    EXPECT_EQ(send(h, LVM_SETITEMA, 0, lvitem(LVIF_TEXT, 2, 5, "ignored")), 1u); // past column 4
    EXPECT_EQ(text_at(h, 0, 0), "zero");
    EXPECT_EQ(text_at(h, 1, 2), "b2");
    EXPECT_EQ(text_at(h, 1, 1), ""); // unset
    EXPECT_EQ(text_at(h, 2, 5), "");
    // Four bytes are just enough for "one" and its terminator, and the reply is the length without
    // it.
    EXPECT_EQ(send(h, LVM_GETITEMTEXTA, 1, scratch.words({0, 0, 0, 0, 0, scratch.alloc(4), 4, 0, 0})), 3u);
    // Item data, state and image.
    uint32_t get = scratch.words({LVIF_PARAM | LVIF_STATE | LVIF_IMAGE, 2, 0, 0, 0xFF, 0, 0, 0, 0});
    // The mask has no LVIF_PARAM, so the 0 in the data field must not replace the 22 stored at
    // insertion; the read of byte 32 checks that.
    send(h, LVM_SETITEMA, 0, lvitem(LVIF_STATE | LVIF_IMAGE, 2, 0, "", 0, 0x3000 | LVIS_SELECTED, 0xF002));
    EXPECT_EQ(send(h, LVM_GETITEMA, 0, get), 1u);
    EXPECT_EQ(g_rd32(get + 32), 22u);
    EXPECT_EQ(g_rd32(get + 12), 2u); // the state masked by the caller's stateMask
    // Of the stored state 0x3002, the mask 0xF000 keeps 0x3000, the same state that gave 2 under
    // the mask 0xFF.
    EXPECT_EQ(send(h, LVM_GETITEMSTATE, 2, 0xF000), 0x3000u);
    // The search starts after the given item, so -1 includes item 0. Without flags any item
    // matches, and after the last one the answer is ERR.
    EXPECT_EQ(send(h, LVM_GETNEXTITEM, ERR, LVIS_SELECTED), 2u);
    EXPECT_EQ(send(h, LVM_GETNEXTITEM, 0, 0), 1u);
    EXPECT_EQ(send(h, LVM_GETNEXTITEM, 2, 0), ERR);
    // Indexes outside the items.
    EXPECT_EQ(send(h, LVM_GETITEMA, 0, scratch.words({LVIF_PARAM, 3, 0, 0, 0, 0, 0, 0, 0x77})), 0u);
    EXPECT_EQ(send(h, LVM_SETITEMTEXTA, 3, lvitem(0, 0, 0, "x")), 0u);
    EXPECT_EQ(send(h, LVM_DELETEITEM, 3), 0u);
    // For -1 there is no single item to ask about, so the state is 0 even with every mask bit set.
    EXPECT_EQ(send(h, LVM_GETITEMSTATE, ERR, ERR), 0u);
    EXPECT_EQ(send(h, LVM_DELETEITEM, 0), 1u);
    EXPECT_EQ(send(h, LVM_DELETEALLITEMS), 1u);
    EXPECT_EQ(send(h, LVM_GETITEMCOUNT), 0u);
    // None of the inserts, deletes or state changes made by message above told the parent.
    EXPECT_TRUE(notes.empty());
}

TEST_F(ListViews, AClickSelectsTheRowAndTellsTheParent)
{
    uint32_t h = view();
    for (int i = 0; i < 3; i++)
        insert(h, i, "row " + std::to_string(i), 100 + uint32_t(i));
    int32_t f = gdi_font_height(gdi_default_font());
    // Rows start 2 pixels down, inside the border, so this y is one pixel into row 1.
    send(h, WM_LBUTTONDOWN, 0, uint32_t(2 + f + 1) << 16); // row 1
    // State 3 is selected (2) together with focused (1). The change is reported before the click
    // itself, and 101 is the data row 1 was inserted with.
    EXPECT_EQ(notes, (std::vector<note>{{LVN_ITEMCHANGED, 1, 3, 0, 101}, {NM_CLICK, 1, 0, 0, 101}}));
    notes.clear();
    send(h, WM_LBUTTONDBLCLK, 0, uint32_t(2 + 2 * f + 1) << 16); // row 2
    // The old row loses its state before the new one gains it, so the parent never sees two rows
    // selected in between.
    EXPECT_EQ(notes, (std::vector<note>{{LVN_ITEMCHANGED, 1, 0, 3, 101},
                                        {LVN_ITEMCHANGED, 2, 3, 0, 102},
                                        {NM_DBLCLK, 2, 0, 0, 102}}));
    notes.clear();
    send(h, WM_LBUTTONDOWN, 0, uint32_t(2 + 10 * f) << 16); // below the last row
    // A click on empty space is still reported, with item -1 and no data. It does not clear the
    // selection: row 2 is still found below.
    EXPECT_EQ(notes, (std::vector<note>{{NM_CLICK, -1, 0, 0, 0}}));
    EXPECT_EQ(send(h, LVM_GETNEXTITEM, ERR, LVIS_SELECTED), 2u);
    EXPECT_EQ(user("GetFocus", {}), h);
}

TEST_F(ListViews, KeysMoveTheSelectionAndKeepItVisible)
{
    int32_t f = gdi_font_height(gdi_default_font());
    // Two pixels of border at the top and at the bottom, so exactly three rows fit.
    uint32_t h = view(4 + 3 * f); // three rows
    for (int i = 0; i < 6; i++)
        insert(h, i, "r" + std::to_string(i));
    send(h, WM_KEYDOWN, VK_DOWN); // from no selection: row 0
    send(h, WM_KEYDOWN, VK_END);
    // Row 5 must become the lowest of three visible rows, which puts row 3 on top. Up to row 4
    // then needs no scrolling, and Home scrolls back to 0.
    EXPECT_EQ(dlg_find(h)->top, 3);
    send(h, WM_KEYDOWN, VK_UP);
    send(h, WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(dlg_find(h)->top, 0);
    EXPECT_EQ(send(h, WM_KEYDOWN, 'X'), 0u); // not handled: DefWindowProcA
    std::vector<int32_t> changed;
    // Moving the selection also reports the row that loses it, with a new state of 0; only the
    // rows gaining state 3 are collected.
    for (const note& n : notes)
        if (n.new_state == 3)
            changed.push_back(n.item);
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 5, 4, 0}));
    // Rows 0 to 2 are visible, so the view scrolls just far enough to make row 4 the lowest, with
    // row 2 on top.
    send(h, LVM_ENSUREVISIBLE, 4);
    EXPECT_EQ(dlg_find(h)->top, 2);
}

TEST_F(ListViews, SelectingEveryItemAtOnceTellsNobody)
{
    uint32_t h = view();
    for (int i = 0; i < 4; i++)
        insert(h, i, "x");
    // Item -1 in wParam means every item.
    EXPECT_EQ(send(h, LVM_SETITEMSTATE, ERR, lvitem(0, 0, 0, "", 0, LVIS_SELECTED, LVIS_SELECTED)), 1u);
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(send(h, LVM_GETITEMSTATE, i, LVIS_SELECTED), LVIS_SELECTED);
    // All four rows carry the selected state, yet the control's single selection field ends at the
    // last row.
    EXPECT_EQ(dlg_find(h)->selection, 3);
    EXPECT_TRUE(notes.empty());
}

// The first column of a row's text ink (black) from the left, or -1.
int32_t first_ink(const gdi_canvas& c, int32_t row_top, int32_t row_bottom, int32_t from)
{
    // Columns are the outer loop, so the first black pixel found is the leftmost one in any line
    // of the row. The bottom line is not included.
    for (int32_t x = from; x < c.width; x++)
        for (int32_t y = row_top; y < row_bottom; y++)
            if (c.pixels[size_t(y * c.width + x)] == 0xFF000000u)
                return x;
    return -1;
}

TEST_F(ListViews, TwoListViewsShareTheirColumnWidthsAndEachItsColours)
{
    uint32_t a = view(), b = view();
    for (uint32_t h : {a, b}) {
        insert(h, 0, "");
        // Column 0 is left empty so that the first ink in the row belongs to the "W" in column 1;
        // its x position then gives away the width of column 0.
        send(h, LVM_SETITEMTEXTA, 0, lvitem(0, 0, 1, "W"));
    }
    int32_t f = gdi_font_height(gdi_default_font());
    repaint();
    // The scan starts at x = 3 to stay clear of the border. 120 is the width of column 0 before
    // anyone sets it, and 4 is the offset of the text.
    EXPECT_EQ(first_ink(dlg_find(b)->picture, 2, 2 + f, 3), 4 + 120);
    send(a, LVM_SETCOLUMNWIDTH, 0, 30);
    uint32_t col = scratch.words({2, 0, 60}); // LVCF_WIDTH, cx 60
    EXPECT_EQ(send(a, LVM_INSERTCOLUMNA, 1, col), 1u);
    send(b, LVM_SETBKCOLOR, 0, 0x00FF00);
    repaint();
    // The width was set on the other view, yet the text here moves from 124 to 34. The column of
    // width 60 goes in at index 1 and leaves column 0 alone.
    EXPECT_EQ(first_ink(dlg_find(b)->picture, 2, 2 + f, 3), 4 + 30);
    EXPECT_EQ(send(b, LVM_GETBKCOLOR), 0x00FF00u);
    // The pixel at (150, 50) of a 300-pixel-wide picture is below the single row, so it shows the
    // view's own background; the other view stays white.
    EXPECT_EQ(dlg_find(b)->picture.pixels[size_t(50 * 300 + 150)], 0xFF00FF00u);
    EXPECT_EQ(dlg_find(a)->picture.pixels[size_t(50 * 300 + 150)], 0xFFFFFFFFu);
    // The selected row is navy with white text.
    send(b, LVM_SETITEMSTATE, 0, lvitem(0, 0, 0, "", 0, LVIS_SELECTED, LVIS_SELECTED));
    send(b, LVM_SETTEXTCOLOR, 0, 0x0000FF);
    repaint();
    // (200, 4) is inside row 0 but well to the right of the "W" at 34, so this is the selected
    // row's background.
    EXPECT_EQ(dlg_find(b)->picture.pixels[size_t(4 * 300 + 200)], 0xFF000080u);
}

} // namespace
} // namespace ctl_listview_test
