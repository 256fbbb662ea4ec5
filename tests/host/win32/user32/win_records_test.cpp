/*
 * Drives the built-in window class procedures and the records they keep, and compares return
 * values, guest memory and log text with pinned results. Controls are made with control() and
 * dialogs with use_templates() followed by modeless(101). Messages then go in through send(), or
 * straight to a class procedure through rt_call() where a test wants no proper window creation.
 * Several tests read the shared table dlg_wins and its count dlg_nwins directly, so their sums
 * depend on how many records exist at that moment.
 */
#include "host/win32/user32/win_records.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/user32/win32_dialog.h"
#include "kit/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win_records_test {
namespace {

using dlgkit::sent;
using kit::dlg_item;
using kit::dlg_template_builder;

constexpr uint32_t WS_POPUP = 0x80000000;

// The ids 1 and 2 also place the buttons: y is 15 and 30, and with a height of 10 they neither
// overlap nor leave the 50 units of the dialog.
dlg_template_builder two_buttons()
{
    dlg_template_builder t;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.cx = 100, t.cy = 50;
    for (uint32_t id : {IDOK, IDCANCEL}) {
        dlg_item b;
        b.class_ordinal = 0x80;
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        b.id = id;
        b.cx = 30, b.cy = 10, b.y = int16_t(15 * id);
        t.items.push_back(b);
    }
    return t;
}

struct Records : dlgkit::Dialogs {};

TEST_F(Records, EachBuiltInClassHasItsProcedureWhateverTheCase)
{
    const struct {
        const char* name;
        int32_t kind;
    } classes[] = {{"Button", KIND_BUTTON},          {"static", KIND_STATIC},          {"EDIT", KIND_EDIT},
                   {"ListBox", KIND_LISTBOX},        {"combobox", KIND_COMBO},         {"msctls_trackbar32", KIND_TRACKBAR},
                   {"SysListView32", KIND_LISTVIEW}, {"ScrollBar", KIND_SCROLLBAR},    {"#32770", KIND_DIALOG}};
    std::vector<uint32_t> procs;
    for (auto& c : classes) {
        uint32_t proc = w32dlg_class_proc(c.name);
        EXPECT_GE(proc, GUEST_FAKE_BASE) << c.name;
        procs.push_back(proc);
        uint32_t h = control(c.name, 0, 0, 0, 10, 10, 1, "Hello");
        dlg_window* r = dlg_find(h);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->kind, c.kind);
        ASSERT_TRUE(r->text.has_value());
        EXPECT_EQ(*r->text, "Hello");
    }
    // A set drops duplicates, so equal sizes mean that no two of the nine classes share a
    // procedure.
    EXPECT_EQ(std::set<uint32_t>(procs.begin(), procs.end()).size(), procs.size());
    EXPECT_EQ(w32dlg_class_proc("NoSuchClass"), 0u);
    EXPECT_EQ(w32dlg_class_proc(nullptr), 0u);
    // Records follow the creation order; a destroyed one leaves no gap.
    ASSERT_EQ(dlg_nwins, 9);
    // Index 3 is the ListBox, from the middle of the table, so the records behind it must close
    // up. The loop then compares the seven neighbouring pairs of the eight left.
    user("DestroyWindow", {dlg_wins[3]->handle});
    ASSERT_EQ(dlg_nwins, 8);
    for (int i = 1; i < dlg_nwins; i++)
        EXPECT_LT(dlg_wins[i - 1]->order, dlg_wins[i]->order);
}

TEST_F(Records, SharedTextMessages)
{
    uint32_t h = control("Static", 0, 0, 0, 10, 10, 1, "Seven!!");
    uint32_t buf = scratch.alloc(16);
    // With the buffer full of x, a missing terminator would show up as extra letters after the
    // copied text.
    g_fill(buf, 'x', 16);
    // The size 5 includes the terminating zero, so four characters of "Seven!!" fit and four is
    // the answer.
    EXPECT_EQ(send(h, WM_GETTEXT, 5, buf), 4u);
    EXPECT_EQ(scratch.text(buf), "Seve");
    EXPECT_EQ(send(h, WM_GETTEXT, 0, buf), 0u);
    EXPECT_EQ(send(h, WM_GETTEXTLENGTH), 7u);
    // A null text pointer is accepted and leaves an empty text.
    EXPECT_EQ(send(h, WM_SETTEXT, 0, 0), 1u);
    EXPECT_EQ(send(h, WM_GETTEXTLENGTH), 0u);
    EXPECT_EQ(send(h, WM_GETTEXT, 16, buf), 0u);
    EXPECT_EQ(scratch.text(buf), "");
    EXPECT_EQ(send(h, WM_SETFONT, 0x1234), 0u);
    EXPECT_EQ(send(h, WM_GETFONT), 0x1234u);
    EXPECT_EQ(send(h, WM_NCHITTEST), 1u);
    EXPECT_EQ(send(h, WM_ERASEBKGND), 1u);
}

TEST_F(Records, AMessageBeforeTheRecordGoesToDefWindowProc)
{
    uint32_t proc = w32dlg_class_proc("Button");
    // The parent window has no record, and only creation makes one: WM_SETTEXT must not add it on
    // the way.
    const uint32_t settext[4] = {parent, WM_SETTEXT, 0, scratch.str("x")};
    EXPECT_EQ(rt_call(proc, settext, 4), 0u);
    EXPECT_EQ(dlg_find(parent), nullptr);
    const uint32_t close[4] = {parent, WM_CLOSE, 0, 0};
    rt_call(proc, close, 4); // DefWindowProcA destroys it
    EXPECT_EQ(user("GetParent", {parent}), 0u);
}

TEST_F(Records, NoMoreThan256Records)
{
    uint32_t proc = w32dlg_class_proc("Static");
    int before = dlg_nwins;
    // Handles of no window: the records are made all the same.
    for (uint32_t i = 0; int(i) < DLG_RECORDS - before; i++) {
        // The handles go up by 16 from 0x50000 and would need 4096 steps to reach 0x60000, the
        // extra handle tried below.
        const uint32_t w[4] = {0x50000 + 16 * i, WM_NCCREATE, 0, 0};
        ASSERT_EQ(rt_call(proc, w, 4), 1u);
    }
    EXPECT_EQ(dlg_nwins, DLG_RECORDS);
    const uint32_t nc[4] = {0x60000, WM_NCCREATE, 0, 0}, create[4] = {0x60000, WM_CREATE, 0, 0};
    // A full table refuses each creation message in its own way: 0 for WM_NCCREATE, -1 for
    // WM_CREATE.
    EXPECT_EQ(rt_call(proc, nc, 4), 0u);
    EXPECT_EQ(rt_call(proc, create, 4), 0xFFFFFFFFu);
    EXPECT_EQ(control("Button", 0, 0, 0, 5, 5, 1), 0u); // CreateWindowExA fails
    // No real window stands behind these handles, so the test itself must send the WM_NCDESTROY
    // that frees each record. The bound uses the saved count because dlg_nwins falls during the
    // loop.
    for (uint32_t i = 0; int(i) < DLG_RECORDS - before; i++) {
        const uint32_t w[4] = {0x50000 + 16 * i, WM_NCDESTROY, 0, 0};
        rt_call(proc, w, 4);
    }
    EXPECT_EQ(dlg_nwins, before);
}

TEST_F(Records, DefaultIdOfADialog)
{
    ASSERT_NO_FATAL_FAILURE(use_templates({two_buttons()}));
    uint32_t d = modeless(101);
    // Neither button in the template has a default-button style, so there is no default id yet.
    EXPECT_EQ(send(d, DM_GETDEFID), 0u);
    EXPECT_EQ(send(d, DM_SETDEFID, 2), 1u);
    EXPECT_EQ(send(d, DM_GETDEFID), DC_HASDEFID << 16 | 2);
}

TEST_F(Records, WhatADialogProcedureAnswersIsWhatTheSenderGets)
{
    ASSERT_NO_FATAL_FAILURE(use_templates({two_buttons()}));
    uint32_t d = modeless(101);
    uint32_t brush = uint32_t(gdi_create_solid_brush(std::vector<uint32_t>{0x123456}.data(), 1));
    // A nonzero answer means handled, and the sender gets DWL_MSGRESULT; for the colour message
    // the answer itself is the result. After a zero answer the stored 9 must not reach the sender.
    dialog_answer = [&](const sent& s) -> uint32_t {
        if (s.message == WM_COMMAND) {
            user("SetWindowLongA", {s.hwnd, uint32_t(DWL_MSGRESULT), 5});
            return 1;
        }
        if (s.message == WM_CTLCOLORSTATIC)
            return brush;
        if (s.message == 0x400 + 7) {
            user("SetWindowLongA", {s.hwnd, uint32_t(DWL_MSGRESULT), 9});
            return 0; // not handled: the default processing answers
        }
        return 0;
    };
    EXPECT_EQ(send(d, WM_COMMAND, 3), 5u);
    EXPECT_EQ(send(d, WM_CTLCOLORSTATIC), brush);
    EXPECT_EQ(send(d, 0x400 + 7), 0u); // DefWindowProcA
    EXPECT_EQ(send(d, WM_GETDLGCODE), 0u);
}

TEST_F(Records, CloseSendsCancelUnlessCancelIsDisabled)
{
    ASSERT_NO_FATAL_FAILURE(use_templates({two_buttons()}));
    uint32_t d = modeless(101);
    EXPECT_EQ(send(d, WM_CLOSE), 0u);
    std::vector<sent> commands = got(WM_COMMAND, d);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wparam, uint32_t(IDCANCEL));
    EXPECT_EQ(commands[0].lparam, user("GetDlgItem", {d, IDCANCEL}));
    EXPECT_NE(dlg_find(d), nullptr); // WM_CLOSE does not destroy a dialog
    user("EnableWindow", {user("GetDlgItem", {d, IDCANCEL}), 0});
    send(d, WM_CLOSE);
    // The list still holds the command of the first close, so a count of one means that the second
    // close sent nothing.
    EXPECT_EQ(got(WM_COMMAND, d).size(), 1u);
}

TEST_F(Records, TheLogSaysWhatIsMadeAndEveryMessage)
{
    env.set("KX5_DLG_LOG", "2");
    // The fixture was set up before the test body ran, so it is taken down and set up again with
    // the variable in place.
    Dialogs::TearDown();
    Dialogs::SetUp();
    testing::internal::CaptureStderr();
    uint32_t h = control("Edit", 0x80, 0, 0, 20, 10, 7, "abc");
    send(h, WM_GETDLGCODE);
    send(h, WM_GETTEXTLENGTH);
    std::string err = testing::internal::GetCapturedStderr();
    char want[160];
    snprintf(want, sizeof want,
             // made hidden: WS_VISIBLE comes after creation
             "kx5 host: control %x kind 3 id 7 style 40000080 'abc'\n"
             "kx5 host: msg 1 to %x (kind 3) 0 ",
             h, h);
    EXPECT_EQ(err.rfind(want, 0), 0u) << err;
    snprintf(want, sizeof want, "kx5 host: msg e to %x (kind 3) 0 0\n", h);
    EXPECT_NE(err.find(want), std::string::npos) << err;
    // WM_GETDLGCODE, 87 in hex, was sent above but must leave no line even at this log level.
    EXPECT_EQ(err.find("msg 87"), std::string::npos) << err;
}

} // namespace
} // namespace win_records_test
