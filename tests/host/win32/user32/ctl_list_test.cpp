/*
 * Drives the list box and combo box purely through window messages and checks the replies, the
 * notification codes and the painted pixels. The fixture's builders create a control, fill it with
 * the ADDSTRING messages and then empty the shared log, so a test reads back what its own input
 * caused. Strings and result buffers live in scratch guest memory and their addresses travel in
 * lParam. Mouse positions and expected rectangles are computed from the font height, because a row
 * is exactly that high. Pixel checks need a repaint() between the change and the read.
 */
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/user32/dlg_overlay.h"
#include "host/win32/user32/win32_dialog.h"
#include "kit/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctl_list_test {
namespace {

constexpr uint32_t LB_ADDSTRING = 0x180, LB_INSERTSTRING = 0x181, LB_DELETESTRING = 0x182,
                   LB_RESETCONTENT = 0x184, LB_SETSEL = 0x185, LB_SETCURSEL = 0x186, LB_GETSEL = 0x187,
                   LB_GETCURSEL = 0x188, LB_GETTEXT = 0x189, LB_GETTEXTLEN = 0x18A, LB_GETCOUNT = 0x18B,
                   LB_SELECTSTRING = 0x18C, LB_GETTOPINDEX = 0x18E, LB_FINDSTRING = 0x18F,
                   LB_SETTOPINDEX = 0x197, LB_GETITEMRECT = 0x198, LB_GETITEMDATA = 0x199,
                   LB_SETITEMDATA = 0x19A, LB_FINDSTRINGEXACT = 0x1A2;
constexpr uint32_t CB_ADDSTRING = 0x143, CB_GETCURSEL = 0x147, CB_GETLBTEXT = 0x148, CB_SETCURSEL = 0x14E,
                   CB_SHOWDROPDOWN = 0x14F, CB_GETDROPPEDSTATE = 0x157, CB_FINDSTRINGEXACT = 0x158,
                   CB_SELECTSTRING = 0x14D;
constexpr uint32_t LBS_NOTIFY = 1, LBS_SORT = 2, CBS_DROPDOWNLIST = 3, CBS_SORT = 0x100;
constexpr uint32_t LBN_SELCHANGE = 1, LBN_DBLCLK = 2;
constexpr uint32_t CBN_SELCHANGE = 1, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
// The same bits serve two purposes: as a result they mean failure or no selection, and as an index
// they are -1, meaning append, clear or start from the first item depending on the message.
constexpr uint32_t ERR = 0xFFFFFFFF;
// Pixels are compared as 0xAARRGGBB with full alpha, so this is red 0, green 0, blue 0x80.
constexpr uint32_t NAVY = 0xFF000080;

// Adds list and combo builders to the dialog fixture. Both builders place their control at (10,
// 10) with a width of 100, and the literal x coordinates in the tests depend on that.
struct Lists : dlgkit::Dialogs {
    uint32_t listbox(uint32_t style, const std::vector<std::string>& items, int32_t height = 80)
    {
        uint32_t h = control("ListBox", style, 10, 10, 100, height, 3);
        for (const std::string& s : items)
            send(h, LB_ADDSTRING, 0, scratch.str(s));
        // Anything logged while creating and filling the control is dropped here, so the exact
        // comparisons of codes() start from an empty log.
        log.clear();
        return h;
    }
    // The height covers the closed face plus the room for the dropped list, so it decides how many
    // rows the open list can show.
    uint32_t combo(uint32_t style, const std::vector<std::string>& items, int32_t height = 120)
    {
        // The drop-down-list style is always added, so callers pass just extras such as CBS_SORT.
        uint32_t h = control("ComboBox", CBS_DROPDOWNLIST | style, 10, 10, 100, height, 4);
        for (const std::string& s : items)
            send(h, CB_ADDSTRING, 0, scratch.str(s));
        log.clear();
        return h;
    }
    // Reads every item back in index order through LB_GETTEXT. One 256-byte buffer is reused for
    // each item, so item texts must be shorter than that; each is copied into the vector before
    // the next overwrites it.
    std::vector<std::string> texts(uint32_t h)
    {
        std::vector<std::string> out;
        uint32_t buf = scratch.alloc(256);
        for (uint32_t i = 0; i < send(h, LB_GETCOUNT); i++) {
            send(h, LB_GETTEXT, i, buf);
            out.push_back(scratch.text(buf));
        }
        return out;
    }
    // The start index goes in wParam and the text in lParam. The search begins at the item after
    // start, so ERR (-1) makes item 0 the first one tried.
    uint32_t find(uint32_t h, uint32_t message, uint32_t start, const std::string& s)
    {
        return send(h, message, start, scratch.str(s));
    }
    // The height of one row in a control that was given no font of its own; tests multiply it by a
    // row number to aim clicks and pixel reads.
    int32_t f() { return gdi_font_height(gdi_default_font()); }
};

TEST_F(Lists, SortedInsertsKeepCaseInsensitiveOrder)
{
    uint32_t h = listbox(LBS_SORT, {"A", "B", "c"});
    // An equal key goes after the one already there: "b" lands behind "B" at 2, giving A, B, b, c.
    EXPECT_EQ(send(h, LB_ADDSTRING, 0, scratch.str("b")), 2u);
    EXPECT_EQ(send(h, LB_ADDSTRING, 0, scratch.str("a0")), 1u);
    EXPECT_EQ(send(h, LB_INSERTSTRING, 0, scratch.str("z")), 0u); // never sorted
    // Index -1 appends. Six items exist by now, so the new one gets index 6, and it stays last
    // although "end" would sort before "z".
    EXPECT_EQ(send(h, LB_INSERTSTRING, ERR, scratch.str("end")), 6u);
    EXPECT_EQ(texts(h), (std::vector<std::string>{"z", "A", "a0", "B", "b", "c", "end"}));
}

TEST_F(Lists, TheSelectionFollowsInsertsAndDeletes)
{
    uint32_t h = listbox(0, {"a", "b", "c", "d"});
    EXPECT_EQ(send(h, LB_SETCURSEL, 2), 2u);
    // An insert at or before the selected row must shift the selection, or it would silently move
    // to another item: "c" goes from 2 to 3 here, and back to 2 after the delete below.
    send(h, LB_INSERTSTRING, 0, scratch.str("new"));
    EXPECT_EQ(send(h, LB_GETCURSEL), 3u);
    // LB_DELETESTRING answers with the number of items left, not with an index: five minus one is
    // 4.
    EXPECT_EQ(send(h, LB_DELETESTRING, 0), 4u);
    EXPECT_EQ(send(h, LB_GETCURSEL), 2u);
    EXPECT_EQ(send(h, LB_GETSEL, 2), 1u);
    // Deleting the selected item itself leaves nothing selected; the selection does not pass to
    // the neighbour that takes over index 2.
    EXPECT_EQ(send(h, LB_DELETESTRING, 2), 3u);
    EXPECT_EQ(send(h, LB_GETCURSEL), ERR);
    // Clearing with -1 also answers ERR, so this reply alone cannot tell a deliberate clear from a
    // refused index.
    EXPECT_EQ(send(h, LB_SETCURSEL, ERR), ERR);
    EXPECT_EQ(send(h, LB_SETCURSEL, 1), 1u);
    send(h, LB_SETSEL, 1, ERR); // LB_SETSEL(true, -1) clears the selection
    EXPECT_EQ(send(h, LB_GETCURSEL), ERR);
    send(h, LB_RESETCONTENT);
    EXPECT_EQ(send(h, LB_GETCOUNT), 0u);
}

TEST_F(Lists, IndexesOutsideTheItemsAreRefused)
{
    uint32_t h = listbox(0, {"one", "two"});
    uint32_t buf = scratch.alloc(16);
    // A marker in the buffer: if a refused LB_GETTEXT or LB_GETITEMRECT wrote anything to the
    // first four bytes, the check after the loop would see it.
    g_wr32(buf, 0x55555555);
    // With two items, 2 is the first index past the end, and 0x80000000 is the most negative value
    // when read as signed. A bounds check that looked just at the upper limit with signed numbers
    // would let the last two through.
    const uint32_t bad[] = {2, 99, ERR, 0x80000000};
    for (uint32_t i : bad) {
        EXPECT_EQ(send(h, LB_GETTEXT, i, buf), ERR) << i;
        EXPECT_EQ(send(h, LB_GETTEXTLEN, i), ERR) << i;
        EXPECT_EQ(send(h, LB_GETITEMDATA, i), ERR) << i;
        EXPECT_EQ(send(h, LB_DELETESTRING, i), ERR) << i;
        EXPECT_EQ(send(h, LB_GETSEL, i), ERR) << i;
        EXPECT_EQ(send(h, LB_GETITEMRECT, i, buf), ERR) << i;
        // These two replies are not compared; the checks after the loop show that the count is
        // still 2 and nothing became selected.
        send(h, LB_SETITEMDATA, i, 7);
        send(h, LB_SETSEL, 1, i);
    }
    EXPECT_EQ(g_rd32(buf), 0x55555555u); // nothing written
    EXPECT_EQ(send(h, LB_GETCOUNT), 2u);
    EXPECT_EQ(send(h, LB_GETCURSEL), ERR);
    EXPECT_EQ(send(h, LB_SETITEMDATA, 1, 7), 0u);
    EXPECT_EQ(send(h, LB_GETITEMDATA, 1), 7u);
    // LB_GETITEMRECT of a row: one row high, inside the border.
    send(h, LB_SETTOPINDEX, 1);
    EXPECT_EQ(send(h, LB_GETTOPINDEX), 1u);
    EXPECT_EQ(send(h, LB_GETITEMRECT, 0, buf), 1u);
    // Left, top, right, bottom. With row 1 on top, row 0 lies one row above the visible area, so
    // its top is 1 - f() and its bottom is 1. The right edge is the width of 100 less the
    // one-pixel border. A scrolled-out row still gets a rectangle and not an error.
    EXPECT_EQ(std::vector<int32_t>({int32_t(g_rd32(buf)), int32_t(g_rd32(buf + 4)), int32_t(g_rd32(buf + 8)),
                                    int32_t(g_rd32(buf + 12))}),
              std::vector<int32_t>({1, 1 - f(), 99, 1}));
}

TEST_F(Lists, SearchesStartAfterTheGivenItemAndWrap)
{
    uint32_t h = listbox(0, {"apple", "Apricot", "banana", "APPLE", "cherry"});
    // Items 0 and 3 differ only in case, which shows both that case is ignored and where the
    // search began. From 3, "ap" passes "cherry" at 4 and wraps to "apple" at 0. The exact search
    // for "app" fails although two items start with it.
    const struct {
        uint32_t message, start;
        std::string text;
        uint32_t want;
    } cases[] = {
        {LB_FINDSTRING, 2, "ap", 3},       // tries 3, 4, 0, 1, 2
        {LB_FINDSTRING, 3, "ap", 0},       // wraps
        {LB_FINDSTRING, ERR, "apr", 1},    // from the first
        {LB_FINDSTRING, 0, "", 1},         // anything matches an empty text
        {LB_FINDSTRING, 0, "kiwi", ERR},
        {LB_FINDSTRINGEXACT, 0, "apple", 3},
        {LB_FINDSTRINGEXACT, ERR, "app", ERR},
    };
    for (auto& c : cases)
        EXPECT_EQ(find(h, c.message, c.start, c.text), c.want) << c.text << " from " << int32_t(c.start);
    // LB_SELECTSTRING matches a prefix, ignoring case, and also selects what it finds, which the
    // next check confirms.
    EXPECT_EQ(find(h, LB_SELECTSTRING, ERR, "CH"), 4u);
    EXPECT_EQ(send(h, LB_GETCURSEL), 4u);
}

TEST_F(Lists, ClicksKeysAndNotifications)
{
    // Room for exactly three rows between one-pixel borders, so the page keys and scrolling below
    // have predictable results with ten items.
    uint32_t h = listbox(LBS_NOTIFY, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 2 + 3 * f());
    // The high word of lParam is y: one pixel of border, one full row, then one pixel into row 1.
    // The low word, x, stays 0.
    uint32_t row1 = uint32_t(1 + f() + 1) << 16;
    send(h, WM_LBUTTONDOWN, 0, row1);
    send(h, WM_LBUTTONDOWN, 0, row1); // the same row again
    send(h, WM_LBUTTONDBLCLK, 0, row1);
    EXPECT_EQ(send(h, LB_GETCURSEL), 1u);
    // Each press reports LBN_SELCHANGE even when the row was already selected, and the double
    // click reports it once more before LBN_DBLCLK.
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_EQ(user("GetFocus", {}), h);
    // Each key starts from the state the previous one left, so the order matters. The selection is
    // 1 at first; Page Down adds the three visible rows to give 4, and the list scrolls just
    // enough to show it, rows 2 to 4. Page Up goes from 9 to 6, which becomes the top row. Up at
    // item 0 stays there.
    const struct {
        uint32_t key;
        uint32_t selection, top;
    } keys[] = {{VK_NEXT, 4, 2}, {VK_DOWN, 5, 3}, {VK_END, 9, 7}, {VK_PRIOR, 6, 6}, {VK_HOME, 0, 0}, {VK_UP, 0, 0}};
    for (auto& k : keys) {
        EXPECT_EQ(send(h, WM_KEYDOWN, k.key), 0u);
        EXPECT_EQ(send(h, LB_GETCURSEL), k.selection) << k.key;
        EXPECT_EQ(send(h, LB_GETTOPINDEX), k.top) << k.key;
    }
    // A click below the last item does nothing; a list without LBS_NOTIFY tells nothing.
    uint32_t quiet = listbox(0, {"x"}, 60);
    // y = 40 is inside the 60-pixel control but past its one row; y = 2 below hits that row.
    send(quiet, WM_LBUTTONDOWN, 0, 40 << 16);
    EXPECT_EQ(send(quiet, LB_GETCURSEL), ERR);
    send(quiet, WM_LBUTTONDOWN, 0, 2 << 16);
    EXPECT_EQ(send(quiet, LB_GETCURSEL), 0u);
    EXPECT_TRUE(codes(quiet).empty());
}

TEST_F(Lists, TheSelectedRowIsHighlighted)
{
    uint32_t h = listbox(0, {"a", "b", "c"});
    send(h, LB_SETCURSEL, 1);
    repaint();
    const gdi_canvas& c = dlg_find(h)->picture;
    // x = 90 is far to the right of the one-letter text, so this reads the row's background,
    // halfway down row 1. The next check does the same in row 0, which must stay white.
    EXPECT_EQ(c.pixels[size_t((f() + f() / 2) * c.width + 90)], NAVY);
    EXPECT_EQ(c.pixels[size_t((f() / 2) * c.width + 90)], 0xFFFFFFFFu);
}

TEST_F(Lists, ComboBoxNotificationsInOrder)
{
    uint32_t h = combo(0, {"red", "green", "blue"});
    send(h, CB_SETCURSEL, 0);
    // Opened by a click, closed by a click on the third row.
    send(h, WM_LBUTTONDOWN, 0, 5 << 16);
    EXPECT_EQ(send(h, CB_GETDROPPEDSTATE), 1u);
    EXPECT_EQ(dlg_capture_hwnd, h);
    // Measured from the top of the combo: the face is f() + 8 high, the list's frame adds 1, two
    // rows are skipped and one more pixel enters the third. With a 13-pixel font that is 21 + 1 +
    // 26 + 1 = 49.
    int32_t row2 = f() + 9 + 2 * f() + 1;
    send(h, WM_MOUSEMOVE, 0, uint32_t(row2) << 16);
    send(h, WM_LBUTTONDOWN, 0, uint32_t(row2) << 16);
    EXPECT_EQ(send(h, CB_GETCURSEL), 2u);
    EXPECT_EQ(dlg_capture_hwnd, 0u);
    // Four codes and no more: the CB_SETCURSEL sent before the click is in the same log span and
    // told the parent nothing. Acceptance is reported before the change, and the close comes last.
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{CBN_DROPDOWN, CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP}));
    // Escape leaves the selection as it was.
    log.clear();
    send(h, CB_SHOWDROPDOWN, 1);
    send(h, WM_KEYDOWN, VK_UP);
    send(h, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(send(h, CB_GETCURSEL), 2u);
    // Up moved within the open list without a CBN_SELCHANGE, and Escape gave that move up, so item
    // 2 is still the selection.
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    // Closed: Down at the last item says nothing; Up selects the one before.
    log.clear();
    send(h, WM_KEYDOWN, VK_DOWN);
    EXPECT_TRUE(codes(h).empty());
    send(h, WM_KEYDOWN, VK_UP);
    EXPECT_EQ(send(h, CB_GETCURSEL), 1u);
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{CBN_SELCHANGE}));
    // Alt+Down opens, Enter accepts the same item: no change.
    log.clear();
    send(h, WM_SYSKEYDOWN, VK_DOWN);
    send(h, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));
    // Losing the focus closes an open list.
    user("SetFocus", {h});
    send(h, CB_SHOWDROPDOWN, 1);
    // The combo must hold the focus before this, otherwise moving it to the parent would take
    // nothing away from the combo.
    user("SetFocus", {parent});
    EXPECT_EQ(send(h, CB_GETDROPPEDSTATE), 0u);
}

TEST_F(Lists, ComboBoxTextAndSearches)
{
    uint32_t h = combo(CBS_SORT, {"pear", "Apple", "fig"});
    uint32_t buf = scratch.alloc(16);
    // CBS_SORT ordered the items Apple, fig, pear regardless of case, so index 0 is "Apple" and
    // the reply is its length without the terminator.
    EXPECT_EQ(send(h, CB_GETLBTEXT, 0, buf), 5u);
    EXPECT_EQ(scratch.text(buf), "Apple");
    EXPECT_EQ(send(h, CB_FINDSTRINGEXACT, ERR, scratch.str("FIG")), 1u);
    EXPECT_EQ(send(h, CB_SELECTSTRING, ERR, scratch.str("pe")), 2u);
    EXPECT_TRUE(codes(h).empty());
    // The size of 3 includes the terminator, which leaves two characters of "pear".
    EXPECT_EQ(send(h, WM_GETTEXT, 3, buf), 4u); // the full length, the copy cut
    EXPECT_EQ(scratch.text(buf), "pe");
    EXPECT_EQ(send(h, WM_GETTEXTLENGTH), 4u);
    // An index past the end does not keep the old selection: it clears it, and the combo's text
    // becomes empty with it.
    EXPECT_EQ(send(h, CB_SETCURSEL, 7), ERR);
    EXPECT_EQ(send(h, CB_GETCURSEL), ERR);
    EXPECT_EQ(send(h, WM_GETTEXTLENGTH), 0u);
}

TEST_F(Lists, TheOpenListIsSizedByTheWindowAndDrawnOverEverything)
{
    // The words of a LOGFONT: the height of 13 comes first and the weight of 400 fifth.
    uint32_t font_words[14] = {13, 0, 0, 0, 400};
    uint32_t font = uint32_t(gdi_create_font(font_words, 14));
    ASSERT_EQ(gdi_font_height(font), 13);
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; i++)
        twenty.push_back("item " + std::to_string(i));
    uint32_t h = combo(0, twenty, 200);
    send(h, WM_SETFONT, font);
    // 179 pixels are left under the face, which is 13 whole rows of 13; the 2 is the frame above
    // and below. The twenty items do not all fit, so the height sets the limit here.
    EXPECT_EQ(ctl_dropdown_height(dlg_find(h)), 13 * 13 + 2); // (200 - 13 - 8) / 13 rows
    uint32_t small = combo(0, {"one"}, 10); // no room: 8 rows, but only one item
    EXPECT_EQ(ctl_dropdown_height(dlg_find(small)), f() + 2);
    // A later control under the list's place is covered while the list is open.
    control("Button", 0, 10, 40, 100, 40, 9);
    send(h, CB_SETCURSEL, 0);
    send(h, CB_SHOWDROPDOWN, 1);
    repaint();
    // The combo starts at y = 10, so its list begins at 31 with a frame line, row 0 covers 32 to
    // 44 and row 1 covers 45 to 57. The button starts at y = 40, so the read at y = 50 would show
    // its face if the list were not drawn on top.
    EXPECT_EQ(overlay_at(10, 31), 0xFF000000u); // the list's frame, under the 21-pixel face
    EXPECT_EQ(overlay_at(50, 38), NAVY);        // the selected row
    EXPECT_EQ(overlay_at(50, 50), 0xFFFFFFFFu); // the next row, over the button
    // y = 150 is below the button, which ends at 80, but inside the open list, which runs from 31
    // to 202, so the mouse must go to the combo.
    int32_t x = 50, y = 150;
    EXPECT_EQ(w32dlg_mouse_target(main, &x, &y), h);
    send(h, CB_SHOWDROPDOWN, 0);
    repaint();
    EXPECT_EQ(overlay_at(50, 50), 0xFFC0C0C0u); // the button's face again
}

} // namespace
} // namespace ctl_list_test
