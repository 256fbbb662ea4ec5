// The display object on the emulated DirectDraw: set-up and its mode list,
// setting a mode in a window and full screen, locks, every present mode with
// what it shows, the fog clear and the rectangle present.
#include "game/platform/ddraw.h"
#include "game/platform/display.h"
#include "game/platform/present.h"
#include "game/platform/surfaces.h"
#include "game/render/views.h"
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_sdl.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/picture.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace display_test {
namespace {

using pf_test::call;
using pf_test::DISPLAY;
constexpr uint32_t D = DISPLAY;

// Routines are run by their address through call, with the display object as the first word where
// they work on it. Those used in one or two places appear as bare addresses at the call.
constexpr uint32_t CONSTRUCT = 0x4b3cc0, INIT = 0x4b3d80, SET_MODE = 0x4b45a0, RELEASE = 0x4b41a0,
                   LOCK = 0x4b4418, UNLOCK = 0x4b44e4, PRESENT = 0x4b5128, PRESENT_RECT = 0x4b52b8,
                   FILL_FOG = 0x4b4e38, SET_FLIP = 0x4b50f8, CLIENT_ORIGIN = 0x4b5b40, MODE_COUNT = 0x4b454c,
                   SET_MODE_INDEX = 0x4b4558, D3D_CLEAR_FOG = 0x4b4e98;
// One byte tells the pixel layout: the tests read 1 for RGB565 and 0 when the settings ask for
// RGB555.
constexpr uint32_t PIXEL_MODE = 0xa2dba5;

// The scene's fog colour, 0x00RRGGBB, as the game's fog words keep it.
void set_fog(uint32_t rgb)
{
    // Each component takes a word of its own, red first. 0x00102030 is kept as 0x10, 0x20 and 0x30
    // in three words that follow one another.
    g_wr32(PV_FOG, rgb >> 16 & 0xff);
    g_wr32(PV_FOG + 4, rgb >> 8 & 0xff);
    g_wr32(PV_FOG + 8, rgb & 0xff);
}

// A step right adds 97 and a step down adds 1031, wrapped to 16 bits, so a picture shifted by one
// pixel or one row mismatches throughout. At (150, 120) the sum is 14550 + 123720 = 138270, which
// wraps to 7198.
uint16_t pattern_at(int x, int y) { return uint16_t(x * 97 + y * 1031); }

// The display object's layout, present modes, the DirectDraw words it passes
// and the method slots it calls, pinned whole.
TEST(DisplayLayout, TheRecordAndItsWordsWhole)
{
    // Fields are pinned as offsets from EN_DISPLAY, and listed_mode(0) puts a record at address 0
    // so that its field addresses are the offsets themselves. Some values are checked twice: the
    // mode count at offset 160 (0xa0) is also 0xc84840 + 0xa0 = 0xc848e0. A method slot is its
    // interface's base plus four times the method's place in the table, so Release, third after
    // QueryInterface and AddRef, ends in 8.
    const std::pair<uint32_t, uint32_t> words[] = {
        {EN_DISPLAY, 0xc84840},
        {THE_DISPLAY.mode_index().address() - EN_DISPLAY, 0},
        {THE_DISPLAY.ddraw().address() - EN_DISPLAY, 4},
        {THE_DISPLAY.ddraw2().address() - EN_DISPLAY, 8},
        {THE_DISPLAY.primary().address() - EN_DISPLAY, 12},
        {THE_DISPLAY.back().address() - EN_DISPLAY, 16},
        {THE_DISPLAY.draw().address() - EN_DISPLAY, 20},
        {THE_DISPLAY.clipper().address() - EN_DISPLAY, 32},
        {THE_DISPLAY.d3d().address() - EN_DISPLAY, 36},
        {THE_DISPLAY.device().address() - EN_DISPLAY, 40},
        {THE_DISPLAY.viewport().address() - EN_DISPLAY, 44},
        {THE_DISPLAY.extra().address() - EN_DISPLAY, 48},
        {THE_DISPLAY.device_id().address() - EN_DISPLAY, 52},
        {DEVICE_ID_SIZE, 16},
        {THE_DISPLAY.background_material().address() - EN_DISPLAY, 68},
        {THE_DISPLAY.white_material().address() - EN_DISPLAY, 72},
        {THE_DISPLAY.d3d_request().address() - EN_DISPLAY, 80},
        {THE_DISPLAY.window().address() - EN_DISPLAY, 84},
        {THE_DISPLAY.width().address() - EN_DISPLAY, 88},
        {THE_DISPLAY.height().address() - EN_DISPLAY, 92},
        {THE_DISPLAY.pitch().address() - EN_DISPLAY, 96},
        {THE_DISPLAY.bits().address() - EN_DISPLAY, 100},
        {THE_DISPLAY.refresh().address() - EN_DISPLAY, 104},
        {THE_DISPLAY.flip_enable().address() - EN_DISPLAY, 108},
        {THE_DISPLAY.full_screen().address() - EN_DISPLAY, 112},
        {THE_DISPLAY.present_mode().address() - EN_DISPLAY, 116},
        {THE_DISPLAY.client().address() - EN_DISPLAY, 120},
        {THE_DISPLAY.desktop_bits().address() - EN_DISPLAY, 136},
        {THE_DISPLAY.cursor_shown().address() - EN_DISPLAY, 144},
        {THE_DISPLAY.modes().count().address() - EN_DISPLAY, 160},
        {THE_DISPLAY.modes().mode(0).address() - EN_DISPLAY, 164},
        {THE_DISPLAY.modes().count().address(), 0xc848e0},
        {THE_DISPLAY.modes().mode(0).address(), 0xc848e4},
        {DISPLAY_MODES_MAX, 30},
        {listed_mode::size, 16},
        {listed_mode(0).width().address(), 0},
        {listed_mode(0).height().address(), 4},
        {listed_mode(0).bits().address(), 8},
        {listed_mode(0).refresh().address(), 12},
        {PRESENT_WINDOW, 0},
        {PRESENT_BLIT, 1},
        {PRESENT_NONE, 2},
        {PRESENT_BLIT_FLIP, 3},
        {PRESENT_FLIP, 4},
        {PF_E_FAIL, 0x80004005},
        {DDERR_SURFACELOST, 0x887601c2},
        {DDBLT_WAIT, 0x1000000},
        {DDBLT_COLOURFILL, 0x400},
        {DDBLT_COLOURFILL_WAIT, 0x1000400},
        {DDFLIP_WAIT, 1},
        {DISPLAY_TARGET, 0xa04674},
        {DISPLAY_PITCH, 0xa04670},
        {D3D_FLAG, 0xc85008},
        {gf::IDirectDraw__QueryInterface, 0xc0001000},
        {gf::IDirectDraw__Release, 0xc0001008},
        {gf::IDirectDraw__CreateClipper, 0xc0001010},
        {gf::IDirectDraw__CreateSurface, 0xc0001018},
        {gf::IDirectDraw__EnumDisplayModes, 0xc0001020},
        {gf::IDirectDraw__FlipToGDISurface, 0xc0001028},
        {gf::IDirectDraw__GetCaps, 0xc000102c},
        {gf::IDirectDraw__GetMonitorFrequency, 0xc000103c},
        {gf::IDirectDraw__RestoreDisplayMode, 0xc000104c},
        {gf::IDirectDraw__SetCooperativeLevel, 0xc0001050},
        {gf::IDirectDraw__SetDisplayMode, 0xc0001054},
        {gf::IDirectDraw__WaitForVerticalBlank, 0xc0001058},
        {gf::IDirectDrawSurface__Release, 0xc0002008},
        {gf::IDirectDrawSurface__Blt, 0xc0002014},
        {gf::IDirectDrawSurface__Flip, 0xc000202c},
        {gf::IDirectDrawSurface__GetAttachedSurface, 0xc0002030},
        {gf::IDirectDrawSurface__GetCaps, 0xc0002038},
        {gf::IDirectDrawSurface__GetClipper, 0xc000203c},
        {gf::IDirectDrawSurface__GetDC, 0xc0002044},
        {gf::IDirectDrawSurface__GetSurfaceDesc, 0xc0002058},
        {gf::IDirectDrawSurface__IsLost, 0xc0002060},
        {gf::IDirectDrawSurface__Lock, 0xc0002064},
        {gf::IDirectDrawSurface__ReleaseDC, 0xc0002068},
        {gf::IDirectDrawSurface__Restore, 0xc000206c},
        {gf::IDirectDrawSurface__SetClipper, 0xc0002070},
        {gf::IDirectDrawSurface__Unlock, 0xc0002080},
        {gf::IDirectDrawClipper__Release, 0xc0007008},
        {gf::IDirectDrawClipper__SetHWnd, 0xc0007020},
        {gf::IUnknown__QueryInterface, 0xc000a000},
        {gf::IUnknown__Release, 0xc000a008},
    };
    // The index printed with a failure is the only pointer to the entry at fault, since the table
    // carries no names.
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// Brings the platform up and constructs the display object, but stops short of INIT. That leaves a
// case free to change settings, flip enable or the registry before set-up, and the full-screen
// flag or the caps between set-up and the mode.
struct Display : pf_test::Platform {
    void SetUp() override
    {
        // Settings of a case come before start-up reads them.
        env.set("KX5_SCALE", "1");
        // A derived fixture fills the settings in its constructor, which runs before SetUp. They
        // are applied after KX5_SCALE, so a fixture can also replace that value.
        for (const auto& [name, value] : settings)
            env.set(name.c_str(), value.c_str());
        // A failed start ends SetUp here, so the constructor routine never runs on a platform that
        // is not up.
        ASSERT_NO_FATAL_FAILURE(start());
        set_fog(0);
        call(CONSTRUCT);
    }
    std::vector<std::pair<std::string, std::string>> settings;

    uint8_t present_mode() { return display_object(D).present_mode(); }
    // Turns a guest address from a display field into the emulation's own surface record. The
    // cases that test for a surface's existence compare this with nullptr before they read through
    // it.
    dd_surface* surface(uint32_t address) { return dd_surface_at(address); }
    // Set-up and a mode, as the game's display start does.
    void open(uint32_t width, uint32_t height, bool windowed = false)
    {
        // A failed ASSERT leaves only this helper, so callers wrap open in ASSERT_NO_FATAL_FAILURE
        // to stop as well. The full-screen flag has to be cleared between INIT and SET_MODE: INIT
        // leaves the display full screen, and SET_MODE builds its surfaces by the flag.
        ASSERT_EQ(call(INIT, {D, 0}), 0u);
        if (windowed)
            display_object(D).full_screen() = 0;
        // The last word is the refresh rate. With 0 a listed mode of this size and depth is still
        // found, and its 60 Hz becomes the display's rate.
        ASSERT_EQ(call(SET_MODE, {D, width, height, 16, 0}), 0u);
    }
    // Draws the pattern (its bits flipped by the mask) into the draw surface
    // through the display lock, as the rasterizer is given it.
    void draw_pattern(uint16_t mask = 0)
    {
        // After the object come the choice of surface (0 the draw surface, 1 the primary), two
        // addresses for the pixel pointer and pitch, and a rectangle. Without those addresses the
        // results go to DISPLAY_TARGET and DISPLAY_PITCH, which are read next.
        ASSERT_EQ(call(LOCK, {D, 0, 0, 0, 0}), 0u);
        const uint32_t pixels = g_rd32(DISPLAY_TARGET), pitch = g_rd32(DISPLAY_PITCH);
        // The target must be the draw surface itself, or the pattern would land somewhere the
        // present does not read and the later comparison would mislead.
        ASSERT_EQ(pixels, surface(THE_DISPLAY.draw())->pixels);
        // Rows advance by the pitch in bytes and columns by two bytes, so a pitch wider than the
        // picture is handled. A mask of 0xffff inverts all bits, which makes the second picture
        // differ from the first at each pixel.
        for (int y = 0; y < int32_t(THE_DISPLAY.height().get()); y++)
            for (int x = 0; x < int32_t(THE_DISPLAY.width().get()); x++)
                g_wr16(pixels + uint32_t(y) * pitch + uint32_t(x) * 2, pattern_at(x, y) ^ mask);
        call(UNLOCK, {D, 0, pixels});
    }
    // What the presenter shows, compared with the pattern; a mismatch leaves
    // the picture shown under the build tree.
    void expect_shown(const std::string& name, uint16_t mask = 0)
    {
        // The check goes through the presenter's own screenshot and not through surface memory, so
        // it also covers the way from the primary to the screen.
        const std::string path = env.root.file("shot.bmp");
        ASSERT_EQ(dx_sdl_screenshot(path.c_str()), 0);
        const auto rows = kit::read_bmp_rgb565(path);
        const int w = int(THE_DISPLAY.width().get()), h = int(THE_DISPLAY.height().get());
        // The sizes are asserted before the comparison, because the loop below indexes the rows by
        // the display's width and height.
        ASSERT_EQ(int(rows.size()), h);
        ASSERT_EQ(int(rows[0].size()), w);
        // Mismatches are counted and reported once. An expectation per pixel could print 640 * 480
        // = 307200 failures for a single wrong picture.
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                wrong += rows[size_t(y)][size_t(x)] != (pattern_at(x, y) ^ mask);
        if (wrong) {
            // The rows are joined into one block because the writer takes a single pointer and a
            // pitch, here w * 2 bytes with no padding.
            std::vector<uint16_t> flat;
            for (const auto& r : rows)
                flat.insert(flat.end(), r.begin(), r.end());
            ADD_FAILURE() << wrong << " pixels differ; shown: "
                          << kit::write_rgb565_bmp("pf_display_" + name, flat.data(), w, h, w * 2);
        }
    }
};

// Method slots of the Direct3D interfaces that must stay unbound on the software road.
constexpr uint32_t D3D_SLOTS[] = {0xc0003008, 0xc0004008, 0xc000401c, 0xc0005008, 0xc0006008};

TEST_F(Display, SetUpListsTheSixteenBitModesUpTo640Sorted)
{
    ASSERT_EQ(call(INIT, {D, 0}), 0u);
    // The order is by width first and by height within a width, so 320 x 200 comes before 320 x
    // 240 and 640 x 480 is last, at index 5.
    const uint32_t want[][2] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}};
    ASSERT_EQ(call(MODE_COUNT, {D}), 6u);
    for (uint32_t i = 0; i < 6; i++) {
        const listed_mode m = THE_DISPLAY.modes().mode(i);
        EXPECT_EQ(m.width().get(), want[i][0]) << i;
        EXPECT_EQ(m.height().get(), want[i][1]) << i;
        EXPECT_EQ(m.bits().get(), 16u);
        EXPECT_EQ(m.refresh().get(), 60u);
    }
    EXPECT_NE(THE_DISPLAY.ddraw2().get(), 0u);
    EXPECT_EQ(THE_DISPLAY.ddraw().get(), 0u) << "IDirectDraw goes once IDirectDraw2 is had";
    EXPECT_EQ(THE_DISPLAY.window().get(), kit::GAME_HWND);
    EXPECT_EQ(THE_DISPLAY.desktop_bits().get(), 16u);
    // Set-up alone asks for the normal cooperative level. The full-screen level is cached only
    // once a full-screen mode has been set.
    EXPECT_EQ(g_rd32(PF_COOP_CACHE), COOP_NORMAL);
    EXPECT_EQ(g_rd32(PF_CAPS_STRETCH), 1u);
    EXPECT_EQ(g_rd32(D3D_FLAG), 0u);
    // Six modes give the indices 0 to 5, so 7 and -1 are both refused. Index 4 is 640 x 400, hence
    // the height of 400 below.
    EXPECT_EQ(call(SET_MODE_INDEX, {D, 7}), PF_E_FAIL);
    EXPECT_EQ(call(SET_MODE_INDEX, {D, uint32_t(-1)}), PF_E_FAIL);
    EXPECT_EQ(call(SET_MODE_INDEX, {D, 4}), 0u);
    EXPECT_EQ(THE_DISPLAY.mode_index().get(), 4u);
    EXPECT_EQ(THE_DISPLAY.height().get(), 400u);
}

// The registry asks for Direct3D with a device this machine does not have;
// the emulation refuses Direct3D, so the software road stays and no
// Direct3D slot (none is bound) is ever called.
TEST_F(Display, ARegistryDirect3DRequestStaysOnTheSoftwareRoad)
{
    // The request and the device identifier are written before INIT runs, so set-up finds them
    // there. The identifier is 16 bytes long, the same as DEVICE_ID_SIZE.
    const uint32_t key = scratch.alloc(4);
    call(0x4ac4e8, {pf_test::REG_DEFAULT_PATH});
    ASSERT_EQ(call(0x4ac550, {key, 0x80000002, 0}), 0u);
    call(0x4ac614, {key, str(pf_test::D3D_VALUE), 1});
    const uint32_t device = scratch.bytes(pf_test::guid(0x0badcafe).data(), 16);
    call(0x4ac65c, {key, str(pf_test::DEVICE_VALUE), device, 16});
    call(0x4ac590, {key});

    ASSERT_EQ(call(INIT, {D, 1}), 0u);
    // The request and the outcome are kept apart: d3d_request records what was asked, while
    // D3D_FLAG stays 0 because Direct3D was refused.
    EXPECT_EQ(THE_DISPLAY.d3d_request().get(), 1u);
    EXPECT_EQ(g_rd32(D3D_FLAG), 0u);
    EXPECT_EQ(call(MODE_COUNT, {D}), 6u) << "the software road's modes";
    EXPECT_EQ(call(SET_MODE, {D, 640, 480, 16, 0}), 0u);
    EXPECT_EQ(present_mode(), PRESENT_FLIP);
    // This release drops the interface along with the surfaces. The routine at 0x4b4374, used by
    // other cases, releases the surfaces.
    EXPECT_EQ(call(RELEASE, {D, 1}), 0u);
    EXPECT_EQ(THE_DISPLAY.ddraw2().get(), 0u);
    EXPECT_EQ(THE_DISPLAY.primary().get(), 0u);
    for (uint32_t slot : D3D_SLOTS)
        EXPECT_FALSE(rt_is_bound(slot));
}

TEST_F(Display, ASecondSetUpThatAsksForDirect3DInVainChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480));
    // Both addresses are noted before the second INIT. If they are unchanged afterwards, neither
    // the interface nor the surface was created anew.
    const uint32_t dd2 = THE_DISPLAY.ddraw2().get(), primary = THE_DISPLAY.primary().get();
    EXPECT_EQ(call(INIT, {D, 1}), 0u);
    EXPECT_EQ(THE_DISPLAY.ddraw2().get(), dd2);
    EXPECT_EQ(THE_DISPLAY.primary().get(), primary);
    // Without the request it starts over: new interfaces, no surfaces.
    EXPECT_EQ(call(INIT, {D, 0}), 0u);
    EXPECT_NE(THE_DISPLAY.ddraw2().get(), 0u);
    EXPECT_EQ(THE_DISPLAY.primary().get(), 0u);
}

TEST_F(Display, A640x480ModeInAWindowCreatesTheWindowSurfaces)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480, true));
    // 640 x 480 is the last of the six sorted modes, so its index is 5.
    EXPECT_EQ(THE_DISPLAY.mode_index().get(), 5u);
    EXPECT_EQ(present_mode(), PRESENT_WINDOW);
    ASSERT_NE(surface(THE_DISPLAY.primary()), nullptr);
    EXPECT_TRUE(surface(THE_DISPLAY.primary())->primary);
    ASSERT_NE(surface(THE_DISPLAY.draw()), nullptr);
    EXPECT_EQ(surface(THE_DISPLAY.draw())->width, 640);
    EXPECT_EQ(surface(THE_DISPLAY.draw())->height, 480);
    // A windowed display has no chain, so it has no back buffer. The two surfaces counted are the
    // primary and the separate draw surface, and the clipper is attached to the primary.
    EXPECT_EQ(THE_DISPLAY.back().get(), 0u);
    EXPECT_EQ(g_rd32(PF_SURFACE_COUNT), 2u);
    EXPECT_NE(surface(THE_DISPLAY.primary())->clipper, nullptr);
    // The mode was set with rate 0, so this 60 comes from the listed mode.
    EXPECT_EQ(THE_DISPLAY.refresh().get(), 60u);
    EXPECT_EQ(g_rd8(PIXEL_MODE), 1u) << "RGB565";
    EXPECT_EQ(g_rd32(PV_SCREEN_W), 640u) << "the views are resized to the mode";
    EXPECT_EQ(g_rd32(PV_SCREEN_H), 480u);
    // The client rectangle is kept as left, top, right, bottom, so the difference of words 2 and 0
    // is its width.
    EXPECT_EQ(THE_DISPLAY.client()[2] - THE_DISPLAY.client()[0], 640);
}

TEST_F(Display, AFullScreenModeCreatesTheFlipChain)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480));
    EXPECT_EQ(present_mode(), PRESENT_FLIP);
    ASSERT_NE(surface(THE_DISPLAY.back()), nullptr);
    // In a flip chain the game draws straight into the back buffer: both fields hold one address,
    // not two surfaces. Code that releases or counts surfaces has to allow for that.
    EXPECT_EQ(THE_DISPLAY.draw().get(), THE_DISPLAY.back().get());
    EXPECT_EQ(surface(THE_DISPLAY.primary())->nattached, 2) << "triple buffering";
    EXPECT_EQ(g_rd32(PF_COOP_CACHE), COOP_FULL_SCREEN);
    // A rate no listed mode has: the mode is set all the same, unlisted.
    EXPECT_EQ(call(SET_MODE, {D, 640, 480, 16, 75}), 0u);
    // 0xffffffff marks a mode that is in no list. Code that uses mode_index to look into the table
    // has to rule this value out first.
    EXPECT_EQ(THE_DISPLAY.mode_index().get(), 0xffffffffu);
    EXPECT_NE(THE_DISPLAY.primary().get(), 0u);
    // Releasing the surfaces releases the chain through its primary.
    EXPECT_EQ(call(0x4b4374, {D, 0}), 0u);
    // The fields are or-ed together, so the sum is 0 only when all three are 0.
    EXPECT_EQ(THE_DISPLAY.primary().get() | THE_DISPLAY.back().get() | THE_DISPLAY.draw().get(), 0u);
}

// Without the system-memory draw surface the chain flips its back buffer.
TEST_F(Display, ABankSwitchedChainWithoutItsDrawSurfaceFlipsTheBackBuffer)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480));
    // The surfaces go while the interface stays, so the chain can be built again by a direct call.
    // With the banked flag set, that build would normally add a separate draw surface and choose
    // PRESENT_BLIT_FLIP.
    call(0x4b4374, {D, 0});
    g_wr32(PF_CAPS_BANKED, 1);
    // The excessive width makes only the separate draw surface fail. The chain is asked for
    // without a width or height, so it is still created.
    display_object(D).width() = 5000; // no surface is that wide
    EXPECT_EQ(call(0x4b48f4, {D}), 0u);
    // After the failed draw surface the display falls back to the plain flip mode, with the back
    // buffer serving as draw surface, and the routine still answers 0.
    EXPECT_EQ(present_mode(), PRESENT_FLIP);
    EXPECT_NE(THE_DISPLAY.back().get(), 0u);
    EXPECT_EQ(THE_DISPLAY.draw().get(), THE_DISPLAY.back().get());
}

TEST_F(Display, ALockOfThePrimaryInAWindowAddressesItsClientArea)
{
    // A window of 320 x 240 at (100, 50) lies wholly inside the primary, so its offset is applied
    // in full.
    ASSERT_NO_FATAL_FAILURE(open(320, 240, true));
    call(CLIENT_ORIGIN, {D, 100, 50});
    const dd_surface* primary = surface(THE_DISPLAY.primary());
    ASSERT_EQ(call(LOCK, {D, 1, 0, 0, 0}), 0u);
    // The client area begins 50 rows down and 100 pixels in. At two bytes a pixel that is 50
    // pitches plus 200 bytes.
    EXPECT_EQ(g_rd32(DISPLAY_TARGET), primary->pixels + 50 * primary->pitch + 200);
    EXPECT_EQ(g_rd32(DISPLAY_PITCH), primary->pitch);
    EXPECT_EQ(THE_DISPLAY.pitch().get(), primary->pitch);
    EXPECT_EQ(call(UNLOCK, {D, 1, 0}), 0u);
    // Unlocking clears the target, so a pointer from an ended lock does not linger there.
    EXPECT_EQ(g_rd32(DISPLAY_TARGET), 0u);
    // With out-words the target and the display's pitch stay.
    const uint32_t out = scratch.alloc(8);
    // The second lock is of the draw surface with addresses for both results. Only those two words
    // are written: the target stays 0 from the unlock and the display's pitch stays that of the
    // primary.
    ASSERT_EQ(call(LOCK, {D, 0, out, out + 4, 0}), 0u);
    EXPECT_EQ(g_rd32(out), surface(THE_DISPLAY.draw())->pixels);
    EXPECT_EQ(g_rd32(out + 4), surface(THE_DISPLAY.draw())->pitch);
    EXPECT_EQ(g_rd32(DISPLAY_TARGET), 0u);
    EXPECT_EQ(THE_DISPLAY.pitch().get(), primary->pitch);
}

// The emulated primary of a window is the window's picture: a client area
// that would reach past it starts at its corner instead.
TEST_F(Display, AClientAreaPastThePrimaryStartsAtItsCorner)
{
    // At this origin the window would need 100 + 640 = 740 columns and 50 + 480 = 530 rows, more
    // than the primary has, so the client offset is dropped.
    ASSERT_NO_FATAL_FAILURE(open(640, 480, true));
    call(CLIENT_ORIGIN, {D, 100, 50});
    ASSERT_EQ(call(LOCK, {D, 1, 0, 0, 0}), 0u);
    EXPECT_EQ(g_rd32(DISPLAY_TARGET), surface(THE_DISPLAY.primary())->pixels);
}

// A locked rectangle counts from the client area's top: 50 + 190 + 240 rows
// end at the primary's 480th, 50 + 191 + 240 would reach past it.
TEST_F(Display, ALockedRectangleReachingPastThePrimaryStartsAtItsCorner)
{
    ASSERT_NO_FATAL_FAILURE(open(320, 240, true));
    call(CLIENT_ORIGIN, {D, 100, 50});
    const uint32_t rect = scratch.alloc(16);
    // The two tops sit on either side of the limit: 190 ends at row 480 and still fits, 191 would
    // end at 481. In the second case only the client offset is dropped; the rectangle's own top
    // still moves the pointer, by 191 pitches.
    for (auto [top, client] : {std::pair{190u, true}, std::pair{191u, false}}) {
        g_wr32(rect, 0);
        g_wr32(rect + 4, top);
        g_wr32(rect + 8, 320);
        g_wr32(rect + 12, top + 240);
        ASSERT_EQ(call(LOCK, {D, 1, 0, 0, rect}), 0u) << top;
        const dd_surface* primary = surface(THE_DISPLAY.primary());
        EXPECT_EQ(g_rd32(DISPLAY_TARGET), primary->pixels + top * primary->pitch + (client ? 50 * primary->pitch + 200 : 0))
            << top;
        // The lock is ended in each round, so that the next one starts from an unlocked primary.
        ASSERT_EQ(call(UNLOCK, {D, 1, 0}), 0u);
    }
}

TEST_F(Display, AFullScreenLockOfThePrimaryIsItsPlainPointer)
{
    ASSERT_NO_FATAL_FAILURE(open(320, 240));
    // The rectangle is written directly because CLIENT_ORIGIN leaves it alone in full screen. In a
    // window the same values would move the target by 50 rows and 200 bytes.
    THE_DISPLAY.client()[0] = 100;
    THE_DISPLAY.client()[1] = 50;
    ASSERT_EQ(call(LOCK, {D, 1, 0, 0, 0}), 0u);
    EXPECT_EQ(g_rd32(DISPLAY_TARGET), surface(THE_DISPLAY.primary())->pixels);
}

// One way to reach a present mode, with what is expected of it. flip_enable is set before the mode
// and helps to choose it, while flips tells whether a present should swap the primary's pixels.
struct present_case {
    const char* name;
    bool windowed;
    uint32_t flip_enable;
    bool banked;
    uint32_t flip_after; // flip enable set after the mode (2: unchanged)
    uint8_t mode;
    bool flips;
};

// GoogleTest finds this by its name and argument types and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const present_case& c, std::ostream* os) { *os << c.name; }

struct DisplayPresent : Display, testing::WithParamInterface<present_case> {};

TEST_P(DisplayPresent, ThePresentShowsWhatWasDrawn)
{
    const present_case& c = GetParam();
    // Flip enable is set before INIT and must survive it, because SET_MODE uses it to choose
    // between the flip chain and the plain blit.
    call(SET_FLIP, {D, c.flip_enable});
    ASSERT_EQ(call(INIT, {D, 0}), 0u);
    if (c.windowed)
        display_object(D).full_screen() = 0;
    // The banked flag is written after INIT, so nothing set-up stores can replace it, and before
    // SET_MODE, which chooses the present mode by it.
    g_wr32(PF_CAPS_BANKED, c.banked);
    ASSERT_EQ(call(SET_MODE, {D, 640, 480, 16, 0}), 0u);
    ASSERT_EQ(present_mode(), c.mode);
    // Turning flips off once the mode is set leaves present_mode at PRESENT_FLIP, but the present
    // then copies into the primary instead of swapping.
    if (c.flip_after != 2)
        call(SET_FLIP, {D, c.flip_after});
    ASSERT_NO_FATAL_FAILURE(draw_pattern());
    // Taken after drawing and just before the present, so a change of address can only come from
    // the present.
    const uint32_t primary_pixels = surface(THE_DISPLAY.primary())->pixels;
    EXPECT_EQ(call(PRESENT, {D}), 0u);
    // A flip hands the primary another block of pixels; a blit copies into its own.
    EXPECT_EQ(surface(THE_DISPLAY.primary())->pixels != primary_pixels, c.flips);
    expect_shown(c.name);
    // The rectangle present without a rectangle shows the next picture the same way.
    ASSERT_NO_FATAL_FAILURE(draw_pattern(0xffff));
    // The address is read afresh, since a flip in the first present has already changed it. The
    // inverted pattern makes sure the second check cannot pass on the first picture still being
    // shown.
    const uint32_t before = surface(THE_DISPLAY.primary())->pixels;
    EXPECT_EQ(call(PRESENT_RECT, {D, 0}), 0u);
    EXPECT_EQ(surface(THE_DISPLAY.primary())->pixels != before, c.flips);
    expect_shown(std::string(c.name) + "_rect", 0xffff);
}

// The window case has flips enabled and still presents by PRESENT_WINDOW, so windowed mode wins
// over the flag. The fourth case differs from the plain flip only by the banked flag, which brings
// in the extra copy before the flip.
INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayPresent,
    testing::Values(present_case{"window", true, 1, false, 2, PRESENT_WINDOW, false},
                    present_case{"full_screen_blit", false, 0, false, 2, PRESENT_BLIT, false},
                    present_case{"flip", false, 1, false, 2, PRESENT_FLIP, true},
                    present_case{"system_memory_blit_then_flip", false, 1, true, 2, PRESENT_BLIT_FLIP, true},
                    present_case{"flip_turned_off", false, 1, false, 0, PRESENT_FLIP, false}),
    [](const testing::TestParamInfo<present_case>& i) { return std::string(i.param.name); });

// Without a primary, and in the present mode 2 that shows nothing, the present answers 0.
TEST_F(Display, APresentWithoutAPrimaryOrInMode2Answers0)
{
    // INIT creates no surfaces, so the first present finds no primary. That counts as success and
    // not as an error.
    ASSERT_EQ(call(INIT, {D, 0}), 0u);
    EXPECT_EQ(THE_DISPLAY.primary().get(), 0u);
    EXPECT_EQ(call(PRESENT, {D}), 0u);
    ASSERT_EQ(call(SET_MODE, {D, 640, 480, 16, 0}), 0u);
    display_object(D).present_mode() = 2;
    EXPECT_EQ(call(PRESENT, {D}), 0u);
    EXPECT_EQ(call(PRESENT_RECT, {D, 0}), 0u);
    display_object(D).primary() = 0;
    EXPECT_EQ(call(PRESENT_RECT, {D, 0}), 0u);
}

TEST_F(Display, TheFogClearFillsWithTheFogColourOfThePixelFormat)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480));
    // Full red fills the top five bits of RGB565, which gives 0xF800. The samples below cover the
    // four corners, the middles of the edges and a point near the centre.
    set_fog(0x00FF0000);
    EXPECT_EQ(call(FILL_FOG, {D, 0}), 0u);
    const dd_surface* draw = surface(THE_DISPLAY.draw());
    for (int32_t y : {0, 239, 479})
        for (int32_t x : {0, 320, 639})
            EXPECT_EQ(g_rd16(draw->pixels + uint32_t(y) * draw->pitch + uint32_t(x) * 2), 0xF800u) << x << "," << y;
    set_fog(0x000000FF);
    // The rectangle is left 10, top 20, right 30, bottom 40. The offsets read below are in bytes:
    // + 20 is column 10, the first one inside, and + 60 is column 30, the first one outside,
    // because right is exclusive. Row 19 lies just above the top. Both outside pixels keep the red
    // of the first fill.
    const uint32_t rect = scratch.words({10, 20, 30, 40});
    EXPECT_EQ(call(FILL_FOG, {D, rect}), 0u);
    EXPECT_EQ(g_rd16(draw->pixels + 20 * draw->pitch + 20), 0x001Fu);
    EXPECT_EQ(g_rd16(draw->pixels + 19 * draw->pitch + 20), 0xF800u);
    EXPECT_EQ(g_rd16(draw->pixels + 20 * draw->pitch + 60), 0xF800u);
    // Without a draw surface there is nothing to fill.
    call(0x4b4374, {D, 0});
    EXPECT_EQ(call(FILL_FOG, {D, 0}), PF_E_FAIL);
}

// The setting has to be in place before SetUp starts the platform, so it is made in the
// constructor.
struct DisplayRgb555 : Display {
    DisplayRgb555() { settings = {{"KX5_PIXEL", "555"}}; }
};

TEST_F(DisplayRgb555, TheFogClearConvertsToRgb555)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480));
    EXPECT_EQ(g_rd8(PIXEL_MODE), 0u);
    set_fog(0x00FF0000);
    EXPECT_EQ(call(FILL_FOG, {D, 0}), 0u);
    // In RGB555 full red is 31 << 10 = 0x7C00. Byte 1000 is pixel 500 of the first row.
    EXPECT_EQ(g_rd16(surface(THE_DISPLAY.draw())->pixels + 1000), 0x7C00u);
}

TEST_F(Display, ARectanglePresentOfTheWholeScreenIsAPlainPresent)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480));
    ASSERT_NO_FATAL_FAILURE(draw_pattern());
    uint32_t before = surface(THE_DISPLAY.primary())->pixels;
    // A rectangle that equals the display's width and height takes the same road as no rectangle.
    // Anything smaller would be copied without a flip.
    EXPECT_EQ(call(PRESENT_RECT, {D, scratch.words({0, 0, 640, 480})}), 0u);
    EXPECT_NE(surface(THE_DISPLAY.primary())->pixels, before) << "flipped, as with no rectangle";
    expect_shown("whole_rect");
    before = surface(THE_DISPLAY.primary())->pixels;
    EXPECT_EQ(call(PRESENT_RECT, {D, 0}), 0u);
    EXPECT_NE(surface(THE_DISPLAY.primary())->pixels, before);

    // A part of the screen is copied in place, without a flip; the rest of
    // the screen keeps what it showed.
    ASSERT_NO_FATAL_FAILURE(draw_pattern(0xffff));
    // This record belongs to the primary whichever block of pixels it holds at the moment. The
    // lambda reads its pixels and pitch at each call, so it follows the surface.
    const dd_surface* primary = surface(THE_DISPLAY.primary());
    before = primary->pixels;
    const auto at = [&](int x, int y) {
        return g_rd16(primary->pixels + uint32_t(y) * primary->pitch + 2 * uint32_t(x));
    };
    // Each point lies one pixel outside the rectangle 100, 100, 200, 150: above, below, left and
    // right. Row 150 and column 200 count as outside because the bottom and right edges are
    // exclusive.
    const int outside[4][2] = {{150, 99}, {150, 150}, {99, 120}, {200, 120}};
    // The old values are read before the present, as a comparison afterwards needs what was shown
    // until then.
    uint16_t kept[4];
    for (int i = 0; i < 4; i++)
        kept[i] = at(outside[i][0], outside[i][1]);
    EXPECT_EQ(call(PRESENT_RECT, {D, scratch.words({100, 100, 200, 150})}), 0u);
    EXPECT_EQ(primary->pixels, before);
    // The inverted pattern arrives at an inner point and at (199, 149), the last pixel inside. For
    // (150, 120) that is 7198 ^ 0xffff = 58337.
    EXPECT_EQ(at(150, 120), pattern_at(150, 120) ^ 0xffff);
    EXPECT_EQ(at(199, 149), pattern_at(199, 149) ^ 0xffff);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(at(outside[i][0], outside[i][1]), kept[i]) << outside[i][0] << "," << outside[i][1];
}

// A lost primary is restored before the present, which still runs.
uint32_t restores;
// Reports the surface as lost on each query, even after a restore, so the present has to go on
// after restoring and not wait for a better answer.
uint32_t lost(disp_ctx*, uint32_t) { return DDERR_SURFACELOST; }
uint32_t restore(disp_ctx*, uint32_t)
{
    restores++;
    return 0;
}

TEST_F(Display, ALostPrimaryIsRestoredAndPresented)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480, true));
    ASSERT_NO_FATAL_FAILURE(draw_pattern());
    // The back end's table is shared by the whole process. It is put back before the first
    // expectation and no ASSERT stands in between, so later cases cannot inherit these hooks.
    const disp_be saved = s_disp_be;
    s_disp_be.is_lost = lost;
    s_disp_be.restore = restore;
    restores = 0;
    const uint32_t r = call(PRESENT, {D});
    // The count is noted between the two presents, so that restores made by the first can be told
    // from those made by the second.
    const uint32_t restores_before_rect = restores;
    const uint32_t r_rect = call(PRESENT_RECT, {D, 0});
    s_disp_be = saved;
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(restores_before_rect, 2u) << "the primary and the separate draw surface";
    EXPECT_EQ(r_rect, 0u);
    EXPECT_EQ(restores, 2u) << "the rectangle present restores nothing after a present that worked";
    expect_shown("lost");
}

// The Direct3D road's clear, against stand-ins of the device's methods.
std::vector<std::vector<uint32_t>> device_calls;
// Records the words of a call, the device first and then the arguments, and answers 0 for success.
// One function serves both methods, so a test tells them apart by position and argument count.
uint64_t device_method(const uint32_t* w, int n)
{
    device_calls.emplace_back(w, w + n);
    return 0;
}

TEST_F(Display, TheDirect3DClearDrawsAFogQuadAndLeavesItsCaches)
{
    rt_bind(0xc000405c, device_method, "test_SetRenderState");
    rt_bind(0xc0004074, device_method, "test_DrawPrimitive");
    device_calls.clear();
    set_fog(0x00102030);
    // The device is just a number that has to come back as the first word of the recorded calls;
    // nothing reads through it.
    display_object(D).device() = 0x3f00abc;
    display_object(D).width() = 640;
    display_object(D).height() = 480;
    // This word caches the shade mode. It starts at 2, so the change to flat (1) is sent as state
    // 9 and the cache ends at 1. Had it held 1 already, the call would be left out, as the second
    // run shows.
    g_wr32(0xc84f74, 2);
    EXPECT_EQ(call(D3D_CLEAR_FOG, {D}), 0u);
    EXPECT_EQ(g_rd32(0xc84f74), 1u);
    EXPECT_EQ(g_rd32(0x4e86b0), 0x7fffu);
    // Blending is off already: turning it off sends nothing.
    ASSERT_EQ(device_calls.size(), 13u) << "two states and eleven fans";
    EXPECT_EQ(device_calls[0], (std::vector<uint32_t>{0x3f00abc, 1, 0}));
    EXPECT_EQ(device_calls[1], (std::vector<uint32_t>{0x3f00abc, 9, 1}));
    // Primitive type 6 is Direct3D's triangle fan, here with four vertices, which makes one quad.
    EXPECT_EQ(device_calls[2][1], 6u);
    EXPECT_EQ(device_calls[2][4], 4u);
    // The vertices are read after the whole clear has run, so a buffer used again for each fan
    // shows the last one. A vertex takes 32 bytes, with x at 0, y at 4, z at 8 and the colour at
    // 16.
    const uint32_t vertices = device_calls[2][3];
    // The colour is the fog colour with a full alpha byte in front: 0xff and 0x102030.
    EXPECT_EQ(g_rd32(vertices + 16), 0xff102030u);
    // Coordinates are compared as the bits of a float, where 0x40000000 is 2.0. Offset 32 is the x
    // of the second vertex and 64 + 4 is the y of the third.
    EXPECT_EQ(g_rd32(vertices + 32), 0x40000000u) << "the last fans are 2 x 2";
    EXPECT_EQ(g_rd32(vertices + 64 + 4), 0x40000000u);
    EXPECT_EQ(g_rd32(vertices + 8), 0x461c4000u) << "z 10000";
    // The last small fan's corners, x and y: (0, 0), (2, 0), (2, 2), (0, 2).
    const uint32_t corners[4][2] = {{0, 0}, {0x40000000, 0}, {0x40000000, 0x40000000}, {0, 0x40000000}};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(g_rd32(vertices + 32 * i), corners[i][0]) << i;
        EXPECT_EQ(g_rd32(vertices + 32 * i + 4), corners[i][1]) << i;
        EXPECT_EQ(g_rd32(vertices + 32 * i + 8), 0x461c4000u) << i;
        EXPECT_EQ(g_rd32(vertices + 32 * i + 16), 0xff102030u) << i;
    }
    // With the shade mode already flat only the texture state is set.
    device_calls.clear();
    call(D3D_CLEAR_FOG, {D});
    // One texture state and eleven fans remain, one call fewer than the 13 before.
    EXPECT_EQ(device_calls.size(), 12u);
}

// A display whose driver knows no refresh rate: the rate is measured over 50
// presents by the engine's clock, here a script of one step per present.
uint32_t clock_now, clock_step;
// Answers two addresses itself and passes the rest on to the real routines. The driver's query
// fails, which forces the measurement, and each read of the clock moves it on by one step.
uint64_t measure_call(void*, uint32_t address, const uint32_t* w, int n)
{
    if (address == gf::IDirectDraw__GetMonitorFrequency)
        return 0x80004001;
    if (address == 0x493038)
        return clock_now += clock_step;
    return rt_call(address, w, n);
}

TEST_F(Display, AMeasuredRefreshRateIsWholeHertzAndZeroForInstantPresents)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 480));
    const rt_callbacks cb = {rt_mem_cb, measure_call, nullptr, scratch.alloc(2048)};
    const struct {
        bool full_screen;
        // Fifty presents of 16666 microseconds take 833300, and 50000000 / 833300 is just over 60.
        // At 16667 the quotient is 59.998, which is cut to 59 and not rounded. No elapsed time
        // gives 0 where a division by it would fail, and a windowed display is not measured and
        // gets 0.
        uint32_t step_us;
        uint32_t want;
    } cases[] = {{true, 16666, 60}, {true, 16667, 59}, {true, 0, 0}, {false, 16666, 0}};
    for (const auto& c : cases) {
        display_object(D).full_screen() = c.full_screen;
        clock_now = 0xfff00000; // the clock wraps on the way
        clock_step = c.step_us;
        EXPECT_EQ(measure_refresh_rate(&cb, D), c.want) << c.step_us;
        EXPECT_EQ(THE_DISPLAY.refresh().get(), c.want);
    }
}

TEST_F(Display, TheModeTableTakesThirtyModesAtMost)
{
    // The description has the layout of a DirectDraw surface description: height at 8, width at 12
    // and bits per pixel at 84.
    const uint32_t desc = scratch.alloc(108);
    g_wr32(desc + 12, 320);
    g_wr32(desc + 8, 200);
    g_wr32(desc + 84, 16);
    const uint32_t count = 0xc848e0;
    g_wr32(count, 0);
    // The table is the count word and thirty records of 16 bytes, so the next word is at 0xc848e0
    // + 4 + 480 = 0xc84ac4. A thirty-first record would overwrite the marker put there.
    const uint32_t after = count + 4 + 16 * 30;
    g_wr32(after, 0x5a5a5a5a);
    // The answer 1 keeps DirectDraw enumerating even when the table is full; the five modes past
    // the thirtieth are dropped without an error.
    for (int i = 0; i < 35; i++)
        EXPECT_EQ(call(0x4b592c, {desc, count}), 1u) << "the enumeration goes on";
    EXPECT_EQ(g_rd32(count), 30u);
    EXPECT_EQ(g_rd32(after), 0x5a5a5a5au) << "the driver's capabilities after the table";
    // Other depths and wider modes are not listed.
    g_wr32(count, 0);
    g_wr32(desc + 84, 32);
    call(0x4b592c, {desc, count});
    // The depth goes back to 16 before the width is raised, so the second refusal can only be due
    // to the width of 800.
    g_wr32(desc + 84, 16);
    g_wr32(desc + 12, 800);
    call(0x4b592c, {desc, count});
    EXPECT_EQ(g_rd32(count), 0u);
}

// The descriptions the surfaces are asked for with: dwSize, flags, height,
// width, back buffers and caps, for the window's pair, the flip chain's
// fall-backs and the Direct3D road.
TEST_F(Display, EachSurfaceIsAskedForWithItsDescription)
{
    kit::call_log log;
    std::vector<std::string> asked;
    // refused counts down how many requests are still to fail. Accepted ones receive successive
    // numbers, so the surfaces stay distinct.
    uint32_t refused = 0, next_surface = 0x7100;
    log.stand_in_over(0xc0001018, "CreateSurface");
    log.stand_in_over(0xc0002030, "GetAttachedSurface");
    log.stand_in_over(0xc0002038, "GetCaps");
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "CreateSurface") {
            const uint32_t d = w[1];
            // The description is noted during the call, before the answer, because the caller can
            // change the same record for its next attempt.
            asked.push_back(kit::call_line("desc", {g_rd32(d), g_rd32(d + 4), g_rd32(d + 8), g_rd32(d + 12),
                                                    g_rd32(d + 20), g_rd32(d + 104)}));
            if (refused) {
                refused--;
                return 0x88760233;
            }
            g_wr32(w[2], next_surface++);
        }
        if (name == "GetAttachedSurface")
            g_wr32(w[2], 0x7200);
        if (name == "GetCaps")
            g_wr32(w[1], 0);
        return 0;
    };
    // The object is filled in by hand at offsets 8, 88 and 92, the interface, width and height, so
    // no INIT and no mode are needed before the surfaces are created.
    g_wr32(D + 8, 0x7000);
    g_wr32(D + 88, 320);
    g_wr32(D + 92, 200);
    struct row {
        uint32_t d3d, full_screen, refusals, create;
        std::vector<std::string> descs;
    };
    // Flags 1 mean caps only, 7 adds height and width, and 0x21 is caps with a back buffer count.
    // The chain is tried with two back buffers in video memory (0x4000), then with one, then with
    // one and no demand for video memory. Two refusals therefore lead to the third request. The
    // Direct3D road adds 0x2000 to the caps.
    const row rows[] = {
        {0, 0, 0, 0x4b4b18, {kit::call_line("desc", {108, 1, 0, 0, 0, 0x200}),
                             kit::call_line("desc", {108, 7, 200, 320, 0, 0x800})}},
        {1, 0, 0, 0x4b4b18, {kit::call_line("desc", {108, 1, 0, 0, 0, 0x2200}),
                             kit::call_line("desc", {108, 7, 200, 320, 0, 0x2800})}},
        {0, 1, 2, 0x4b48f4, {kit::call_line("desc", {108, 0x21, 0, 0, 2, 0x4218}),
                             kit::call_line("desc", {108, 0x21, 0, 0, 1, 0x4218}),
                             kit::call_line("desc", {108, 0x21, 0, 0, 1, 0x218})}},
        {1, 1, 0, 0x4b48f4, {kit::call_line("desc", {108, 0x21, 0, 0, 2, 0x6218})}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.descs[0]);
        asked.clear();
        refused = r.refusals;
        g_wr32(D3D_FLAG, r.d3d);
        g_wr32(D + 112, r.full_screen);
        EXPECT_EQ(call(r.create, {D}), 0u);
        EXPECT_EQ(asked, r.descs);
        // The chain ends in mode 4, PRESENT_FLIP. The window rows have full_screen 0, which is
        // also the value of PRESENT_WINDOW.
        EXPECT_EQ(g_rd8(D + 116), r.create == 0x4b48f4 ? 4u : r.full_screen);
    }
}

TEST_F(Display, TheWindowMovesToItsRectangleGrownForItsFrame)
{
    kit::call_log log;
    for (const char* name : {"GetWindowLongA", "GetMenu", "AdjustWindowRect", "MoveWindow"})
        log.stand_in_over(rt_import_slot(name), name);
    uint32_t menu = 0;
    std::vector<std::string> adjusted;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "GetWindowLongA")
            return 0xcf0000;
        if (name == "GetMenu")
            return menu;
        if (name == "AdjustWindowRect") {
            const uint32_t r = w[0];
            // The rectangle is noted before it is grown, so the log shows what the game passed in:
            // edges 100, 50, 420, 250, with the size already added to the origin.
            adjusted.push_back(
                kit::call_line("rect", {g_rd32(r), g_rd32(r + 4), g_rd32(r + 8), g_rd32(r + 12), w[1], w[2]}));
            // A frame of 4 pixels and a 23 pixel title turn the edges into 96, 27, 424, 254.
            // MoveWindow takes a size, so it must get 424 - 96 = 328 and 254 - 27 = 227.
            g_wr32(r, g_rd32(r) - 4);
            g_wr32(r + 4, g_rd32(r + 4) - 23);
            g_wr32(r + 8, g_rd32(r + 8) + 4);
            g_wr32(r + 12, g_rd32(r + 12) + 4);
        }
        return 0;
    };
    g_wr32(D + 84, 0x9100);
    g_wr32(D + 112, 0);
    call(0x4b5a94, {D, 100, 50, 320, 200});
    // With a menu the last argument of AdjustWindowRect has to become 1; the handle itself is not
    // passed on.
    menu = 0x9200;
    call(0x4b5a94, {D, 100, 50, 320, 200});
    EXPECT_EQ(adjusted, (std::vector<std::string>{kit::call_line("rect", {100, 50, 420, 250, 0xcf0000, 0}),
                                                  kit::call_line("rect", {100, 50, 420, 250, 0xcf0000, 1})}));
    // The index 0xfffffff0 is -16, which asks Windows for the window's style. The answer must
    // reach AdjustWindowRect unchanged.
    EXPECT_EQ(log.starting("GetWindowLongA"),
              std::vector<std::string>(2, kit::call_line("GetWindowLongA", {0x9100, 0xfffffff0})));
    // Full screen: the mode's rectangle at the corner, as it is.
    g_wr32(D + 112, 1);
    call(0x4b5a94, {D, 100, 50, 640, 480});
    // Still two entries: full screen skips the adjustment, since a frame would push the picture
    // out of place.
    EXPECT_EQ(adjusted.size(), 2u);
    EXPECT_EQ(log.starting("MoveWindow"),
              (std::vector<std::string>{kit::call_line("MoveWindow", {0x9100, 96, 27, 328, 227, 1}),
                                        kit::call_line("MoveWindow", {0x9100, 96, 27, 328, 227, 1}),
                                        kit::call_line("MoveWindow", {0x9100, 0, 0, 640, 480, 1})}));
}

TEST_F(Display, TheClientAreaStartsAtItsOriginWithTheWindowsClientSize)
{
    kit::call_log log;
    log.stand_in_over(rt_import_slot("GetClientRect"), "GetClientRect");
    log.answer = [](const std::string&, const std::vector<uint32_t>& w) -> uint32_t {
        const uint32_t edges[4] = {0, 0, 320, 200};
        for (uint32_t i = 0; i < 4; i++)
            g_wr32(w[1] + 4 * i, edges[i]);
        return 1;
    };
    g_wr32(D + 84, 0x9100);
    g_wr32(D + 112, 0);
    EXPECT_EQ(call(CLIENT_ORIGIN, {D, 100, 50}), 0u);
    // The client size of 320 x 200 is moved to the origin (100, 50), which gives the right edge
    // 420 and the bottom edge 250.
    const uint32_t windowed[4] = {100, 50, 420, 250};
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(g_rd32(D + 120 + 4 * i), windowed[i]) << i;
    // Full screen leaves the rectangle.
    g_wr32(D + 112, 1);
    EXPECT_EQ(call(CLIENT_ORIGIN, {D, 7, 8}), 0u);
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(g_rd32(D + 120 + 4 * i), windowed[i]) << i;
    // Only the windowed call asked for the window's client size; the full-screen one returned
    // without a query.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(Display, TheClipperComesOffThePrimaryOnlyWhenItAnswersForIt)
{
    kit::call_log log;
    uint32_t get_clipper = 0;
    log.stand_in_over(0xc000203c, "GetClipper");
    log.stand_in_over(0xc0002070, "SetClipper");
    log.stand_in_over(0xc0007008, "ReleaseClipper");
    log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "GetClipper" ? get_clipper : name == "SetClipper" ? 0x55u : 0u;
    };
    struct row {
        uint32_t primary, get_clipper, result;
        std::vector<std::string> set;
    };
    // With a clipper on the primary it is detached, and the answer of SetClipper (0x55) becomes
    // the result. When GetClipper fails, its error is the result and nothing is detached. Without
    // a primary neither is called and the result is 0. In all three rows the display's own clipper
    // is released and its field cleared.
    for (const row& r : {row{0x7100, 0, 0x55, {kit::call_line("SetClipper", {0x7100, 0})}},
                         row{0x7100, 0x887601ea, 0x887601ea, {}}, row{0, 0, 0, {}}}) {
        SCOPED_TRACE(r.get_clipper);
        log.lines.clear();
        get_clipper = r.get_clipper;
        g_wr32(D + 12, r.primary);
        g_wr32(D + 32, 0x7300);
        EXPECT_EQ(call(0x4b4c34, {D}), r.result);
        EXPECT_EQ(log.starting("GetClipper").size(), r.primary ? 1u : 0u);
        EXPECT_EQ(log.starting("SetClipper"), r.set);
        EXPECT_EQ(log.starting("ReleaseClipper"), std::vector<std::string>{kit::call_line("ReleaseClipper", {0x7300})});
        EXPECT_EQ(g_rd32(D + 32), 0u);
    }
}

TEST_F(Display, TheCursorIsShownOrHiddenOnlyOnAChange)
{
    kit::call_log log;
    log.stand_in_over(rt_import_slot("ShowCursor"), "ShowCursor");
    log.answer = [](const std::string&, const std::vector<uint32_t>&) -> uint32_t { return 7; };
    g_wr32(D + 144, 0);
    // A request that changes nothing answers with the object's own address and makes no call,
    // while a change answers what ShowCursor returned. Windows keeps a count behind ShowCursor, so
    // repeated calls would need as many to undo them.
    EXPECT_EQ(call(0x4b4a54, {D, 0}), D);
    EXPECT_EQ(call(0x4b4a54, {D, 1}), 7u);
    EXPECT_EQ(call(0x4b4a54, {D, 1}), D);
    EXPECT_EQ(g_rd32(D + 144), 1u);
    EXPECT_EQ(call(0x4b4a54, {D, 0}), 7u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("ShowCursor", {1}),
                                                   kit::call_line("ShowCursor", {0})}));
}

// The display's calls answered by the test: DirectDraw refusing a cooperative
// level or a device by its identifier, the registry asking for Direct3D on
// the device "dev".
struct DisplayCalls : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    uint32_t refusal = 0, id_refusal = 0, caps = 0, caps2 = 0;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program(pf_test::platform_image()));
        // The address given here shows up again in the device case, where the identifier is passed
        // at 0x3800010, 16 bytes above it.
        cb = log.callbacks(0x3800000);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "c0001050")
                return refusal;
            if (name == "DirectDrawCreate") {
                // Only a creation that names a device can be refused; a null identifier, the
                // default device, is accepted.
                if (w[0] != 0 && id_refusal)
                    return id_refusal;
                g_wr32(w[1], 0x4100);
            }
            if (name == "c000a000")
                g_wr32(w[2], 0x4000);
            if (name == "c000102c") {
                // The first word of both records must hold their size before the call, so a caller
                // that forgets to fill it in gets an error instead of caps.
                if (g_rd32(w[1]) != 364 || g_rd32(w[2]) != 364)
                    return 0x80070057; // records of another size are refused
                g_wr32(w[1] + 4, caps);
                g_wr32(w[1] + 8, caps2);
            }
            if (name == "4ac5e4")
                g_write(w[2], "dev", 4);
            if (name == "4ac5bc")
                g_wr32(w[2], 1);
            return 0;
        };
    }
};

TEST_F(DisplayCalls, TheFourCapabilityFlagsComeFromTheirBitsOfTheDriverCaps)
{
    // Four rows set a single bit each, the fifth sets all bits but those four, and the last sets
    // everything. Together they show that a flag follows its own bit alone and is stored as 1, not
    // as the masked bit.
    const struct {
        uint32_t caps, caps2;
        uint32_t flags[4];
    } rows[] = {
        {0x00000001, 0, {1, 0, 0, 0}},          {0x08000000, 0, {0, 1, 0, 0}},
        {0x00000200, 0, {0, 0, 1, 0}},          {0, 0x00000002, {0, 0, 0, 1}},
        {0xf7fffdfe, 0xfffffffd, {0, 0, 0, 0}}, {0xffffffff, 0xffffffff, {1, 1, 1, 1}},
    };
    display_object(D).ddraw2() = 0x4000;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.caps << " " << r.caps2);
        caps = r.caps;
        caps2 = r.caps2;
        // The flags are filled with 0xaa first, so one that is not written cannot pass for a 0.
        g_fill(0xc84d9c, 0xaa, 16);
        log.lines.clear();
        EXPECT_EQ(read_ddraw_caps(&cb, D, 0xc848e0), 0u);
        // The driver's record starts where the mode table ends. 364 bytes on, at 0xc84c30, is the
        // second record, and another 364 bytes on, at 0xc84d9c, are the four flags.
        EXPECT_EQ(log.lines, std::vector<std::string>{"c000102c(4000,c84ac4,c84c30)"});
        for (uint32_t i = 0; i < 4; i++)
            EXPECT_EQ(g_rd32(0xc84d9c + 4 * i), r.flags[i]) << i;
    }
}

TEST_F(DisplayCalls, ADeviceRefusedByItsIdentifierFallsBackToTheDefaultOnce)
{
    for (uint32_t id_refused : {0u, 0x88760078u}) {
        SCOPED_TRACE(id_refused);
        // Clearing the interface makes the second round a first set-up again, since INIT with the
        // request changes nothing on a display that is already set up.
        display_object(D).ddraw2() = 0;
        id_refusal = id_refused;
        log.lines.clear();
        EXPECT_EQ(ddraw_init(&cb, D, 1), 0u);
        std::vector<uint32_t> ids;
        for (const std::string& l : log.starting("DirectDrawCreate("))
            ids.push_back(kit::call_words(l)[0]);
        // An accepted identifier means one creation. A refused one is followed by a single attempt
        // with 0, and no message box appears in either case.
        EXPECT_EQ(ids, id_refused ? (std::vector<uint32_t>{0x3800010, 0}) : std::vector<uint32_t>{0x3800010});
        EXPECT_EQ(display_object(D).ddraw2(), 0x4000u);
        EXPECT_TRUE(log.starting("4bc660(").empty());
    }
}

TEST_F(DisplayCalls, ARefusedCooperativeLevelShowsBox14AndQuits)
{
    // The box gets the number 14 (0xe) and the low 16 bits of the error, 0x245 from 0x88760245.
    // The error 0x8876023b is passed over on the way into full screen but reported in a window.
    const struct {
        bool full_screen;
        uint32_t refusal;
        const char* box;
    } rows[] = {{false, 0x88760245, "4bc660(e,245,0)"},
                {true, 0x88760245, "4bc660(e,245,0)"},
                {false, 0x8876023b, "4bc660(e,23b,0)"},
                {true, 0x8876023b, nullptr}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.full_screen << " " << std::hex << r.refusal);
        display_object(D).ddraw2() = 0x4000;
        display_object(D).window() = 0x30020;
        display_object(D).full_screen() = 0;
        // The cached level is cleared so that each row begins from the same state and its request
        // can be seen in the log.
        g_wr32(PF_COOP_CACHE, 0);
        refusal = r.refusal;
        log.lines.clear();
        if (r.full_screen)
            enter_fullscreen(&cb, D);
        else
            EXPECT_EQ(set_display_mode(&cb, D, 640, 480, 16, 0), 0u);
        // The last word is the cooperative level: 8 is the normal one, and 0x13 combines full
        // screen, exclusive and allow reboot.
        EXPECT_EQ(log.starting("c0001050("), std::vector<std::string>{r.full_screen ? "c0001050(4000,30020,13)"
                                                                                    : "c0001050(4000,30020,8)"});
        EXPECT_EQ(log.starting("4bc660("), r.box ? std::vector<std::string>{r.box} : std::vector<std::string>{});
        // The quit routine 4a8f24 returns here, because the log answers it with 0. The code after
        // it must therefore still hold back from setting the mode, which the next check proves.
        EXPECT_EQ(log.starting("4a8f24(").size(), r.box ? 1u : 0u);
        EXPECT_EQ(log.starting("c0001054(").size(), r.box ? 0u : 1u) << "the mode is set only after the level";
    }
}

} // namespace
} // namespace display_test
