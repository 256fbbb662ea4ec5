/*
 * Runs message boxes, string loading, resource handles, dialog calls and import binding against a
 * small game image built for the test. SetUp gives the image a string table and two USER32
 * imports, loads it and puts the box texts into guest memory. Message box answers depend on
 * environment variables and on whether video has started, so each test arranges these before it
 * calls. Captured log output is compared word for word in several tests, so nothing else may write
 * to stderr while a capture runs.
 */
#include "host/win32/user32/win32_user_rest.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_threads.h"
#include "host/win32/user32/win32_window.h"
#include "kit/env.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"
#include "kit/pe_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win32_user_rest_test {
namespace {

// The two texts lie 0x100 bytes apart and are written with a limit of 64, so they cannot overlap.
constexpr uint32_t TEXT = GUEST_HEAP_BASE;
constexpr uint32_t CAPTION = GUEST_HEAP_BASE + 0x100;
constexpr uint32_t BUF = GUEST_HEAP_BASE + 0x1000;
// The address of the first import slot. Slots are four bytes each in import order, so MessageBoxA
// is here and LoadStringA at +4.
constexpr uint32_t USER32_SLOTS = 0xc90400;

uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

// A string-table block: 16 counted UTF-16 strings.
std::vector<uint8_t> string_block(const std::vector<std::u16string>& strings)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < 16; i++) {
        // Strings not given become empty ones, so the block has all 16 entries. The position of an
        // entry is its id within the block, and an empty one still takes its two length bytes.
        std::u16string s = i < strings.size() ? strings[i] : u"";
        // The length counts UTF-16 units, not bytes, and is stored low byte first like the units
        // after it.
        out.push_back(uint8_t(s.size())), out.push_back(uint8_t(s.size() >> 8));
        for (char16_t c : s)
            out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8));
    }
    return out;
}

struct UserRest : kit::guest_process {
    void SetUp() override
    {
        mkgame::pe_builder pe = mkgame::game_image();
        // Resource type 6 is the string table and 1033 is US English.
        kit::pe_resources res;
        // Block 2 holds ids 16..31; the block of ids 48..63 is cut short.
        res.add(6, 2, 1033, string_block({u"first", u"0123456789", u"", u"smile \u263a!"}));
        std::vector<uint8_t> cut = string_block({u"a", u"bbbbbbbbbbbbbbbbbbbb"});
        // "a" takes four bytes and the next length word two, which leaves four bytes: two of the
        // twenty characters that the entry with id 49 claims.
        cut.resize(10);
        res.add(6, 4, 1033, cut);
        res.add_to(pe, 0x4f0000);
        pe.imports("USER32.dll", USER32_SLOTS, {{"MessageBoxA"}, {"LoadStringA"}});
        ASSERT_NO_FATAL_FAILURE(load(pe));
        g_strput(TEXT, "Quit the game?", 64);
        g_strput(CAPTION, "Vorrhal", 64);
        settings_int("debug.msgbox", 0); // the settings file is written before any capture
    }

    std::string buf() { return g_str(BUF, GUEST_SIZE); }
};

TEST_F(UserRest, AMessageBoxSettingAnswersAtOnceAfterTheLogLine)
{
    env.set("KX5_MSGBOX", "7");
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(w32_message_box, {0, TEXT, CAPTION, 4}), 7u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5: MessageBox [Vorrhal] Quit the game?\n");
    testing::internal::CaptureStderr();
    // A null text and a caption at the very last byte of guest memory both print as empty, and the
    // type word is left out.
    call(w32_message_box, {0, 0, GUEST_SIZE - 1});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5: MessageBox [] \n");
}

TEST_F(UserRest, WithoutVideoEachKindAnswersItsDefault)
{
    // Indexed by the button set in the low bits of the type: OK 1, OK/Cancel 1, Abort/Retry/Ignore
    // 3, Yes/No/Cancel 6, Yes/No 6, Retry/Cancel 2. Sets 6 and 7 fall back to 1. The icon bits
    // 0x30 must not change the answer.
    const uint32_t want[] = {1, 1, 3, 6, 6, 2, 1, 1};
    for (uint32_t kind = 0; kind < 8; kind++)
        EXPECT_EQ(call(w32_message_box, {0, TEXT, CAPTION, kind | 0x30}), want[kind]) << kind;
    EXPECT_EQ(call(w32_message_box, {0, TEXT, CAPTION}), 1u); // no type: MB_OK
}

TEST_F(UserRest, AScriptFromTheEnvironmentOrABoxThatCannotBeShownGivesTheDefault)
{
    env.unset("DISPLAY");
    env.unset("WAYLAND_DISPLAY");
    // Video has to be running here, so that the answers below do not come from the path without
    // video that the test above covers.
    ASSERT_EQ(w32_video_start(), 1);
    env.set("KX5_KEYS", "100:RETURN");
    EXPECT_EQ(call(w32_message_box, {0, TEXT, CAPTION, 4}), 6u);
    env.unset("KX5_KEYS");
    EXPECT_EQ(call(w32_message_box, {0, TEXT, CAPTION, 5}), 2u); // SDL has no screen to show it on
}

TEST_F(UserRest, ReturnAndEscapeButtons)
{
    // The low bits pick the buttons and each step of 0x100 moves the default button one place.
    // Type 2 | 0x300 asks for a fourth button among three, so Return has none, and without a
    // Cancel button Escape has none either.
    struct {
        uint32_t type;
        std::vector<int32_t> ids;
        int on_return, on_escape; // button positions, -1 for none
    } cases[] = {
        {0, {1}, 0, -1},
        {1 | 0x100, {1, 2}, 1, 1}, // MB_OKCANCEL | MB_DEFBUTTON2: both keys choose Cancel
        {3 | 0x200, {6, 7, 2}, 2, 2},
        {4, {6, 7}, 0, 1}, // Escape is No in a Yes/No box
        {2 | 0x300, {3, 4, 5}, -1, -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.type);
        w32_msgbox_button b[3];
        int32_t fallback = 0;
        int count = w32_msgbox_layout(c.type, b, &fallback);
        ASSERT_EQ(count, int(c.ids.size()));
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(b[i].id, c.ids[size_t(i)]);
            EXPECT_EQ(b[i].on_return, i == c.on_return);
            EXPECT_EQ(b[i].on_escape, i == c.on_escape);
        }
    }
}

TEST_F(UserRest, LoadStringAReadsTheStringTable)
{
    // The size includes the terminator: size 4 leaves room for "012" and size 1 for no characters
    // at all. The result counts the characters copied, without the terminator.
    struct {
        uint32_t id;
        int32_t size;
        uint32_t result;
        const char* text;
    } cases[] = {
        {16, 100, 5, "first"},
        {17, 100, 10, "0123456789"},
        {17, 4, 3, "012"},
        {17, 1, 0, ""},
        {18, 100, 0, ""},          // empty
        {19, 100, 8, "smile ?!"}, // outside 0..255
        {31, 100, 0, ""},
        {100, 100, 0, ""},      // no such block
        {49, 100, 0, ""},       // the block is cut short
        {0xfffff0, 100, 0, ""}, // a block number that does not fit an id
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Filled with letters first, so a missing terminator would show up as trailing x
        // characters.
        g_fill(BUF, 'x', 16);
        EXPECT_EQ(call(w32_load_string, {0x400000, c.id, BUF, uint32_t(c.size)}), c.result);
        EXPECT_EQ(buf(), c.text);
    }
    // No buffer, a size of 0 and a missing size argument each answer 0.
    EXPECT_EQ(call(w32_load_string, {0x400000, 16, 0, 100}), 0u);
    EXPECT_EQ(call(w32_load_string, {0x400000, 16, BUF, 0}), 0u);
    EXPECT_EQ(call(w32_load_string, {0x400000, 16, BUF}), 0u);
    // A buffer at the very end of guest memory is cut there.
    EXPECT_EQ(call(w32_load_string, {0x400000, 16, GUEST_SIZE - 2, 100}), 5u);
    // Two bytes are left, so they hold "fi", while the result still counts all five characters.
    EXPECT_EQ(g_rd8(GUEST_SIZE - 1), 'i');
}

TEST_F(UserRest, ResourceHandlesHoldNothingAndAreFreedByCloseHandle)
{
    uint32_t a = uint32_t(call(w32_load_resource_handle, {0, 32512}));
    uint32_t b = uint32_t(call(w32_load_resource_handle, {0, 32512}));
    // Loading the same resource twice gives two separate handles, so freeing one leaves the other
    // valid.
    EXPECT_NE(a, b);
    EXPECT_EQ(w32_handle_type(a), W32_USER);
    EXPECT_EQ(call(w32_close_handle, {a}), 1u);
    EXPECT_EQ(w32_handle_type(a), 0);
    EXPECT_EQ(call(w32_destroy_accelerator_table, {b}), 1u);
    EXPECT_EQ(w32_handle_type(b), 0);
    // No bitmap resource: LoadBitmapA still hands out a handle.
    uint32_t bmp = uint32_t(call(w32_load_bitmap, {0x400000, 5}));
    EXPECT_EQ(w32_handle_type(bmp), W32_USER);
    EXPECT_EQ(call(w32_user_zero, {1, 2}), 0u);
    EXPECT_EQ(call(w32_user_one, {}), 1u);
}

TEST_F(UserRest, DialogCallsReachTheDialogManager)
{
    testing::internal::CaptureStderr();
    // A window that is no emulated control gets a device context that draws nothing.
    uint32_t dc = uint32_t(call(w32_get_dc, {0x30010}));
    EXPECT_TRUE(gdi_is_dc(dc));
    EXPECT_EQ(call(w32_release_dc, {0x30010, dc}), 1u);
    EXPECT_FALSE(gdi_is_dc(dc));
    EXPECT_EQ(call(w32_end_dialog, {0x30010, 1}), 0u); // not a dialog
    // The id 101 is logged in hexadecimal as 65. A failed DialogBoxParamA answers -1, a failed
    // CreateDialogParamA answers 0.
    EXPECT_EQ(call(w32_dialog_box_param, {0x400000, 101, 0, 0, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(call(w32_create_dialog_param, {0x400000, 101, 0, 0, 0}), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: DialogBoxParamA: no template 65\n"
                                                      "kx5 host: CreateDialogParamA: no template 65\n");
}

TEST_F(UserRest, BindsWhatTheGameImportsAndNamesTheRest)
{
    testing::internal::CaptureStderr();
    rt_bind_win32_user_rest();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rt_is_bound(USER32_SLOTS));
    EXPECT_TRUE(rt_is_bound(USER32_SLOTS + 4));
    EXPECT_EQ(err.find("MessageBoxA"), std::string::npos);
    // A function that the image does not import is named in the log and otherwise passed over.
    EXPECT_NE(err.find("kx5: host: USER32 GetDC is not imported\n"), std::string::npos);
    uint32_t words[] = {0x400000, 17, BUF, 4};
    // Goes through the bound import slot as guest code would: string 17 with room for 4 gives
    // three characters, as in the direct call.
    EXPECT_EQ(rt_call(USER32_SLOTS + 4, words, 4), 3u);
}

} // namespace
} // namespace win32_user_rest_test
