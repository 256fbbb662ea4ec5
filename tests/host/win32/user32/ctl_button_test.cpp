/*
 * Drives button and static controls through window messages and checks what they report, which
 * codes their parent is told and which pixels they paint. The fixture adds two readers to the
 * dialog kit, one for the check state and one for a pixel of a control's own picture. Coordinates
 * are therefore relative to the control, and a repaint always comes before pixels are read.
 * Colours in a picture are 0xAARRGGBB, while those given to GDI calls are 0x00BBGGRR.
 */
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "kit/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctl_button_test {
namespace {

using dlgkit::sent;

constexpr uint32_t BM_GETCHECK = 0xF0, BM_SETCHECK = 0xF1, BM_GETSTATE = 0xF2, BM_SETSTATE = 0xF3,
                   BM_SETSTYLE = 0xF4, BM_CLICK = 0xF5;
constexpr uint32_t BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3, BS_AUTO3STATE = 6,
                   BS_GROUPBOX = 7, BS_AUTORADIOBUTTON = 9;
// A picture holds opaque colours with 0xFF in the top byte, so a pixel left clear compares as 0
// and not as BLACK.
constexpr uint32_t WHITE = 0xFFFFFFFF, LIGHT = 0xFFC0C0C0, SHADOW = 0xFF808080, BLACK = 0xFF000000;

struct Buttons : dlgkit::Dialogs {
    uint32_t check_of(uint32_t h) { return send(h, BM_GETCHECK); }
    // The pixel of a control's own picture, after a repaint.
    uint32_t pixel(uint32_t h, int32_t x, int32_t y)
    {
        repaint();
        const gdi_canvas& c = dlg_find(h)->picture;
        // Rows follow one another, so in a 40 by 20 button (39, 19) is index 19 * 40 + 39 = 799,
        // the last one. x and y must lie inside the control.
        return c.pixels[size_t(y) * size_t(c.width) + size_t(x)];
    }
};

TEST_F(Buttons, ClicksOfEachKind)
{
    uint32_t plain = control("Button", BS_CHECKBOX, 0, 0, 50, 12, 1);
    uint32_t box = control("Button", BS_AUTOCHECKBOX, 0, 20, 50, 12, 2);
    uint32_t three = control("Button", BS_AUTO3STATE, 0, 40, 50, 12, 3);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 4; i++) {
        send(plain, BM_CLICK);
        send(box, BM_CLICK);
        send(three, BM_CLICK);
        // One hex digit for each control: 0x011 means plain 0, box 1, three 1.
        seen.push_back(check_of(plain) << 8 | check_of(box) << 4 | check_of(three));
    }
    // BS_CHECKBOX leaves checking to its parent, so plain stays 0. The automatic box runs 1, 0, 1,
    // 0 and the three-state one 1, 2, 0, 1.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x011, 0x002, 0x010, 0x001}));
    EXPECT_EQ(codes(box), (std::vector<uint32_t>{0, 0, 0, 0}));
    send(plain, BM_SETCHECK, 1);
    EXPECT_EQ(check_of(plain), 1u);
}

TEST_F(Buttons, AutomaticRadioButtonsUncheckTheirGroupOnly)
{
    // WS_GROUP opens a group that lasts until the next control with WS_GROUP, so a and b form one
    // group and c starts another.
    uint32_t a = control("Button", WS_GROUP | BS_AUTORADIOBUTTON, 0, 0, 50, 12, 1);
    uint32_t b = control("Button", BS_AUTORADIOBUTTON, 0, 20, 50, 12, 2);
    uint32_t c = control("Button", WS_GROUP | BS_AUTORADIOBUTTON, 0, 40, 50, 12, 3);
    send(a, BM_CLICK);
    send(c, BM_CLICK);
    send(b, BM_CLICK);
    EXPECT_EQ(std::vector<uint32_t>({check_of(a), check_of(b), check_of(c)}), std::vector<uint32_t>({0, 1, 1}));
    // Clicking the checked one tells the parent and changes nothing.
    send(a, BM_SETCHECK, 1);
    // BM_SETCHECK does not touch the rest of the group, so a and b are both checked when this
    // click arrives.
    send(b, BM_CLICK);
    EXPECT_EQ(std::vector<uint32_t>({check_of(a), check_of(b), check_of(c)}), std::vector<uint32_t>({1, 1, 1}));
    EXPECT_EQ(codes(b).size(), 2u);
}

TEST_F(Buttons, StateStyleAndTheSpaceBar)
{
    uint32_t b = control("Button", 0, 0, 0, 50, 12, 1);
    EXPECT_EQ(send(b, BM_GETSTATE), 0u);
    send(b, BM_SETSTATE, 1);
    user("SetFocus", {b});
    // 0xC is pushed (4) plus focus (8).
    EXPECT_EQ(send(b, BM_GETSTATE), 0xCu);
    send(b, BM_SETSTATE, 0);
    // Only the low word counts as the style. The high word is filled to prove that it does not
    // disturb WS_CHILD and WS_VISIBLE.
    send(b, BM_SETSTYLE, BS_DEFPUSHBUTTON | 0xFFFF0000);
    EXPECT_EQ(user("GetWindowLongA", {b, uint32_t(GWL_STYLE)}), WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON);
    // Key down only presses the button; the click is told on key up.
    send(b, WM_KEYDOWN, VK_SPACE);
    EXPECT_EQ(send(b, BM_GETSTATE), 0xCu);
    send(b, WM_KEYUP, VK_SPACE);
    EXPECT_EQ(codes(b), (std::vector<uint32_t>{0}));
    // Pressed by the space bar, it pops out when the focus leaves.
    send(b, WM_KEYDOWN, VK_SPACE);
    user("SetFocus", {parent});
    send(b, WM_KEYUP, VK_SPACE);
    // Still the one click from before: losing the focus cancelled the press, so the key up had
    // nothing to release.
    EXPECT_EQ(codes(b).size(), 1u);
    // A group box takes neither the space bar nor the mouse.
    uint32_t g = control("Button", BS_GROUPBOX, 0, 40, 50, 30, 2);
    send(g, WM_KEYDOWN, VK_SPACE);
    // lParam holds x in the low word and y in the high word, here the point (5, 5).
    send(g, WM_LBUTTONDOWN, 0, 5 | 5 << 16);
    EXPECT_EQ(send(g, BM_GETSTATE), 0u);
    // A pressed button would hold the mouse capture, so 0 shows that the press was ignored.
    EXPECT_EQ(dlg_capture_hwnd, 0u);
}

TEST_F(Buttons, FacesOfButtonsAndBoxes)
{
    uint32_t push = control("Button", 0, 0, 0, 40, 20, 1);
    uint32_t def = control("Button", BS_DEFPUSHBUTTON, 50, 0, 40, 20, 2);
    uint32_t box = control("Button", BS_AUTO3STATE, 0, 30, 60, 13, 3, "Box");
    uint32_t radio = control("Button", BS_AUTORADIOBUTTON, 0, 50, 60, 13, 4, "Radio");
    uint32_t group = control("Button", BS_GROUPBOX, 0, 70, 60, 40, 5);
    EXPECT_EQ(pixel(push, 0, 0), LIGHT); // raised edge
    EXPECT_EQ(pixel(push, 1, 1), WHITE);
    EXPECT_EQ(pixel(push, 39, 19), BLACK);
    EXPECT_EQ(pixel(push, 38, 18), SHADOW);
    EXPECT_EQ(pixel(def, 0, 0), BLACK); // the default button's black frame
    // The black frame moves the raised edge in by one pixel: the LIGHT that push has at (0, 0) is
    // here at (1, 1).
    EXPECT_EQ(pixel(def, 1, 1), LIGHT);
    send(push, BM_SETSTATE, 1);
    EXPECT_EQ(pixel(push, 0, 0), SHADOW); // pressed: a flat grey frame
    EXPECT_EQ(pixel(push, 1, 1), LIGHT);
    // A check box's box is white and sunken; its mark black, grey in the third state.
    EXPECT_EQ(pixel(box, 2, 2), WHITE);
    EXPECT_EQ(pixel(box, 0, 0), SHADOW);
    send(box, BM_SETCHECK, 1);
    EXPECT_EQ(pixel(box, 3, 5), BLACK);
    send(box, BM_SETCHECK, 2);
    EXPECT_EQ(pixel(box, 3, 5), SHADOW);
    // The radio's ring and its dot.
    EXPECT_EQ(pixel(radio, 4, 0), SHADOW);
    // The same point is read before and after checking, so only the dot can account for the
    // change.
    EXPECT_EQ(pixel(radio, 5, 5), WHITE);
    send(radio, BM_SETCHECK, 1);
    EXPECT_EQ(pixel(radio, 5, 5), BLACK);
    // A group box's etched frame below half the font height.
    int32_t half = gdi_font_height(gdi_default_font()) / 2;
    // The etched line is SHADOW with WHITE one pixel further down and right; inside it the face
    // colour shows.
    EXPECT_EQ(pixel(group, 0, half), SHADOW);
    EXPECT_EQ(pixel(group, 1, half + 1), WHITE);
    EXPECT_EQ(pixel(group, 5, half + 5), LIGHT);
}

TEST_F(Buttons, StaticsOfEachType)
{
    // Each row gives a style, an extended style, one point in a 20 by 12 static and the colour
    // expected there. Several rows may share a style to test its edge and its inside; 0 means that
    // nothing was drawn at that point.
    const struct {
        uint32_t style, ex_style;
        int32_t x, y;
        uint32_t pixel;
    } cases[] = {
        {4, 0, 5, 5, BLACK},         {5, 0, 5, 5, SHADOW},  {6, 0, 5, 5, WHITE},  // rectangles
        {7, 0, 0, 5, BLACK},         {7, 0, 5, 5, 0},       {9, 0, 0, 0, WHITE},  // frames: the inside stays clear
        {0x10, 0, 5, 0, SHADOW},     {0x10, 0, 5, 1, WHITE}, {0x10, 0, 5, 2, 0},  // etched lines
        {0x11, 0, 1, 5, WHITE},      {0x12, 0, 0, 0, SHADOW}, {0x12, 0, 1, 1, WHITE},
        {3, 0, 5, 5, 0},             {0xE, 0, 5, 5, 0},     // icons and bitmaps are not drawn
        {0, 0, 5, 5, LIGHT},         {WS_BORDER, 0, 0, 0, BLACK},
        {0x1000, 0, 0, 0, SHADOW},   {0, WS_EX_STATICEDGE, 19, 5, WHITE},
        {0, WS_EX_CLIENTEDGE, 0, 0, SHADOW},
    };
    for (auto& c : cases) {
        uint32_t h = control("Static", c.style, 0, 0, 20, 12, 1, "", 0, c.ex_style);
        EXPECT_EQ(pixel(h, c.x, c.y), c.pixel) << std::hex << c.style << " " << c.ex_style;
        // The next row reuses the same place and id, so the control must go first.
        user("DestroyWindow", {h});
    }
}

TEST_F(Buttons, StaticTextFollowsItsAlignmentAndTheParentsColours)
{
    // 0x00FFFF is yellow in GDI order, red and green full, and so shows up as 0xFFFFFF00 in the
    // picture.
    uint32_t brush = uint32_t(gdi_create_solid_brush(std::vector<uint32_t>{0x00FFFF}.data(), 1));
    parent_answer = [&](const sent& s) -> uint32_t {
        if (s.message != WM_CTLCOLORSTATIC)
            return 0;
        // wParam of this message is the device context, so the text colour is set on the one the
        // control paints with. 0xFF0000 is blue here.
        const uint32_t w[2] = {s.wparam, 0xFF0000};
        gdi_set_text_color(w, 2);
        return brush;
    };
    // Left, centred and right: the text's leftmost ink moves right.
    std::vector<int32_t> lefts;
    // 0, 1 and 2 are the left, centred and right styles.
    for (uint32_t style : {0u, 1u, 2u}) {
        uint32_t h = control("Static", style, 0, 0, 100, 14, 1, "WW");
        repaint();
        const gdi_canvas& c = dlg_find(h)->picture;
        EXPECT_EQ(c.pixels[size_t(c.width * c.height - 1)], 0xFFFFFF00u); // the parent's brush
        int32_t left = -1;
        // Goes column by column and stops after the first one with ink; left stays -1 if there is
        // none, which the checks below would catch.
        for (int32_t x = 0; x < c.width && left < 0; x++)
            for (int32_t y = 0; y < c.height; y++)
                if (c.pixels[size_t(y * c.width + x)] == 0xFF0000FFu) // the parent's text colour
                    left = x;
        lefts.push_back(left);
        user("DestroyWindow", {h});
    }
    ASSERT_EQ(lefts.size(), 3u);
    EXPECT_EQ(lefts[0], 0);
    // The bounds are loose so that the test does not depend on the exact width of the text.
    EXPECT_GT(lefts[1], 30);
    EXPECT_GT(lefts[2], lefts[1]);
}

TEST_F(Buttons, DisabledTextIsEngraved)
{
    uint32_t h = control("Static", WS_DISABLED, 0, 0, 60, 14, 1, "II");
    repaint();
    const gdi_canvas& c = dlg_find(h)->picture;
    int grey = 0, white = 0;
    for (int32_t i = 0; i < c.width * c.height; i++) {
        // The plain background is LIGHT, so grey and white pixels can only come from the engraved
        // text: each comparison adds 1 on a match.
        grey += c.pixels[i] == SHADOW;
        white += c.pixels[i] == WHITE;
    }
    EXPECT_GT(grey, 0);
    EXPECT_GT(white, 0);
}

} // namespace
} // namespace ctl_button_test
