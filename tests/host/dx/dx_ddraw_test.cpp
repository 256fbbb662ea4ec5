/*
 * Drives the host's DirectDraw objects the way a guest program does: a call names an object, a
 * method offset and 32-bit argument words, and the outcome is read back from guest memory or from
 * the host's own surface records. The Ddraw fixture adds interface queries and mode listing to the
 * shared Dx one, and two derived fixtures set environment variables before running the same
 * set-up. The tests cover constants and layouts, object lifetimes, display modes, locking, flip
 * chains, colour keys, clippers and vertical blank waits, and compare one flipped frame pixel by
 * pixel.
 */
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_records.h"

#include "kit/dx.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dx_ddraw_test {
namespace {

using namespace dxkit;

constexpr uint32_t MODE_CALLBACK = 0x410000;

// The DirectDraw results, caps and description flags, and the surface
// description's layout, pinned whole.
TEST(DdrawNumbers, ResultsCapsFlagsAndDescriptionWhole)
{
    // A description placed at address 0, so that address() of a field is the field's offset in the
    // structure.
    const DDSURFACEDESC DDSD(0);
    const std::pair<uint32_t, uint32_t> words[] = {
        {DDERR_ALREADYINITIALIZED, 0x88760005}, {DDERR_PRIMARYSURFACEALREADYEXISTS, 0x887600c8},
        {DDERR_NOCLIPPERATTACHED, 0x887600cd}, {DDERR_NOCOLORKEY, 0x887600d7}, {DDERR_NOPALETTEATTACHED, 0x887600e1},
        {DDERR_NOTFOUND, 0x887600ff}, {DDERR_UNSUPPORTEDMODE, 0x88760244}, {DDSCAPS_BACKBUFFER, 4},
        {DDSCAPS_FLIP, 0x10}, {DDSCAPS_FRONTBUFFER, 0x20}, {DDSCAPS_OFFSCREENPLAIN, 0x40},
        {DDSCAPS_PRIMARYSURFACE, 0x200}, {DDSCAPS_SYSTEMMEMORY, 0x800}, {DDSCAPS_TEXTURE, 0x1000},
        {DDSCAPS_VIDEOMEMORY, 0x4000}, {DDSCAPS_VISIBLE, 0x8000}, {DDSURFACEDESC::size, 108},
        {DDSD.dwSize().address(), 0}, {DDSD.dwFlags().address(), 4}, {DDSD.dwHeight().address(), 8},
        {DDSD.dwWidth().address(), 12}, {DDSD.lPitch().address(), 16}, {DDSD.dwBackBufferCount().address(), 20},
        {DDSD.dwRefreshRate().address(), 24}, {DDSD.lpSurface().address(), 36},
        {DDSD.ddpfPixelFormat().address(), 72}, {DDSD.ddsCaps().address(), 104}, {DDPIXELFORMAT::size, 32},
        {DDSD.ddpfPixelFormat().dwRGBBitCount().address(), 84}, {DDSD.ddpfPixelFormat().masks()[0].address(), 88},
        {DDBLTFX::size, 100}, {DDBLTFX(0).dwFillColor().address(), 80}, {DDCAPS::size, 364},
        {DDCAPS(0).dwCaps2().address(), 8}, {DDSD_CAPS, 1}, {DDSD_HEIGHT, 2},
        {DDSD_WIDTH, 4}, {DDSD_BACKBUFFERCOUNT, 0x20}, {DDSD_PIXELFORMAT, 0x1000},
    };
    // The row index is printed on failure because two bare numbers would not tell which entry of
    // the table differs.
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}
// What record_mode returns to the enumerator: 1 asks for the next mode, 0 stops the listing. SetUp
// puts it back to 1 so that a test that stops early does not affect the next one.
int callback_answer = 1;

// The game's mode callback: appends {width, height, bits, refresh} after a
// count word at the context.
uint64_t record_mode(const uint32_t* w, int n)
{
    uint32_t desc = rt_arg(w, n, 0), context = rt_arg(w, n, 1);
    uint32_t count = g_rd32(context);
    // Entries are 16 bytes each after the 4-byte count, so with two modes already recorded the
    // third goes to context + 36. The count word has to start at zero, since nothing here sets it
    // first.
    uint32_t entry = context + 4 + 16 * count;
    g_wr32(entry, DDSURFACEDESC(desc).dwWidth());
    g_wr32(entry + 4, DDSURFACEDESC(desc).dwHeight());
    g_wr32(entry + 8, DDSURFACEDESC(desc).ddpfPixelFormat().dwRGBBitCount());
    g_wr32(entry + 12, DDSURFACEDESC(desc).dwRefreshRate());
    g_wr32(context, count + 1);
    return uint64_t(callback_answer);
}

// A 16-bit pixel that depends on both coordinates, so shifted, swapped or repeated rows and
// columns show up as mismatches: (1,0) gives 37, (0,1) gives 2053 and (1,1) gives 2081.
uint16_t pattern(int x, int y)
{
    return uint16_t((x * 37) ^ (y * 2053) ^ (x * y));
}

struct Ddraw : Dx {
    void SetUp() override
    {
        callback_answer = 1;
        Dx::SetUp();
    }
    // Builds an interface identifier in guest memory whose last twelve bytes are the same filler
    // for every interface. Queries that expect an object therefore rely on the host choosing by
    // the first word.
    uint32_t iid(uint32_t data1) { return words({data1, 0x11d0abcd, 0, 0}); }
    // Returns the object word written by QueryInterface and passes the call's result through the
    // pointer, so a refused query can be checked for both its error and its zeroed output.
    uint32_t qi(uint32_t obj, uint32_t data1, uint32_t* result)
    {
        uint32_t out = alloc(4);
        *result = call(obj, QI, {iid(data1), out});
        return g_rd32(out);
    }
    // Runs EnumDisplayModes with record_mode as the callback and returns the sizes in the order
    // offered. A want of 0 means no filter; otherwise it is the guest address of a description to
    // match.
    std::vector<std::pair<uint32_t, uint32_t>> modes(uint32_t obj, uint32_t want)
    {
        // A test may list modes more than once, so the callback is bound only on the first call.
        if (!rt_is_bound(MODE_CALLBACK))
            rt_bind(MODE_CALLBACK, record_mode, "test mode callback");
        // Room for the count and 32 entries, where the tests expect at most 8. record_mode does
        // not check this limit, so a longer mode list needs a larger block.
        uint32_t context = alloc(4 + 16 * 32);
        EXPECT_EQ(call(obj, DD_ENUM_MODES, {0, want, context, MODE_CALLBACK}), DX_OK);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (uint32_t i = 0; i < g_rd32(context); i++) {
            uint32_t e = context + 4 + 16 * i;
            // Depth and refresh rate are the same for every mode, so they are checked here and
            // callers compare sizes alone.
            EXPECT_EQ(g_rd32(e + 8), 16u);
            EXPECT_EQ(g_rd32(e + 12), 60u);
            got.emplace_back(g_rd32(e), g_rd32(e + 4));
        }
        return got;
    }
};

// Asks for a screenshot of the first presented frame. The variables are set before the base SetUp
// so that they are already in place for anything it reads.
struct DdrawShot : Ddraw {
    std::string shot;
    void SetUp() override
    {
        shot = env.root.file("shot.bmp");
        env.set("KX5_SCALE", "1");
        env.set("KX5_SHOT", shot.c_str());
        env.set("KX5_SHOT_FRAME", "1");
        Ddraw::SetUp();
    }
};

TEST_F(DdrawShot, GameImportToFlippedScreenshot)
{
    uint32_t r = 0;
    // This first word belongs to IDirectDraw2. The answer must be a new object, and its first word
    // must point at the host's method table for that interface.
    uint32_t dd2 = qi(dd, 0xB3A6F3E0, &r);
    ASSERT_EQ(r, DX_OK);
    EXPECT_NE(dd2, dd);
    EXPECT_EQ(g_rd32(dd2), I_DD2.table);

    // The capture spans two refused queries, IDirect3D2 and IDirect3D, and expects a single line:
    // the missing Direct3D is reported once, not per query.
    testing::internal::CaptureStderr();
    EXPECT_EQ(qi(dd2, 0x6AAE1EC1, &r), 0u); // IDirect3D2
    EXPECT_EQ(r, DX_E_NOINTERFACE);
    EXPECT_EQ(qi(dd, 0x3BBA0080, &r), 0u); // IDirect3D
    EXPECT_EQ(r, DX_E_NOINTERFACE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: no Direct3D: the game uses its software renderer\n");

    std::vector<std::pair<uint32_t, uint32_t>> all = {{320, 200}, {320, 240}, {400, 300}, {512, 384},
                                                      {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
    EXPECT_EQ(modes(dd2, 0), all);
    EXPECT_EQ(call(dd2, DD_SET_COOP, {0x30010, 0x8}), DX_OK);
    EXPECT_EQ(call(dd2, DD_SET_MODE, {640, 480, 16, 0, 0}), DX_OK);
    uint32_t mode = alloc(DDSURFACEDESC::size);
    EXPECT_EQ(call(dd2, DD_GET_DISPLAY_MODE, {mode}), DX_OK);
    EXPECT_EQ(DDSURFACEDESC(mode).dwWidth(), 640u);
    EXPECT_EQ(DDSURFACEDESC(mode).dwHeight(), 480u);

    uint32_t front = primary(1, &r);
    ASSERT_EQ(r, DX_OK);
    uint32_t desc = alloc(DDSURFACEDESC::size);
    EXPECT_EQ(call(front, S_GET_DESC, {desc}), DX_OK);
    // 0x20 is DDSD_BACKBUFFERCOUNT, expected because this primary was made with one back buffer.
    // An off-screen surface's description, checked in the lock test, does not carry it.
    EXPECT_EQ(DDSURFACEDESC(desc).dwFlags(), 0x100Fu | 0x20 | 0x40000);
    EXPECT_EQ(DDSURFACEDESC(desc).dwBackBufferCount(), 1u);
    // 0x218 includes DDSCAPS_PRIMARYSURFACE and DDSCAPS_FLIP. DDSCAPS_FRONTBUFFER comes with
    // having a back buffer: the windowed test makes a primary without one and expects the flag to
    // be absent.
    EXPECT_EQ(DDSURFACEDESC(desc).ddsCaps(), 0x218u | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VISIBLE | DDSCAPS_FRONTBUFFER);
    EXPECT_EQ(DDSURFACEDESC(desc).ddpfPixelFormat().dwRBitMask(), 0xF800u);
    uint32_t back = back_of(front);

    uint32_t lock = alloc(DDSURFACEDESC::size);
    ASSERT_EQ(call(back, S_LOCK, {0, lock, 1, 0}), DX_OK);
    uint32_t bits = DDSURFACEDESC(lock).lpSurface(), pitch = DDSURFACEDESC(lock).lPitch();
    // 640 pixels of 2 bytes with no padding. It is asserted because the loop below writes the
    // whole frame through this pitch.
    ASSERT_EQ(pitch, 1280u);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            g_wr16(bits + uint32_t(y) * pitch + uint32_t(x) * 2, pattern(x, y));
    EXPECT_EQ(call(back, S_UNLOCK, {0}), DX_OK);
    // The file must not exist yet, which shows that the flip takes the picture and not the lock or
    // the unlock.
    EXPECT_FALSE(kit::file_exists(shot));
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(front, S_FLIP, {0, 0}), DX_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: frame 1 -> " + shot + "\n");
    EXPECT_EQ(rec(front)->pixels, bits); // the back buffer's block is now in front

    SDL_Surface* bmp = SDL_LoadBMP(shot.c_str());
    ASSERT_NE(bmp, nullptr) << SDL_GetError();
    EXPECT_EQ(bmp->format->BitsPerPixel, 24);
    ASSERT_EQ(bmp->w, 640);
    ASSERT_EQ(bmp->h, 480);
    // Converted to 32-bit words with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
    // the shifts below do not depend on the bitmap's own byte layout.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGB888, 0);
    ASSERT_NE(rgb, nullptr);
    // Every widening of 5 and 6 bits to 8 keeps the top bits, so taking them
    // back gives the game's own pixels.
    int wrong = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // SDL gives the pitch in bytes, hence the division by 4 to index 32-bit pixels.
            uint32_t c = static_cast<const uint32_t*>(rgb->pixels)[y * rgb->pitch / 4 + x];
            // Takes the top 5, 6 and 5 bits of the channels and packs them as 5-6-5. A full red of
            // 0xff0000 gives 0x1f after the shift by 19, and so 0xf800.
            uint16_t got = uint16_t((c >> 19 & 0x1f) << 11 | (c >> 10 & 0x3f) << 5 | (c >> 3 & 0x1f));
            // The counter rises for every mismatch, but only the first five are printed; a wrong
            // frame could otherwise produce 307200 messages.
            if (got != pattern(x, y) && wrong++ < 5)
                ADD_FAILURE() << x << "," << y << std::hex << ": got " << got << " want " << pattern(x, y);
        }
    EXPECT_EQ(wrong, 0);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(bmp);
}

TEST_F(Ddraw, DirectDrawCreateChecksItsOutPointer)
{
    // With all words zero, the second one, the output pointer, is null and the call must be
    // refused.
    const uint32_t none[3] = {0, 0, 0};
    EXPECT_EQ(rt_call(DDRAW_CREATE_SLOT, none, 3), DX_E_INVALIDARG);
    uint32_t out = alloc(4);
    const uint32_t w[3] = {0, out, 0};
    EXPECT_EQ(rt_call(DDRAW_CREATE_SLOT, w, 3), DX_OK);
    EXPECT_NE(g_rd32(out), dd); // every call makes a new object
    EXPECT_STREQ(rt_name(DDRAW_CREATE_SLOT), "DDRAW.dll!DirectDrawCreate");
}

TEST_F(Ddraw, DirectDraw2IsASeparateObject)
{
    uint32_t r = 0;
    uint32_t dd2 = qi(dd, 0xB3A6F3E0, &r);
    // The two interfaces count references separately: dropping the IDirectDraw2 object to zero
    // leaves dd with its single reference, so the AddRef that follows returns 2.
    EXPECT_EQ(call(dd2, RELEASE), 0u);
    EXPECT_EQ(call(dd, ADDREF), 2u);
    // Asking an object for its own interface adds a reference to it, taking dd from 2 to 3, which
    // is why the Release below returns 2.
    uint32_t dd1 = qi(dd, 0x6C14DB80, &r); // its own identifier: the same object
    EXPECT_EQ(dd1, dd);
    EXPECT_EQ(call(dd, RELEASE), 2u);
}

TEST_F(Ddraw, ModeEnumerationFiltersAndStops)
{
    // Only the width is flagged, so the height of 0 in the description is ignored and both
    // 640-wide modes match.
    uint32_t want = surface_desc(DDSD_WIDTH, 0, 640, 0);
    EXPECT_EQ(modes(dd, want), (std::vector<std::pair<uint32_t, uint32_t>>{{640, 400}, {640, 480}}));
    // The callback now answers 0, so the listing must end after the first mode it is given.
    callback_answer = 0;
    EXPECT_EQ(modes(dd, 0).size(), 1u);
    EXPECT_EQ(call(dd, DD_ENUM_MODES, {0, 0, 0}), DX_E_INVALIDARG);
    EXPECT_EQ(call(dd, DD_ENUM_MODES, {0, 0, 0, 0}), DX_E_INVALIDARG);
}

TEST_F(Ddraw, ModesAndSurfacesAreChecked)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(dd, DD_SET_MODE, {640, 480, 8}), DDERR_UNSUPPORTEDMODE);
    // The same refusal a second time must add nothing to the log; the next call, with another
    // depth, gets its own line.
    EXPECT_EQ(call(dd, DD_SET_MODE, {640, 480, 8}), DDERR_UNSUPPORTEDMODE);
    EXPECT_EQ(call(dd, DD_SET_MODE, {640, 480}), DDERR_UNSUPPORTEDMODE);
    EXPECT_EQ(call(dd, DD_SET_MODE, {4097, 480, 16}), DX_E_INVALIDARG);
    EXPECT_EQ(call(dd, DD_SET_MODE, {640, 0, 16}), DX_E_INVALIDARG);
    // Height and depth are both missing here. The answer is the bad-size error with no log line,
    // so the size is checked before the depth.
    EXPECT_EQ(call(dd, DD_SET_MODE, {640}), DX_E_INVALIDARG);

    // Each side may run from 1 to 4096. Negative sizes reach the host as large unsigned words and
    // must be refused too.
    struct {
        int32_t w, h;
        uint32_t result;
    } sizes[] = {{1, 1, DX_OK}, {4096, 1, DX_OK}, {4097, 1, DX_E_INVALIDARG}, {0, 5, DX_E_INVALIDARG},
                 {5, -1, DX_E_INVALIDARG}, {-5, 5, DX_E_INVALIDARG}, {1, 4097, DX_E_INVALIDARG}};
    for (const auto& s : sizes) {
        uint32_t r = 0;
        uint32_t made = create(surface_desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 0, s.w, s.h), &r);
        EXPECT_EQ(r, s.result) << s.w << "x" << s.h;
        EXPECT_EQ(made != 0, s.result == DX_OK);
    }
    uint32_t deep = surface_desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, 0, 8, 8);
    DDSURFACEDESC(deep).ddpfPixelFormat().dwRGBBitCount() = 24;
    uint32_t r = 0;
    EXPECT_EQ(create(deep, &r), 0u);
    EXPECT_EQ(r, DX_E_INVALIDARG);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx5 host: SetDisplayMode 640x480x8 refused (16 bit only)\n"
              "kx5 host: SetDisplayMode 640x480x0 refused (16 bit only)\n"
              "kx5 host: CreateSurface: 24 bit pixel format refused (16 bit only)\n");

    // Three back buffers are refused while two are accepted. The refusal must leave no primary
    // behind, or the next creation would fail with DDERR_PRIMARYSURFACEALREADYEXISTS.
    EXPECT_EQ(primary(3, &r), 0u);
    EXPECT_EQ(r, DX_E_INVALIDARG);
    EXPECT_NE(primary(2, &r), 0u);
    EXPECT_EQ(primary(0, &r), 0u);
    EXPECT_EQ(r, DDERR_PRIMARYSURFACEALREADYEXISTS);
    EXPECT_EQ(call(dd, DD_CREATE_SURFACE, {0, alloc(4)}), DX_E_INVALIDARG);
}

TEST_F(Ddraw, WindowedPrimaryTakesThePresentersSize)
{
    uint32_t front = primary(0);
    EXPECT_EQ(rec(front)->width, 640);
    EXPECT_EQ(rec(front)->height, 480);
    EXPECT_EQ(rec(front)->caps, DDSCAPS_PRIMARYSURFACE | 0x18 | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VISIBLE);
    // The count must reach zero here, because a second primary is refused while the first one
    // lives.
    EXPECT_EQ(call(front, RELEASE), 0u);
    EXPECT_EQ(call(dd, DD_SET_MODE, {320, 200, 16}), DX_OK);
    front = primary(0);
    EXPECT_EQ(rec(front)->width, 320); // a released primary can be made again, at the mode's size
}

TEST_F(Ddraw, LockAddressesARectangleWithoutMovingPixels)
{
    uint32_t s = offscreen(3, 4);
    // Three pixels take 6 bytes and the row is padded to 8.
    EXPECT_EQ(rec(s)->pitch, 8u);
    uint32_t desc = alloc(DDSURFACEDESC::size);
    // Expected offsets are left * 2 + top * 8, so (2,1) gives 12 and the last pixel, (2,3), gives
    // 28. Negative corners clamp to 0, while a left of 3 or a top of 4 already lies outside the
    // 3x4 surface.
    struct {
        int32_t l, t;
        uint32_t result;
        uint32_t offset;
    } cases[] = {{2, 1, DX_OK, 4 + 8}, {-5, -1, DX_OK, 0}, {2, 3, DX_OK, 4 + 24},
                 {3, 0, DDERR_INVALIDRECT, 0}, {0, 4, DDERR_INVALIDRECT, 0}, {0x7fffffff, 0, DDERR_INVALIDRECT, 0}};
    for (const auto& c : cases) {
        // A marker value, so that an address left over from the previous row cannot pass for a
        // fresh answer.
        DDSURFACEDESC(desc).lpSurface() = 0xdead;
        EXPECT_EQ(call(s, S_LOCK, {rect(c.l, c.t, c.l, c.t), desc, 0, 0}), c.result) << c.l << "," << c.t;
        if (c.result == DX_OK) {
            EXPECT_EQ(DDSURFACEDESC(desc).lpSurface(), rec(s)->pixels + c.offset);
        }
    }
    EXPECT_EQ(call(s, S_LOCK, {0, desc, 0, 0}), DX_OK);
    EXPECT_EQ(DDSURFACEDESC(desc).dwFlags(), 0x100Fu | 0x800);
    EXPECT_EQ(DDSURFACEDESC(desc).ddsCaps(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(call(s, S_LOCK, {0, desc, 0, 0}), DX_OK); // locking twice is fine
    EXPECT_EQ(call(s, S_LOCK, {0, 0, 0, 0}), DX_E_INVALIDARG);
}

TEST_F(Ddraw, FlipChainIsWalkedByGetAttachedSurface)
{
    uint32_t caps_back = words({DDSCAPS_BACKBUFFER}), caps_none = words({0}), out = alloc(4);
    uint32_t front = primary(2);
    uint32_t b1 = back_of(front);
    ASSERT_NE(b1, 0u);
    // The chain is a ring, from front to b1 to b2 and back to front. The step out of a back buffer
    // succeeds even with no caps asked for, unlike the one from the front buffer further down.
    EXPECT_EQ(call(b1, S_GET_ATTACHED, {caps_none, out}), DX_OK);
    uint32_t b2 = g_rd32(out);
    EXPECT_NE(b2, front);
    EXPECT_EQ(rec(b2)->caps & DDSCAPS_BACKBUFFER, 0u); // only the first back buffer says so
    EXPECT_EQ(call(b2, S_GET_ATTACHED, {caps_back, out}), DX_OK);
    EXPECT_EQ(g_rd32(out), front);
    // GetAttachedSurface added a reference to the front buffer when the walk came back to it, so
    // this Release returns 1 and the surface stays alive.
    EXPECT_EQ(call(front, RELEASE), 1u);
    EXPECT_EQ(call(front, S_GET_ATTACHED, {caps_none, out}), DDERR_NOTFOUND);
    EXPECT_EQ(g_rd32(out), 0u);
    EXPECT_EQ(call(offscreen(4, 4), S_GET_ATTACHED, {caps_back, out}), DDERR_NOTFOUND);

    // Back buffers die with their front buffer whatever the game still holds.
    call(b2, ADDREF);
    EXPECT_EQ(call(front, RELEASE), 0u);
    EXPECT_EQ(dd_surface_at(b1), nullptr);
    EXPECT_EQ(dd_surface_at(b2), nullptr);
    // A call on a surface that died with its chain must come back with an error, even though the
    // extra reference taken above was never released.
    EXPECT_EQ(call(b2, S_LOCK, {0, alloc(DDSURFACEDESC::size), 0, 0}), DX_E_INVALIDARG);
    EXPECT_EQ(dd_state.nsurfaces, 1); // the off-screen surface
    EXPECT_EQ(dd_state.primary, nullptr);
}

TEST_F(Ddraw, ABackBufferReleasedToTheEndLeavesItsChain)
{
    uint32_t front = primary(1);
    uint32_t b1 = back_of(front);
    EXPECT_EQ(call(b1, RELEASE), 0u);
    // The front buffer must forget the released surface. With nothing left to exchange, the flip
    // is refused, and the front buffer can still be released normally.
    EXPECT_EQ(rec(front)->nattached, 0);
    EXPECT_EQ(call(front, S_FLIP, {0, 0}), DX_E_INVALIDARG);
    EXPECT_EQ(call(front, RELEASE), 0u);
}

TEST_F(Ddraw, ColourKeyAndClipper)
{
    uint32_t s = offscreen(4, 4), out = alloc(8);
    EXPECT_EQ(call(s, S_GET_COLOR_KEY, {8, out}), DDERR_NOCOLORKEY);
    // Keys are cut to the 16 bits of a pixel, so 0x12345 becomes 0x2345. The high end of 0x10 lies
    // below that and is raised to match.
    EXPECT_EQ(call(s, S_SET_COLOR_KEY, {8, words({0x12345, 0x10})}), DX_OK);
    EXPECT_EQ(call(s, S_GET_COLOR_KEY, {8, out}), DX_OK);
    EXPECT_EQ(g_rd32(out), 0x2345u);
    EXPECT_EQ(g_rd32(out + 4), 0x2345u); // high never below low
    EXPECT_EQ(call(s, S_SET_COLOR_KEY, {4, words({1, 2})}), DX_OK); // not a source key: no change
    EXPECT_EQ(rec(s)->key_low, 0x2345u);
    // Leaving out the key pointer switches the key off.
    EXPECT_EQ(call(s, S_SET_COLOR_KEY, {8}), DX_OK);
    EXPECT_EQ(rec(s)->key_on, 0u);

    uint32_t clip_out = alloc(4);
    ASSERT_EQ(call(dd, DD_CREATE_CLIPPER, {0, clip_out, 0}), DX_OK);
    uint32_t clip = g_rd32(clip_out);
    EXPECT_EQ(call(s, S_SET_CLIPPER, {s}), DX_E_INVALIDARG); // a surface is not a clipper
    EXPECT_EQ(call(s, S_SET_CLIPPER, {clip}), DX_OK);
    EXPECT_EQ(call(clip, RELEASE), 1u); // the surface holds the other reference
    EXPECT_EQ(call(s, RELEASE), 0u);
    EXPECT_EQ(dx_obj_get(clip, nullptr), nullptr);
}

TEST_F(Ddraw, WaitForVerticalBlankWaitsAtMostAFrame)
{
    // Each wait ends at the next 60 Hz boundary, at most 17 ms away; the
    // bound leaves room for a loaded machine's late wake-ups.
    uint32_t t = SDL_GetTicks();
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(call(dd, DD_WAIT_VBLANK, {1, 0}), DX_OK);
    uint32_t spent = SDL_GetTicks() - t;
    EXPECT_LE(spent, 6 * 17u + 100);
}

TEST_F(Ddraw, WaitForVerticalBlankCanBeSwitchedOff)
{
    // Set after the fixture has started, so the switch must still take effect at the time of the
    // wait. Twenty waits at 60 Hz would take about 330 ms, well over the 40 ms allowed.
    env.set("KX5_VBLANK", "0");
    uint32_t t = SDL_GetTicks();
    for (int i = 0; i < 20; i++)
        call(dd, DD_WAIT_VBLANK, {1, 0});
    EXPECT_LE(SDL_GetTicks() - t, 40u);
}

} // namespace

namespace {

// Sets widescreen before the base SetUp, so that it is in place for anything read there.
struct DdrawWide : Ddraw {
    void SetUp() override
    {
        env.set("KX5_WIDESCREEN", "1"); // 16:9
        Ddraw::SetUp();
    }
};

TEST_F(DdrawWide, FourByThreeModesAreStoredWithTheirWideWidth)
{
    // Each 4:3 width becomes height * 16 / 9, taken to the nearest even number: 480 gives 853.3
    // and so 854, 240 gives 426.7 and so 426. The 320x200 and 640x400 modes are not 4:3 and keep
    // their widths.
    std::vector<std::pair<uint32_t, uint32_t>> want = {{320, 200}, {426, 240}, {534, 300}, {682, 384},
                                                       {640, 400}, {854, 480}, {1066, 600}, {1366, 768}};
    EXPECT_EQ(modes(dd, 0), want);
    uint32_t front = primary(0);
    EXPECT_EQ(rec(front)->width, 854);
    EXPECT_EQ(rec(front)->height, 480);
}

} // namespace
} // namespace dx_ddraw_test
