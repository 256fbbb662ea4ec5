// The start-up routines of a synthetic initialiser table: the static object
// list, the records' progress words and the objects they construct. The
// constructors of later modules are stand-ins, as are the widget class methods
// the audio screen object's members reach.
#include "game/engine/session.h"
#include "game/engine/winmain.h"
#include "game/platform/display.h"
#include "game/platform/sound_effects.h"
#include "game/platform/startup.h"
#include "game/platform/text.h"
#include "host/runtime/loader.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace startup_test {
namespace {

using pf_test::call;

constexpr uint32_t AUDIO_SCREEN = 0x624edc, DPLAY_ENUMERATE = 0x4d1902;
constexpr uint32_t TEXTURE_CTOR = 0x401040, SLOT_CTOR = 0x401050, WIDGET_METHOD = 0x401060;
constexpr uint32_t BASE_WIDGET_SET_FACE = 0x4e5f54 + 184, TEXT_BUTTON_SLOT_48 = 0x4e5d80 + 0xc0;

// The routines in the order of the Part's table, and their records (0: none).
const std::pair<uint32_t, uint32_t> ROUTINES[] = {
    {0x46b330, 0x4e7ba0}, {0x473da0, 0x4e7ffc}, {0x4a21b0, 0x4e848c}, {0x4a2620, 0x4e849c}, {0x4a8ae0, 0x4e84d4},
    {0x4ac680, 0x4e852c}, {0x4b8550, 0x4e86b4}, {0x4b9390, 0x4e86c0}, {0x477640, 0x4e8014}, {0x485e90, 0x4e827c},
    {0x463240, 0x4e7ac4}, {0x496b60, 0x4e83f8}, {0x4b3cc0, 0},        {0x4ba410, 0},
};
constexpr uint32_t TEXTURE_RECORD = 0x4e83f8;

// The global objects the start-up builds, the slot manager's words it sets
// and the text style's face name, pinned whole.
TEST(StartupLayout, TheObjectsAndWordsWhole)
{
    // Each pair holds the value the headers give and the literal it must equal. An accessor on
    // base 0 yields a bare field offset: a record's object starts at 8, after its link and
    // descriptor words, and the style's face name at 0x44.
    const std::pair<uint32_t, uint32_t> words[] = {
        {static_object_record{0}.object().address(), 8}, {PF_PAUSE_TEXT_STYLE, 0x510dd4}, {PF_AUDIO_SCREEN, 0x624edc}, {PF_JOYSTICK, 0xa82560},
        {PF_CD_AUDIO, 0xc850bc}, {PF_DIALOG_A, 0x9f6c20}, {PF_DIALOG_B, 0x9f6cd8}, {net_session.address(), 0x50f9a8},
        {PF_LOADER_TEXT_STYLE, 0xa2dbb4}, {PF_TEXTURE_DESCRIPTOR, 0x4e58a4}, {PF_SFX, 0xc85124},
        {PF_SLOT_DESCRIPTOR, 0x4e62dc}, {text_style{0}.face().address(), 0x44}, {PF_FACE_NAME, 0x4e3670},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

std::vector<uint32_t> texture_elements, slot_elements, net_words;
uint64_t texture_ctor(const uint32_t* w, int n)
{
    // Addresses are kept in call order, which lets the tests check both the number of elements and
    // the distance between them.
    texture_elements.push_back(rt_arg(w, n, 0));
    return rt_arg(w, n, 0);
}
uint64_t slot_ctor(const uint32_t* w, int n)
{
    slot_elements.push_back(rt_arg(w, n, 0));
    return rt_arg(w, n, 0);
}
// DirectPlay offers no provider.
uint64_t dplay_enumerate(const uint32_t* w, int n)
{
    // DirectPlayEnumerate takes a callback and a context pointer. Both are kept, and the callback
    // is never called, so the enumeration ends with nothing found.
    net_words = {rt_arg(w, n, 0), rt_arg(w, n, 1)};
    return 0;
}
// The methods the game's widget class tables hold and the audio screen's members call.
uint64_t widget_method(const uint32_t* w, int n) { return rt_arg(w, n, 0); }

// Builds a 17-byte element descriptor with the constructor's address at bytes 1 to 4 and the
// element size at 13 to 16, low byte first. For 0x401040 and 24 these are 40 10 40 00 and 18 00 00
// 00; the other bytes stay 0.
std::vector<uint8_t> descriptor(uint32_t ctor, uint32_t size)
{
    std::vector<uint8_t> d(17, 0);
    for (int i = 0; i < 4; i++) {
        d[size_t(1 + i)] = uint8_t(ctor >> (8 * i));
        d[size_t(13 + i)] = uint8_t(size >> (8 * i));
    }
    return d;
}

struct Startup : pf_test::Platform {
    void SetUp() override
    {
        texture_elements.clear();
        slot_elements.clear();
        net_words.clear();
        mkgame::pe_builder pe = pf_test::platform_image();
        std::vector<std::pair<uint8_t, uint32_t>> table;
        for (const auto& [routine, record] : ROUTINES) {
            table.push_back({32, routine});
            // The value differs for each record, so a swapped or overwritten descriptor shows:
            // 0x4e7ba0 gets 0x4eab70. Without this test a routine that has no record would poke
            // address 4.
            if (record)
                pe.poke32(record + 4, record ^ 0xd0d0); // its destruction descriptor
        }
        pe.initialisers(table);
        pe.poke(PF_TEXTURE_DESCRIPTOR, descriptor(TEXTURE_CTOR, 24));
        pe.poke(PF_SLOT_DESCRIPTOR, descriptor(SLOT_CTOR, 40));
        // The program must be started before the bindings and guest writes below, which act on the
        // running image. A failed start ends SetUp here.
        ASSERT_NO_FATAL_FAILURE(start(pe));
        rt_bind(TEXTURE_CTOR, texture_ctor, "test_texture_record_ctor");
        rt_bind(SLOT_CTOR, slot_ctor, "test_slot_ctor");
        rt_bind(DPLAY_ENUMERATE, dplay_enumerate, "test_dplay_enumerate");
        rt_bind(WIDGET_METHOD, widget_method, "test_widget_method");
        g_wr32(BASE_WIDGET_SET_FACE, WIDGET_METHOD);
        g_wr32(TEXT_BUTTON_SLOT_48, WIDGET_METHOD);
    }
};

TEST_F(Startup, TheRoutinesBuildTheStaticObjectList)
{
    rt_run_initialisers();
    // Last pushed first: the records in reverse table order.
    std::vector<uint32_t> want;
    // Inserting at the front reverses the table. Of the 14 routines 12 have a record, so 0x4e83f8
    // comes first and 0x4e7ba0 last.
    for (const auto& [routine, record] : ROUTINES)
        if (record)
            want.insert(want.begin(), record);
    std::vector<uint32_t> list;
    // The size limit ends the walk if the links form a loop. A correct chain has 12 records and
    // reaches its 0 link well before 20.
    for (uint32_t r = g_rd32(EN_EXIT_CHAIN); r && list.size() < 20; r = g_rd32(r)) // a record starts with the next
        list.push_back(r);
    EXPECT_EQ(list, want);
    for (uint32_t record : want) {
        EXPECT_EQ(g_rd32(record + 8), record == TEXTURE_RECORD ? 2u : 1u) << std::hex << record;
        EXPECT_EQ(g_rd32(record + 4), record ^ 0xd0d0) << "the descriptor is the game's";
    }
}

TEST_F(Startup, TheObjectsAreConstructed)
{
    // The filler makes a later 0 proof of a write. The word at 0x50c9c lies far beyond the 0x320
    // bytes filled here, so it is set by itself.
    g_fill(PF_JOYSTICK, 0xaa, 0x320);
    g_wr32(PF_JOYSTICK + 0x50c9c, 0xaaaaaaaa);
    g_wr32(EN_LIBRARY, 0xaaaaaaaa);
    rt_run_initialisers();
    for (uint32_t style : {PF_PAUSE_TEXT_STYLE, PF_LOADER_TEXT_STYLE}) {
        // The 17 words take 68 bytes, which is 0x44, so the face name read below starts right
        // after them.
        const uint32_t words[17] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 1, 16, 0, 0, 0, 2, 0, 0};
        for (uint32_t i = 0; i < 17; i++)
            EXPECT_EQ(g_rd32(style + 4 * i), words[i]) << std::hex << style << " word " << i;
        EXPECT_EQ(scratch.text(style + 0x44), "Arial");
    }
    ASSERT_EQ(texture_elements.size(), EN_TEXTURE_COUNT);
    // The second element shows the stride of 24 from the descriptor, and the last one, at index
    // 511, shows that the array holds 512.
    EXPECT_EQ(texture_elements[1], EN_D3D_TEXTURES + 24);
    EXPECT_EQ(texture_elements.back(), EN_D3D_TEXTURES + 24 * 511);
    for (uint32_t at : {0x0u, 0x2d8u, 0x318u, 0x2c8u, 0x2ccu, 0x2c4u, 0x50c9cu})
        EXPECT_EQ(g_rd32(PF_JOYSTICK + at), 0u) << std::hex << at;
    // This word still has the filler although its neighbour at 0x2d8 was cleared: the constructor
    // does not wipe the object as a whole.
    EXPECT_EQ(g_rd32(PF_JOYSTICK + 0x2d4), 0xaaaaaaaau);
    EXPECT_EQ(g_rd32(EN_LIBRARY), 0u);
    EXPECT_EQ(g_rd32(EN_APP + 0x34), 0x4e61d8u);
    EXPECT_EQ(g_rd32(EN_APP + 0x38), 1u);
    EXPECT_EQ(g_rd32(PF_CD_AUDIO + 0x1c), 1u);
    EXPECT_EQ(g_rd32(PF_SOUND + 0x10), 0xffffffffu);
    EXPECT_EQ(g_rd32(PF_SOUND + 0x14), 1u);
    for (uint32_t dialog : {PF_DIALOG_A, PF_DIALOG_B})
        EXPECT_EQ(g_rd32(dialog + 48), 0x4e50d8u);
    EXPECT_EQ(g_rd32(AUDIO_SCREEN + 52), 0x4e57f4u);
    EXPECT_EQ(g_rd32(0x50f9a8), 0x4e5654u);
    // The session's provider pointer must be set before the enumeration, because the same pointer
    // has to arrive there as the second argument.
    const uint32_t providers = g_rd32(0x50f9a8 + 0x2c);
    EXPECT_NE(providers, 0u);
    EXPECT_EQ(net_words, (std::vector<uint32_t>{0x4acf14, providers}));
}

TEST_F(Startup, TheDisplayConstructorClearsItsRecordAndBlocks)
{
    g_fill(EN_DISPLAY, 0xaa, 0xc85008 - EN_DISPLAY);
    rt_run_initialisers();
    // The end is exclusive, giving 0x694 bytes or 421 words. ASSERT stops at the first wrong word
    // instead of reporting hundreds.
    for (uint32_t a = 0xc848e0; a < 0xc84f74; a += 4)
        ASSERT_EQ(g_rd32(a), 0u) << std::hex << a;
    for (uint32_t at : {0x08u, 0x0cu, 0x10u, 0x14u, 0x18u, 0x20u, 0x30u, 0x44u, 0x48u, 0x68u, 0x8cu})
        EXPECT_EQ(g_rd32(EN_DISPLAY + at), 0u) << std::hex << at;
    EXPECT_EQ(display_object(EN_DISPLAY).flip_enable(), 1u);
    EXPECT_EQ(display_object(EN_DISPLAY).full_screen(), 1u);
    EXPECT_EQ(display_object(EN_DISPLAY).cursor_shown(), 1u);
    EXPECT_EQ(g_rd32(0xc85000), 0u);
    EXPECT_EQ(display_object(EN_DISPLAY).window(), 0xaaaaaaaau) << "the window is set-up's";
    // Another object gets its fields, but the blocks cleared are the global's.
    const uint32_t other = scratch.alloc(0x100);
    // The start-up has already cleared this block, so it is dirtied again to show that the second
    // construction clears it too.
    g_fill(0xc848e0, 0xbb, 64);
    EXPECT_EQ(call(0x4b3ccc, {other}), other);
    EXPECT_EQ(display_object(other).flip_enable(), 1u);
    EXPECT_EQ(g_rd32(0xc848e0), 0u);
}

TEST_F(Startup, TheSlotManagerHasItsBudgetAndLinks)
{
    const uint32_t m = 0xc85124;
    // The object is 2712 bytes long: its last word, checked below, is at 2708.
    g_fill(m, 0xaa, 2712);
    rt_run_initialisers();
    ASSERT_EQ(slot_elements.size(), 52u);
    EXPECT_EQ(slot_elements[0], m + 4);
    // 52 slots of 40 bytes take 2080 bytes from offset 4, so they end at 2084, where the next
    // checked word begins.
    EXPECT_EQ(slot_elements[51], m + 4 + 40 * 51);
    EXPECT_EQ(g_rd32(m + 0), 0u);
    EXPECT_EQ(g_rd32(m + 2084), 1u);
    EXPECT_EQ(g_rd32(m + 2088), 1u);
    // These 50 words run from 2092 up to 2292, the offset checked next.
    for (uint32_t i = 0; i < 50; i++)
        ASSERT_EQ(g_rd32(m + 2092 + 4 * i), 0u) << i;
    EXPECT_EQ(g_rd32(m + 2292), 1u);
    EXPECT_EQ(g_rd32(m + 2296), 0xffffffffu);
    EXPECT_EQ(g_rd32(m + 2500), 0xffffffffu);
    EXPECT_EQ(g_rd32(m + 2504), 0u);
    EXPECT_EQ(g_rd32(m + 2708), 24u);
    EXPECT_EQ(call(0x4ba410, {123, 456}), m) << "whatever its words";
}

} // namespace
} // namespace startup_test
