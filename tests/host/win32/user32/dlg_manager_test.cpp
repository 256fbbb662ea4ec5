/*
 * Drives a dialog of ten items through IsDialogMessageA and checks where the focus goes, which
 * radio button is checked and which ids reach the dialog in WM_COMMAND. Manager opens the dialog
 * anew for each test and then empties the log of sent messages. Keys are handed over as message
 * records rather than posted to the queue. Other tests ask controls for their dialog codes,
 * negotiate colours with the parent, call an import that is not there and feed a virtual game
 * controller to the same dialog.
 */
#include "host/win32/user32/dlg_manager.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/user32/win32_keys.h"
#include "host/win32/user32/win32_message.h"
#include "kit/dialogs.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlg_manager_test {
namespace {

using dlgkit::sent;
using kit::dlg_item;
using kit::dlg_template_builder;

constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t BS_DEFPUSHBUTTON = 1, BS_AUTOCHECKBOX = 3, BS_RADIOBUTTON = 4, BS_GROUPBOX = 7,
                   BS_AUTORADIOBUTTON = 9, BS_OWNERDRAW = 0xB;
constexpr uint32_t BM_GETCHECK = 0xF0;
constexpr uint32_t USABLE = WS_CHILD | WS_VISIBLE;
constexpr uint32_t EDIT = 10, RADIO_A = 20, RADIO_B = 21, LABEL = 22, RADIO_C = 23, RADIO_D = 24, CHECK = 30;

// Items have one size, 40 x 10 dialog units, and differ in height on the page only; form() puts
// them 10 units apart so that none covers another.
dlg_item item(uint16_t cls, uint32_t style, uint32_t id, int16_t y = 0)
{
    dlg_item it;
    it.class_ordinal = cls;
    it.style = style;
    it.id = id;
    it.cx = 40, it.cy = 10, it.y = y;
    return it;
}

// A label, an edit, a group of four automatic radio buttons around a static
// with the third disabled, a check box, OK (the default) and Cancel.
dlg_template_builder form()
{
    dlg_template_builder t;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.cx = 200, t.cy = 150;
    // WS_GROUP opens a group that runs up to the next WS_GROUP, so RADIO_A to RADIO_D with the
    // static between them are one group, CHECK is alone in its own, and OK shares one with Cancel.
    // Inside the radio group only RADIO_A has WS_TABSTOP, so Tab enters there and passes over the
    // others.
    t.items = {item(0x82, USABLE, 5),
               item(0x81, USABLE | WS_TABSTOP, EDIT, 10),
               item(0x80, USABLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, RADIO_A, 20),
               item(0x80, USABLE | BS_AUTORADIOBUTTON, RADIO_B, 30),
               item(0x82, USABLE, LABEL, 40),
               item(0x80, USABLE | WS_DISABLED | BS_AUTORADIOBUTTON, RADIO_C, 50),
               item(0x80, USABLE | BS_AUTORADIOBUTTON, RADIO_D, 60),
               item(0x80, USABLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, CHECK, 70),
               item(0x80, USABLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 80),
               item(0x80, USABLE | WS_TABSTOP, IDCANCEL, 90)};
    return t;
}

struct Manager : dlgkit::Dialogs {
    uint32_t d = 0;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(use_templates({form()}));
        d = modeless(101);
        ASSERT_NE(d, 0u);
        // Creating the dialog has already sent messages; without this commands() and codes() would
        // count them too.
        log.clear();
    }
    void TearDown() override
    {
        // The Shift+Tab test ends with left shift still down. Releasing it here keeps Tab going
        // forward in the tests that follow.
        win32_keys_virtual(225, 0);
        Dialogs::TearDown();
    }
    uint32_t item_of(uint32_t id) { return user("GetDlgItem", {d, id}); }
    uint32_t focus() { return user("GetFocus", {}); }
    // IsDialogMessageA of a key going down in the focused window.
    uint32_t key(uint32_t vk, uint32_t to = 0)
    {
        // The seven words of a MSG: window, message, wParam, lParam (a repeat count of 1), time,
        // and the two cursor coordinates.
        uint32_t msg = scratch.words({to ? to : focus(), WM_KEYDOWN, vk, 1, 0, 0, 0});
        return user("IsDialogMessageA", {d, msg});
    }
    // Ids in the order they were sent. WM_COMMAND carries the notification code in the high word
    // of wparam and the id in the low word, so where the code is 0 the whole wparam is the id.
    std::vector<uint32_t> commands()
    {
        std::vector<uint32_t> ids;
        for (const sent& s : got(WM_COMMAND, d))
            if (s.wparam >> 16 == 0) // leaves out the edit's notifications
                ids.push_back(s.wparam);
        return ids;
    }
};

TEST_F(Manager, TabVisitsTheTabStopsInOrderAndWraps)
{
    ASSERT_EQ(focus(), item_of(EDIT));
    std::vector<uint32_t> visited;
    // There are five tab stops, so the fifth Tab has to come back to the edit where the walk
    // began.
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(key(VK_TAB), 1u);
        visited.push_back(user("GetWindowLongA", {focus(), uint32_t(GWL_ID)}));
    }
    EXPECT_EQ(visited, (std::vector<uint32_t>{RADIO_A, CHECK, IDOK, IDCANCEL, EDIT}));
}

TEST_F(Manager, ShiftTabFromOutsideTheDialogGoesToTheLastTabStop)
{
    user("SetFocus", {main});
    win32_keys_virtual(225, 1); // left shift held
    // The message is addressed to the dialog itself, because the focused window is outside it and
    // its messages would be turned down. With no current item to step back from, the search starts
    // at the end.
    EXPECT_EQ(key(VK_TAB, d), 1u);
    EXPECT_EQ(focus(), item_of(IDCANCEL));
    EXPECT_EQ(key(VK_TAB), 1u);
    EXPECT_EQ(focus(), item_of(IDOK));
}

TEST_F(Manager, TabWithoutAnyUsableTabStopLeavesTheFocus)
{
    for (uint32_t id : {EDIT, RADIO_A, CHECK, IDOK, IDCANCEL})
        user("EnableWindow", {item_of(id), 0});
    // Sets the starting point outright, so the check does not hang on what disabling does to the
    // focus.
    user("SetFocus", {item_of(EDIT)});
    EXPECT_EQ(key(VK_TAB), 1u);
    EXPECT_EQ(focus(), item_of(EDIT));
}

TEST_F(Manager, ArrowsStayInTheGroupSkipStaticsAndDisabledAndCheckTheRadio)
{
    user("SetFocus", {item_of(RADIO_A)});
    // Each step starts where the one before ended. From B, Right passes the label and the disabled
    // RADIO_C to reach D; Down then wraps to A, Up wraps back to D, and Left passes the same two
    // to B.
    const struct {
        uint32_t vk, focus;
    } steps[] = {{VK_DOWN, RADIO_B}, {VK_RIGHT, RADIO_D}, {VK_DOWN, RADIO_A}, {VK_UP, RADIO_D}, {VK_LEFT, RADIO_B}};
    for (auto& s : steps) {
        EXPECT_EQ(key(s.vk), 1u);
        EXPECT_EQ(focus(), item_of(s.focus)) << s.vk;
        // Checks the whole group each time: the new button must be on and the one just left must
        // be off.
        for (uint32_t id : {RADIO_A, RADIO_B, RADIO_D})
            EXPECT_EQ(send(item_of(id), BM_GETCHECK), id == s.focus ? 1u : 0u) << s.vk << " " << id;
    }
    // The group's clicks went to the dialog as BN_CLICKED.
    EXPECT_EQ(codes(item_of(RADIO_B)), (std::vector<uint32_t>{0, 0}));
    // A check box alone in its group does not move.
    user("SetFocus", {item_of(CHECK)});
    EXPECT_EQ(key(VK_DOWN), 1u);
    EXPECT_EQ(focus(), item_of(CHECK));
}

TEST_F(Manager, EnterAndEscape)
{
    user("SetFocus", {item_of(CHECK)});
    key(VK_RETURN); // the default button's id
    user("SetFocus", {item_of(IDCANCEL)});
    key(VK_RETURN); // the focused push button's own id
    key(VK_ESCAPE);
    send(d, DM_SETDEFID, 7); // no such item: still sent
    // The focus has to leave Cancel first, since a focused push button answers Enter with its own
    // id and the 7 would never be seen.
    user("SetFocus", {item_of(EDIT)});
    key(VK_RETURN);
    EXPECT_EQ(commands(), (std::vector<uint32_t>{IDOK, IDCANCEL, IDCANCEL, 7}));
    // A disabled default button takes no Enter.
    log.clear();
    // Makes OK the default again, so that the empty result below comes from its being disabled and
    // not from the missing item 7.
    send(d, DM_SETDEFID, IDOK);
    user("EnableWindow", {item_of(IDOK), 0});
    key(VK_RETURN);
    EXPECT_TRUE(commands().empty());
}

TEST_F(Manager, AMultiLineEditTakesTabEnterAndEscapeItself)
{
    uint32_t multi = control("Edit", WS_TABSTOP | 4, 0, 0, 50, 50, 40, "", d);
    user("SetFocus", {multi});
    // The result is 1 because the message is passed on to the edit, not because the dialog acted
    // on it: the focus stays and no command is sent.
    for (uint32_t vk : {VK_TAB, VK_RETURN, VK_ESCAPE})
        EXPECT_EQ(key(vk), 1u);
    EXPECT_EQ(focus(), multi);
    EXPECT_TRUE(commands().empty());
}

TEST_F(Manager, IsDialogMessageTakesOnlyMessagesOfTheDialog)
{
    EXPECT_EQ(key(VK_TAB, main), 0u);
    EXPECT_EQ(key(VK_TAB, parent), 0u);
    EXPECT_EQ(focus(), item_of(EDIT));
    uint32_t msg = scratch.words({item_of(EDIT), WM_KEYDOWN, VK_TAB, 1, 0, 0, 0});
    EXPECT_EQ(user("IsDialogMessageA", {main, msg}), 0u); // not a dialog
    EXPECT_EQ(user("IsDialogMessageA", {d, 0}), 0u);
    // A character for the edit is dispatched to it.
    uint32_t chr = scratch.words({item_of(EDIT), WM_CHAR, 'z', 1, 0, 0, 0});
    EXPECT_EQ(user("IsDialogMessageA", {d, chr}), 1u);
    EXPECT_EQ(text_of(item_of(EDIT)), "z");
}

TEST_F(Manager, DialogCodesOfEachKind)
{
    // The codes are sums of DLGC flags. A plain edit's 0x89 is 0x80 (wants characters) + 8 (has a
    // selection) + 1 (wants arrows), and style 4, multi-line, adds 4 (wants all keys), giving
    // 0x8D. Buttons carry 0x2000, plus 0x10 for the default push button, 0x20 for another push
    // button or 0x40 for a radio button.
    const struct {
        const char* cls;
        uint32_t style;
        uint32_t code;
    } cases[] = {
        {"Button", BS_GROUPBOX, 0x100},     {"Button", BS_RADIOBUTTON, 0x2040}, {"Button", BS_AUTORADIOBUTTON, 0x2040},
        {"Button", 0, 0x2020},              {"Button", BS_OWNERDRAW, 0x2020},   {"Button", BS_AUTOCHECKBOX, 0x2000},
        {"Static", 0, 0x100},               {"Edit", 0, 0x89},                  {"Edit", 4, 0x8D},
        {"ListBox", 0, 0x81},               {"SysListView32", 0, 0x81},         {"ComboBox", 3, 0x81},
        {"msctls_trackbar32", 0, 1},        {"ScrollBar", 0, 1},
    };
    for (auto& c : cases) {
        uint32_t h = control(c.cls, c.style, 0, 0, 30, 60, 50, "", d);
        EXPECT_EQ(send(h, WM_GETDLGCODE), c.code) << c.cls << " " << c.style;
    }
    // The dialog's default button is the DEFPUSHBUTTON; a focused push button takes its place.
    EXPECT_EQ(send(item_of(IDOK), WM_GETDLGCODE), 0x2010u);
    user("SetFocus", {item_of(IDCANCEL)});
    EXPECT_EQ(send(item_of(IDOK), WM_GETDLGCODE), 0x2020u);
    EXPECT_EQ(send(item_of(IDCANCEL), WM_GETDLGCODE), 0x2010u);
}

TEST_F(Manager, ColourNegotiationTakesTheParentsBrushAndTextColour)
{
    uint32_t brush = uint32_t(gdi_create_solid_brush(std::vector<uint32_t>{0x00FF00}.data(), 1));
    // Gives the three kinds of answer in turn: a brush of its own together with a text colour, a
    // system colour number plus one, and 0 for no opinion.
    parent_answer = [&](const sent& s) -> uint32_t {
        if (s.message == WM_CTLCOLORSTATIC) {
            const uint32_t w[2] = {s.wparam, 0x0000FF};
            gdi_set_text_color(w, 2);
            return brush;
        }
        if (s.message == WM_CTLCOLOREDIT)
            return 16; // COLOR_BTNFACE + 1
        return 0;
    };
    uint32_t label = control("Static", 0, 0, 0, 10, 10, 1);
    uint32_t dc = gdi_dc_for(nullptr, 0, 0), colour = 0;
    EXPECT_EQ(dlg_ctlcolor(label, WM_CTLCOLORSTATIC, dc, 0xC0C0C0, &colour), brush);
    EXPECT_EQ(colour, 0x00FF00u);
    EXPECT_EQ(gdi_dc_text_color(dc), 0x0000FFu);
    // The fallback passed in is white, yet grey comes back, which shows that 16 was looked up as a
    // system colour.
    EXPECT_EQ(dlg_ctlcolor(label, WM_CTLCOLOREDIT, dc, 0xFFFFFF, &colour), 16u);
    EXPECT_EQ(colour, 0xC0C0C0u);
    EXPECT_EQ(gdi_dc_text_color(dc), 0u); // reset before asking
    EXPECT_EQ(dlg_ctlcolor(label, WM_CTLCOLORBTN, dc, 0xC0C0C0, &colour), 0u);
    EXPECT_EQ(colour, 0xC0C0C0u);
    gdi_dc_free(dc);
}

TEST_F(Manager, AMissingImportIsToldOnceAndAnswersZero)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(dlg_call("GetKeyState", {1}), 0u);
    EXPECT_EQ(dlg_call("GetKeyState", {1}), 0u);
    // The whole captured output is compared, so a second line from the second call would fail
    // here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: dialogs: GetKeyState is not imported\n");
}

TEST_F(Manager, ControllerButtonsAreEnterAndEscapeForTheFocusedWindow)
{
    // The controller back end starts SDL's controllers so, as the game runs in a window.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0);
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    ASSERT_GE(device, 0);
    ASSERT_TRUE(SDL_IsGameController(device));
    SDL_Joystick* j = SDL_JoystickOpen(device);
    ASSERT_NE(j, nullptr);
    // The order matters: SDL takes over a virtual button's new state in SDL_JoystickUpdate, and
    // only then can controller_keys see the change.
    auto press = [&](int button, int down) {
        SDL_JoystickSetVirtualButton(j, button, uint8_t(down));
        SDL_JoystickUpdate();
        controller_keys(d);
    };
    user("SetFocus", {item_of(CHECK)});
    press(0, 1); // A: Enter
    press(0, 1); // held: one press
    press(0, 0);
    press(1, 1); // B: Escape
    press(1, 0);
    EXPECT_EQ(commands(), (std::vector<uint32_t>{IDOK, IDCANCEL}));
    press(SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    EXPECT_EQ(focus(), item_of(CHECK)); // alone in its group
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(device);
}

} // namespace
} // namespace dlg_manager_test
