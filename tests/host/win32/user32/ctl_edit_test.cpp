/*
 * Drives single-line edit controls with messages, keys and clicks, then checks their text,
 * selection and the codes told to the parent. The fixture clears the log after making an edit, so
 * codes left by its creation do not count; from then on they add up until a test clears the log
 * again. What no message reports, such as password stars and scrolling, is judged from the columns
 * of black ink in the repainted picture.
 */
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "kit/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctl_edit_test {
namespace {

constexpr uint32_t EM_GETSEL = 0xB0, EM_SETSEL = 0xB1, EM_GETLINECOUNT = 0xBA, EM_REPLACESEL = 0xC2,
                   EM_LIMITTEXT = 0xC5, EM_SETREADONLY = 0xCF, EM_GETLIMITTEXT = 0xD5;
constexpr uint32_t EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, EN_UPDATE = 0x400;
constexpr uint32_t ES_UPPERCASE = 8, ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_READONLY = 0x800,
                   ES_NUMBER = 0x2000;

struct Edits : dlgkit::Dialogs {
    uint32_t edit(const std::string& text, uint32_t style = 0, int32_t width = 100)
    {
        uint32_t h = control("Edit", style, 10, 10, width, 20, 7, text);
        log.clear();
        return h;
    }
    void type(uint32_t h, const std::string& keys)
    {
        for (char c : keys)
            send(h, WM_CHAR, uint8_t(c));
    }
    // min, max of the selection.
    std::vector<uint32_t> selection(uint32_t h)
    {
        uint32_t a = scratch.alloc(4), b = scratch.alloc(4);
        uint32_t r = send(h, EM_GETSEL, a, b);
        // EM_GETSEL answers twice, through the two guest pointers and packed in its result, start
        // in the low word and end in the high. A selection of 1 to 6 gives 0x00060001. Each use of
        // this helper checks that both agree.
        EXPECT_EQ(r, (g_rd32(b) & 0xFFFF) << 16 | (g_rd32(a) & 0xFFFF));
        return {g_rd32(a), g_rd32(b)};
    }
};

TEST_F(Edits, SelectionMessages)
{
    uint32_t h = edit("abcdef");
    // An end of 0xFFFFFFFF (-1) stands for the end of the text.
    EXPECT_EQ(send(h, EM_SETSEL, 0, 0xFFFFFFFF), 1u);
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{0, 6}));
    // A start of -1 leaves no selection and puts the caret at the second value, which is cut to
    // the text's length: 99 becomes 6 below.
    send(h, EM_SETSEL, 0xFFFFFFFF, 2);
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{2, 2}));
    send(h, EM_SETSEL, 0xFFFFFFFF, 99);
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{6, 6}));
    // 9 is cut to 6, then the ends are put in order, giving 1 and 6.
    send(h, EM_SETSEL, 9, 1);
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{1, 6}));
    EXPECT_EQ(send(h, EM_GETLINECOUNT), 1u);
    // The focus selects everything and says so; losing it keeps the caret.
    user("SetFocus", {h});
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{0, 6}));
    user("SetFocus", {parent});
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{EN_SETFOCUS, EN_KILLFOCUS}));
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{6, 6}));
}

TEST_F(Edits, TypingReplacesTheSelectionAndNotifies)
{
    uint32_t h = edit("hello");
    // Selects "ell". The E replaces it, giving "hEo", and the Y goes in at the caret behind it.
    send(h, EM_SETSEL, 1, 4);
    type(h, "EY");
    EXPECT_EQ(text_of(h), "hEYo");
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    send(h, WM_CHAR, 3); // a control character: nothing
    EXPECT_EQ(text_of(h), "hEYo");
    EXPECT_EQ(codes(h).size(), 4u);
    // Keys move the caret and drop the selection.
    send(h, WM_KEYDOWN, VK_HOME);
    send(h, WM_KEYDOWN, VK_RIGHT);
    type(h, "_");
    send(h, WM_KEYDOWN, VK_END);
    send(h, WM_KEYDOWN, VK_LEFT);
    type(h, "!");
    EXPECT_EQ(text_of(h), "h_EY!o");
}

TEST_F(Edits, BackspaceAndDelete)
{
    uint32_t h = edit("abc");
    send(h, EM_SETSEL, 0xFFFFFFFF, 0);
    send(h, WM_CHAR, VK_BACK); // at the start: nothing, still told
    EXPECT_EQ(text_of(h), "abc");
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{EN_UPDATE, EN_CHANGE}));
    log.clear();
    send(h, WM_KEYDOWN, VK_END);
    send(h, WM_KEYDOWN, VK_DELETE); // at the end: nothing, nothing told
    EXPECT_TRUE(codes(h).empty());
    send(h, WM_CHAR, VK_BACK);
    EXPECT_EQ(text_of(h), "ab");
    send(h, WM_KEYDOWN, VK_HOME);
    send(h, WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(text_of(h), "b");
    // Backspace tells EN_UPDATE and EN_CHANGE, but Delete tells EN_CHANGE alone, hence three codes
    // for two edits.
    EXPECT_EQ(codes(h), (std::vector<uint32_t>{EN_UPDATE, EN_CHANGE, EN_CHANGE}));
}

TEST_F(Edits, TheLimitCutsWhatIsInsertedButNotWhatIsSet)
{
    uint32_t h = edit("");
    EXPECT_EQ(send(h, EM_GETLIMITTEXT), 30000u);
    send(h, EM_LIMITTEXT, 4);
    EXPECT_EQ(send(h, EM_GETLIMITTEXT), 4u);
    type(h, "abcdef");
    EXPECT_EQ(text_of(h), "abcd");
    // Six keys with two codes each make 12, though only four characters went in.
    EXPECT_EQ(codes(h).size(), 12u); // every key is told, also those refused
    send(h, EM_SETSEL, 1, 3);
    // Replacing "bc" leaves two characters, so the limit of 4 has room for two more and only "WX"
    // goes in.
    EXPECT_EQ(send(h, EM_REPLACESEL, 0, scratch.str("WXYZ")), 0u);
    EXPECT_EQ(text_of(h), "aWXd");
    EXPECT_EQ(codes(h).size(), 12u); // no notification for EM_REPLACESEL
    // A text far longer than the limit is cut when inserted, not when set.
    send(h, EM_SETSEL, 0, 0xFFFFFFFF);
    // With everything selected the whole limit is free again, so four of the 5000 characters are
    // kept.
    send(h, EM_REPLACESEL, 0, scratch.str(std::string(5000, 'q')));
    EXPECT_EQ(text_of(h), "qqqq");
    send(h, WM_SETTEXT, 0, scratch.str("longer than four"));
    EXPECT_EQ(text_of(h), "longer than four");
    // Setting the text also moves the caret back to the start.
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{0, 0}));
    // 0 asks for the largest limit, not for an edit that takes nothing.
    send(h, EM_LIMITTEXT, 0);
    EXPECT_EQ(send(h, EM_GETLIMITTEXT), 0x7FFFFFFEu);
    // A null text pointer empties the edit and still reports success.
    EXPECT_EQ(send(h, WM_SETTEXT, 0, 0), 1u);
    EXPECT_EQ(text_of(h), "");
}

TEST_F(Edits, NumberCaseAndReadOnlyStyles)
{
    // With both case styles set, lower case wins. ES_NUMBER drops the other characters one by one
    // and keeps the digits around them.
    const struct {
        uint32_t style;
        std::string typed, want;
    } cases[] = {
        {ES_NUMBER, "a1b2-3", "123"},
        {ES_UPPERCASE, "aBc1", "ABC1"},
        {ES_LOWERCASE, "aBc1", "abc1"},
        {ES_UPPERCASE | ES_LOWERCASE, "aBc", "abc"},
        {ES_READONLY, "abc", ""},
    };
    for (auto& c : cases) {
        uint32_t h = edit("", c.style);
        type(h, c.typed);
        EXPECT_EQ(text_of(h), c.want) << std::hex << c.style;
        user("DestroyWindow", {h});
    }
    uint32_t h = edit("");
    // Read-only can be switched on and off after creation, and typing follows it at once.
    EXPECT_EQ(send(h, EM_SETREADONLY, 1), 1u);
    type(h, "x");
    EXPECT_EQ(text_of(h), "");
    send(h, EM_SETREADONLY, 0);
    type(h, "x");
    EXPECT_EQ(text_of(h), "x");
}

TEST_F(Edits, AClickPutsTheCaretBetweenCharacters)
{
    uint32_t h = edit("abcdef");
    uint32_t font = gdi_default_font();
    int32_t three = gdi_text_width(font, "abc", 3);
    // lParam carries x in the low word, with y 0. Two clicks one pixel apart pin the boundary:
    // three + 2 falls on the "d" and gives 3, three + 1 still falls on the "c" and gives 2. The
    // caret goes before the character hit, not to the nearest gap.
    send(h, WM_LBUTTONDOWN, 0, uint32_t(three + 2));
    EXPECT_EQ(user("GetFocus", {}), h);
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{3, 3}));
    send(h, WM_LBUTTONDOWN, 0, uint32_t(three + 1));
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{2, 2}));
    // Far right of the text, the caret goes to its end.
    send(h, WM_LBUTTONDOWN, 0, 500);
    EXPECT_EQ(selection(h), (std::vector<uint32_t>{6, 6}));
}

// The columns of a painted edit that hold text ink (black), left to right.
std::vector<int32_t> ink_columns(const gdi_canvas& c)
{
    std::vector<int32_t> cols;
    for (int32_t x = 0; x < c.width; x++)
        for (int32_t y = 2; y < c.height - 2; y++)
            if (c.pixels[size_t(y * c.width + x)] == 0xFF000000u) {
                cols.push_back(x);
                break;
            }
    return cols;
}

TEST_F(Edits, APasswordEditDrawsOneStarACharacter)
{
    uint32_t secret = edit("abc", ES_PASSWORD);
    uint32_t stars = edit("***");
    repaint();
    EXPECT_EQ(ink_columns(dlg_find(secret)->picture), ink_columns(dlg_find(stars)->picture));
    // Two blank pictures would also compare equal, so some ink must be there.
    EXPECT_FALSE(ink_columns(dlg_find(secret)->picture).empty());
    EXPECT_EQ(text_of(secret), "abc"); // the text itself is kept
}

TEST_F(Edits, ALongTextScrollsToKeepTheCaretInside)
{
    uint32_t h = edit(std::string(40, 'm'), 0, 60);
    user("SetFocus", {h}); // the caret goes to the end
    // The focus selected the whole text; this drops the selection and keeps the caret at 40 before
    // painting.
    send(h, EM_SETSEL, 0xFFFFFFFF, 40);
    repaint();
    const gdi_canvas& c = dlg_find(h)->picture;
    // The last character's ink ends inside the usable width, with the caret after it.
    std::vector<int32_t> cols = ink_columns(c);
    ASSERT_FALSE(cols.empty());
    EXPECT_LE(cols.back(), 60 - 1);
    // Together the bounds put the last ink in columns 52 to 59 of the 60 pixel edit: not past its
    // edge, and not scrolled so far that a wide gap is left.
    EXPECT_GE(cols.back(), 60 - 8);
}

} // namespace
} // namespace ctl_edit_test
