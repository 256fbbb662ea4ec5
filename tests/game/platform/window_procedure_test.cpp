/*
 * Drives the window procedure against a recorded set of callbacks, so that each call it makes can
 * be compared as a line of text. The tests set the object that GetPropA will report, run
 * window_proc with one message, and check both the returned value and the order of calls. Each
 * possible end of the call returns its own number, 0xdef for the default procedure and 0x77 for
 * the object's method, so the result alone shows which path was taken.
 */
#include "game/platform/window_procedure.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace window_procedure_test {
namespace {

constexpr uint32_t OBJECT = 0x2000000, CLASS = 0x2001000, METHOD = 0x401100;
constexpr uint32_t HWND = 0x30010, WM_SETFONT = 0x30, WM_INITDIALOG = 0x110;

// The calls the procedure makes; GetPropA answers with the attached object
// and DefWindowProcA and the message method with results of their own.
std::vector<std::string> log_;
uint32_t attached;

uint64_t record(void*, uint32_t address, const uint32_t* words, int count)
{
    // A name holding an exclamation mark is cut after it, leaving just the function; an address
    // without an import name, such as METHOD, is logged in hex as 401100.
    std::string name;
    if (const char* n = rt_import_name(address))
        name = strchr(n, '!') ? strchr(n, '!') + 1 : n;
    else {
        char s[16];
        snprintf(s, sizeof s, "%x", address);
        name = s;
    }
    std::string line = name + "(";
    for (int i = 0; i < count; i++) {
        char s[16];
        snprintf(s, sizeof s, i ? ",%x" : "%x", words[i]);
        line += s;
    }
    log_.push_back(line + ")");
    if (name == "GetPropA")
        return attached;
    // The name decides the answer for imports and the address for the method; other calls,
    // SetPropA among them, get 0.
    if (name == "DefWindowProcA")
        return 0xdef;
    return address == METHOD ? 0x77 : 0;
}

struct WindowProc : kit::guest_process {
    const rt_callbacks cb = {rt_mem_cb, record, nullptr, 0x3800000};
    void SetUp() override
    {
        // The log and the attached object outlive a test, so both are reset here or one test would
        // see another's calls.
        log_.clear();
        attached = 0;
        ASSERT_NO_FATAL_FAILURE(start_program(en_test::engine_image()));
        // The procedure finds its method through two words: the object's word at 52 leads to
        // CLASS, whose word at 8 holds METHOD.
        g_wr32(OBJECT + 52, CLASS);
        g_wr32(CLASS + 8, METHOD);
    }
};

TEST_F(WindowProc, AWindowWithoutItsObjectGetsTheDefaultProcedure)
{
    // The first message of a dialog, before WM_INITDIALOG, and WM_INITDIALOG
    // without an object.
    EXPECT_EQ(window_proc(&cb, HWND, WM_SETFONT, 5, 6), 0xdefu);
    EXPECT_EQ(window_proc(&cb, HWND, WM_INITDIALOG, 5, 0), 0xdefu);
    EXPECT_EQ(log_, std::vector<std::string>({"GetPropA(30010,4e3194)", "DefWindowProcA(30010,30,5,6)",
                                              "GetPropA(30010,4e3194)", "DefWindowProcA(30010,110,5,0)"}));
}

TEST_F(WindowProc, InitDialogAttachesTheObjectAndDeliversTheMessageToIt)
{
    EXPECT_EQ(window_proc(&cb, HWND, WM_INITDIALOG, 5, OBJECT), 0x77u);
    // The method takes the object first, then the four arguments unchanged. The property's name is
    // logged as the address passed, which differs between GetPropA and SetPropA.
    EXPECT_EQ(log_, std::vector<std::string>({"GetPropA(30010,4e3194)", "SetPropA(30010,4e319e,2000000)",
                                              "401100(2000000,30010,110,5,2000000)"}));
}

TEST_F(WindowProc, AnAttachedObjectGetsEveryMessageWithoutSetPropA)
{
    attached = OBJECT;
    for (uint32_t msg : {WM_SETFONT, WM_INITDIALOG}) {
        log_.clear();
        // The last argument is deliberately not OBJECT, so a delivery to 2000000 proves that the
        // object came from GetPropA, even for WM_INITDIALOG.
        EXPECT_EQ(window_proc(&cb, HWND, msg, 1, 0x2100000), 0x77u);
        EXPECT_EQ(log_.size(), 2u);
        EXPECT_EQ(log_.back(), "401100(2000000,30010," + std::string(msg == WM_SETFONT ? "30" : "110") +
                                   ",1,2100000)");
    }
}

TEST_F(WindowProc, IsBoundAtTheSubclassingAddress)
{
    bind_all();
    EXPECT_STREQ(rt_name(PF_WINDOW_PROC), "unlisted_window_proc");
}

} // namespace
} // namespace window_procedure_test
