/*
 * Checks how texture pages are freed, how a texture format and size are chosen for the device, and
 * how a page becomes a Direct3D texture. The freeing tests record the addresses passed to the
 * game's free routine. The upload tests run against scripted DirectDraw and Direct3D methods that
 * hand out a different pointer for each object, so the logged calls show which surface was loaded,
 * kept or released. A format has to be chosen before a texture is created, since the creation
 * works from the stored choice.
 */
#include "game/platform/d3d_texture_pages.h"

#include "host/gamelib/watcom_crt.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace d3d_texture_pages_test {
namespace {

// Filled by record, which is a plain function pointer and cannot reach the fixture.
std::vector<uint32_t> freed;

// Receives the calls made through the callbacks; the code under test may call nothing but free,
// with one argument.
uint64_t record(void*, uint32_t address, const uint32_t* words, int count)
{
    EXPECT_EQ(address, gf::free);
    EXPECT_EQ(count, 1);
    freed.push_back(words[0]);
    return 0;
}

// Gives each test newly reserved guest memory with direct access to it, and sends calls to record.
struct PfTexture : testing::Test {
    const rt_callbacks cb{rt_mem_cb, record, nullptr, 0};
    void SetUp() override
    {
        ASSERT_EQ(rt_mem_reserve(), 0);
        freed.clear();
    }
    void TearDown() override { rt_mem_release(); }
};

TEST_F(PfTexture, WithoutDirect3DPagesNothingIsFreed)
{
    EXPECT_EQ(tex_pages_free(&cb), 0u);
    EXPECT_TRUE(freed.empty());
    // The word at 0x4e85d8 is the number of pages, and 0 leaves the list unread.
    EXPECT_EQ(g_rd32(0x4e85d8), 0u);
}

TEST_F(PfTexture, EachBufferIsFreedFromTheStartOfItsBlock)
{
    g_wr32(0x4e85d8, 2);
    g_wr32(0xbe0350, 0x1102000);
    g_wr32(0xbe0350 + 4, 0x1204000);
    EXPECT_EQ(tex_pages_free(&cb), 0u);
    // Each block starts 0x2000 bytes below the buffer listed, so 0x1102000 is freed as 0x1100000.
    // Passing the listed address would hand free a pointer into the middle of a block.
    EXPECT_EQ(freed, (std::vector<uint32_t>{0x1100000, 0x1202000}));
    EXPECT_EQ(g_rd32(0x4e85d8), 0u);

    // A count that no list of 512 pages can have frees one buffer per page.
    freed.clear();
    g_wr32(0x4e85d8, 100000);
    tex_pages_free(&cb);
    EXPECT_EQ(freed.size(), 512u);
    EXPECT_EQ(g_rd32(0x4e85d8), 0u);
}

TEST(PfTextureBinding, TheGameReachesTheReleaseAndTheRegistrationByAddress)
{
    // This test has no fixture, so it reserves the memory and clears the bindings itself, and
    // undoes both at the end.
    ASSERT_EQ(rt_mem_reserve(), 0);
    rt_binds_clear();
    rt_bind_all();
    EXPECT_STREQ(rt_name(0x4b270c), "pf4_tex_pages_free");
    EXPECT_STREQ(rt_name(0x496fd8), "tpc_register");
    EXPECT_EQ(rt_call(0x4b270c, nullptr, 0), 0u); // no pages: safe without Direct3D
    rt_binds_clear();
    rt_mem_release();
}

// DESCS is where the format descriptions are written, 0x100 bytes apart; PAGE selects both the
// page record and the texture record used below.
constexpr uint32_t FRAME = 0x3800000, DESCS = 0x2000000, DEVICE = 0x5000, PAGE = 7;
constexpr uint32_t HALF = 0x3f000000, TWO = 0x40000000, ONE = 0x3f800000; // 0.5, 2.0, 1.0

// A DDSURFACEDESC offering one pixel format.
struct format {
    // The order matters: the enumeration below copies these six words by index.
    uint32_t flags, bits, red, green, blue, alpha;
};
// In these formats flag 0x1 goes with an alpha mask and 0x20 with the 8-bit palette.
constexpr format RGB565 = {0x40, 16, 0xf800, 0x7e0, 0x1f, 0};
constexpr format ARGB1555 = {0x41, 16, 0x7c00, 0x3e0, 0x1f, 0x8000};
constexpr format RGB555 = {0x40, 16, 0x7c00, 0x3e0, 0x1f, 0};
constexpr format BGR555 = {0x40, 16, 0x1f, 0x3e0, 0x7c00, 0};
constexpr format ARGB8888 = {0x41, 32, 0xff0000, 0xff00, 0xff, 0xff000000};
constexpr format PAL8 = {0x60, 8, 0, 0, 0, 0};

float as_float(uint32_t w)
{
    float f;
    memcpy(&f, &w, 4);
    return f;
}

// Scripts the device for the upload code. The fields below can be changed within a test, because
// the answer reads them at each call.
struct TexUpload : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    std::vector<format> offered;
    uint32_t colour_model = 1; // a hardware device
    uint32_t fail_at = 0;      // the method that fails
    // The render target the device reports; 0 means it has none.
    uint32_t target = 0x6000;

    void SetUp() override
    {
        cb = log.callbacks(FRAME);
        // The factors for halving and doubling are read from guest memory, so fitting a size
        // depends on them being here.
        g_wr32(0x4e491c, HALF);
        g_wr32(0x4e4920, TWO);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            const uint32_t method = uint32_t(std::stoul(name, nullptr, 16));
            // Comes before the switch, so a failing method writes none of its out parameters.
            if (method == fail_at)
                return 0x88760233;
            switch (method) {
            case 0x4b5f8c:
                return DEVICE;
            case 0xc0004024:
                // Plays the part of the enumeration: each offered format goes to the game's own
                // callback with the context from the call, and a result of 0 ends the loop, as in
                // Direct3D.
                for (size_t i = 0; i < offered.size(); i++) {
                    const uint32_t d = DESCS + 0x100 * uint32_t(i), f = d + 72;
                    const format& o = offered[i];
                    // The pixel format lies at +72 in the description. Its flags go to +4 and the
                    // bit count and masks to +12 up to +28; the word at +8 is stepped over.
                    for (uint32_t k = 0; k < 6; k++)
                        g_wr32(f + 4 + (k ? 4 + 4 * k : 0), (&o.flags)[k]);
                    if (!tex_format_enum_cb(&cb, d, w[2]))
                        break;
                }
                return 0;
            // The render target leads to a second interface, 0x6100, and that one to the
            // DirectDraw object 0x6200 used to create surfaces; the creation test checks that
            // these three are released.
            case 0xc0004040:
                g_wr32(w[1], target);
                return 0;
            case 0xc0003000:
                g_wr32(w[2], 0x6100);
                return 0;
            case 0xc000b090:
                g_wr32(w[1], 0x6200);
                return 0;
            case 0xc000400c: // like Direct3D, only records of their own size (204 bytes) are filled
                if (g_rd32(w[1]) != 204 || g_rd32(w[2]) != 204)
                    return 0x80070057;
                g_wr32(w[1] + 8, colour_model);
                return 0;
            case 0xc000c018: // a surface description is 108 bytes
                if (g_rd32(w[1]) != 108)
                    return 0x80070057;
                // The capabilities word at +104 tells the two surfaces apart: 0x1800 asks for a
                // texture in system memory and gets 0x7000, other values get 0x7100.
                g_wr32(w[2], g_rd32(w[1] + 104) == 0x1800 ? 0x7000u : 0x7100u);
                return 0;
            case 0xc000c014:
                g_wr32(w[3], 0x7200);
                return 0;
            case 0xc0002000:
                // The interface asked of a surface is its pointer plus 0x10, so 0x7010 belongs to
                // the system copy and 0x7110 to the video surface.
                g_wr32(w[2], w[0] + 0x10);
                return 0;
            case 0xc000d00c:
                g_wr32(w[2], 0x55);
                return 0;
            default:
                return 0;
            }
        };
    }
    // The index of the chosen format among the offered, -1 for none.
    int choose(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
    {
        tex_choose_format(&cb, bits, r, g, b, a);
        // The stored choice is compared by flags, bit count, red mask and alpha mask, so the
        // formats offered in one case must differ in one of these.
        for (size_t i = 0; i < offered.size(); i++)
            if (g_rd32(0xc8b350 + 4) == offered[i].flags && g_rd32(0xc8b350 + 12) == offered[i].bits &&
                g_rd32(0xc8b350 + 16) == offered[i].red && g_rd32(0xc8b350 + 28) == offered[i].alpha)
                return int(i);
        return -1;
    }
    void page(uint32_t w, uint32_t h, uint32_t flags = 0)
    {
        // The page record has its size at +4 and +8, the address of its pixels at +12 and its
        // flags at +16, where 0x10 marks a page with transparent texels.
        const uint32_t p = 0xa30c48 + 48 * PAGE;
        g_wr32(p + 4, w);
        g_wr32(p + 8, h);
        g_wr32(p + 12, 0x2100000);
        g_wr32(p + 16, flags);
    }
};

TEST_F(TexUpload, TheFormatClosestInBitsThenAlphaThenChannelsIsChosen)
{
    // The request is 16 bits with 5 for each colour. PAL8 beats ARGB8888 because 8 is 8 bits away
    // from 16 and 32 is 16 away. In the last row the formats are passed over and nothing is
    // chosen: they have flag 0x42, no flags, or 8 bits without the palette flag.
    const struct {
        std::vector<format> offered;
        uint32_t want_alpha;
        int chosen;
    } cases[] = {
        {{RGB565, ARGB1555, ARGB8888}, 1, 1},
        {{ARGB8888, RGB565, ARGB1555}, 1, 2},
        {{RGB565, RGB555}, 0, 1},
        {{BGR555, RGB555}, 0, 0}, // equal channel differences: the first stays
        {{ARGB1555, {0x41, 16, 0x1f, 0x3e0, 0x7c00, 0x8000}}, 1, 0}, // equal alpha differences: the first stays
        {{ARGB8888, RGB555}, 0, 1},
        {{PAL8, ARGB8888}, 1, 0}, // a closer bit count beats better channels
        {{{0x42, 16, 0, 0, 0, 0xffff}, {0x00, 16, 0xf800, 0x7e0, 0x1f, 0}, {0x40, 8, 0xe0, 0x1c, 3, 0}}, 1, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&k - cases));
        offered = k.offered;
        EXPECT_EQ(choose(16, 5, 5, 5, k.want_alpha), k.chosen);
    }
    offered = {ARGB1555};
    choose(16, 5, 5, 5, 1);
    // The bit count is read back from the choice just stored.
    EXPECT_EQ(tex_format_bits(&cb), 16u);
}

TEST_F(TexUpload, PagesFitTheDeviceByHalvingAndDoubling)
{
    // With limits of 128 by 64, a page of 256 by 256 halves once across and twice down, giving
    // scales of 0.5 and 0.25. The last row doubles 3 six times to 192 and halves the height 23
    // times.
    const struct {
        uint32_t w, h, square, max_w, max_h;
        float sx, sy;
    } cases[] = {
        {256, 256, 0, 128, 64, 0.5f, 0.25f},
        {256, 256, 0, 0, 0, 1.0f, 1.0f}, // no limits: 256
        {512, 128, 0, 0, 0, 0.5f, 1.0f},
        {64, 256, 1, 256, 256, 4.0f, 1.0f}, // square: the narrow side doubles
        {256, 160, 1, 256, 256, 0.5f, 0.5f}, // square: the long side halves, each way once
        {0, 0, 1, 0, 0, 1.0f, 1.0f},
        {3, 0x7fffffff, 1, 0, 0, 64.0f, 1.0f / 8388608}, // doubling toward 2^31 stays exact
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
        page(k.w, k.h);
        g_wr32(0xc84f50, k.square);
        g_wr32(0xc84f54, k.max_w);
        g_wr32(0xc84f58, k.max_h);
        const uint32_t sx = 0x2200000, sy = 0x2200004;
        // The scales are multiplied in place, so they have to start at 1.0 for each case.
        g_wr32(sx, ONE);
        g_wr32(sy, ONE);
        EXPECT_EQ(fit_texture_size(&cb, PAGE, sx, sy), 0u);
        EXPECT_EQ(as_float(g_rd32(sx)), k.sx);
        EXPECT_EQ(as_float(g_rd32(sy)), k.sy);
    }
    // A limit of 0 is replaced in guest memory as well: the maximum width becomes 256, and the
    // word at 0xc84f60 becomes 32.
    EXPECT_EQ(g_rd32(0xc84f54), 256u);
    EXPECT_EQ(g_rd32(0xc84f60), 32u);
    // The size is divided by the factor and truncated, so 100 / 3 gives 33. A quotient too large
    // for an int, as with 0 or 1e-30, gives INT32_MIN.
    EXPECT_EQ(pf_tex_fit(100, 0.0f), INT32_MIN);
    EXPECT_EQ(pf_tex_fit(100, 3.0f), 33);
    EXPECT_EQ(pf_tex_fit(100, 1e-30f), INT32_MIN);
}

TEST_F(TexUpload, ATextureIsCreatedInVideoMemoryAndLoadedFromItsSystemCopy)
{
    offered = {ARGB1555};
    choose(16, 5, 5, 5, 1);
    // The flag 0x10 makes this a keyed page, which matters for the colour key check below.
    page(64, 32, 0x10);
    const uint32_t record = 0xa2dc48 + 24 * PAGE, sx = 0x2200000, sy = 0x2200004;
    g_wr32(sx, ONE);
    g_wr32(sy, ONE);
    // Choosing the format also logged calls, so the log is emptied to leave those of tex_create.
    log.lines.clear();
    EXPECT_EQ(tex_create(&cb, record, PAGE, sx, sy), 0u);
    // The record holds the handle at +0, whether the format has alpha bits at +4, the texture
    // interface at +8, the surface at +12 and, at +20, a 1 for video memory.
    EXPECT_EQ(g_rd32(record + 0), 0x55u);
    EXPECT_EQ(g_rd32(record + 4), 1u);
    EXPECT_EQ(g_rd32(record + 12), 0x7100u);
    EXPECT_EQ(g_rd32(record + 20), 1u);
    EXPECT_EQ(g_rd32(record + 8), 0x7110u);
    // With alpha bits the keyed page needs no colour key; no palette above 8 bits.
    EXPECT_TRUE(log.starting("c0002074(").empty());
    EXPECT_TRUE(log.starting("c000c014(").empty());
    // The video texture 0x7110 is loaded from the system copy 0x7010; after that the system
    // surface 0x7000 is released.
    EXPECT_EQ(log.starting("c000d014("), std::vector<std::string>{"c000d014(7110,7010)"});
    EXPECT_EQ(log.starting("c0002008("), std::vector<std::string>{"c0002008(7000)"});
    EXPECT_EQ(log.starting("4c0488(").size(), 1u);
    EXPECT_EQ(log.starting("c000c008("), std::vector<std::string>{"c000c008(6200)"});
    EXPECT_EQ(log.starting("c000b008("), std::vector<std::string>{"c000b008(6100)"});
    EXPECT_EQ(log.starting("c0003008("), std::vector<std::string>{"c0003008(6000)"});
}

TEST_F(TexUpload, AnEightBitTextureInSystemMemoryGetsAPaletteAndAKey)
{
    offered = {PAL8};
    choose(8, 0, 0, 0, 0);
    // Without a hardware device the system surface is itself the texture, so no second surface is
    // made and nothing is loaded.
    colour_model = 0;
    page(64, 32, 0x10);
    // Word 5 at the page's data becomes palette entry 5. Each 5-bit field is multiplied by 8: 31
    // gives 0xf8 in the low byte, 2 gives 0x10 and 1 gives 0x08, under a top byte of 0xff.
    g_wr16(0x2100000 + 2 * 5, 0x8000 | 31 << 10 | 2 << 5 | 1);
    const uint32_t record = 0xa2dc48 + 24 * PAGE, sx = 0x2200000, sy = 0x2200004;
    g_wr32(sx, ONE);
    g_wr32(sy, ONE);
    log.lines.clear();
    EXPECT_EQ(tex_create(&cb, record, PAGE, sx, sy), 0u);
    EXPECT_EQ(g_rd32(record + 12), 0x7000u);
    EXPECT_EQ(g_rd32(record + 20), 0u);
    EXPECT_EQ(g_rd32(record + 16), 0x7200u);
    EXPECT_EQ(g_rd32(FRAME + 576 + 4 * 5), 0xff0810f8u);
    // The record keeps the surface that was the temporary copy in the test before, so it takes a
    // further reference.
    EXPECT_EQ(log.starting("c0002004("), std::vector<std::string>{"c0002004(7000)"});
    EXPECT_EQ(log.starting("c0002074(").size(), 2u);
    // The palette's 256 entries of 4 bytes begin at FRAME + 576 and end at FRAME + 1600, where the
    // colour key follows with index 255.
    EXPECT_EQ(g_rd32(FRAME + 1600), 255u);
    EXPECT_TRUE(log.starting("c000d014(").empty());
}

TEST_F(TexUpload, FailuresReleaseTheRecordAndMissingInterfacesAreNotReleased)
{
    offered = {RGB565};
    choose(16, 5, 5, 5, 0);
    page(64, 32);
    const uint32_t record = 0xa2dc48 + 24 * PAGE, sx = 0x2200000, sy = 0x2200004;
    g_wr32(sx, ONE);
    g_wr32(sy, ONE);
    // The failure is placed at the surface's creation, at the routine called after it and at
    // fetching the handle; each time the method's own result comes back.
    for (uint32_t method : {0xc000c018u, 0x4c0488u, 0xc000d00cu}) {
        SCOPED_TRACE(method);
        fail_at = method;
        log.lines.clear();
        EXPECT_EQ(tex_create(&cb, record, PAGE, sx, sy), 0x88760233u);
        EXPECT_EQ(log.starting("4c1024(").size(), 2u) << "once before, once for the failure";
    }
    // No render target: nothing is created and nothing released that is not there.
    fail_at = 0;
    // Without a render target there is no way to the DirectDraw object, so tex_create returns 0
    // without creating a surface.
    target = 0;
    log.lines.clear();
    EXPECT_EQ(tex_create(&cb, record, PAGE, sx, sy), 0u);
    EXPECT_TRUE(log.starting("c0003008(").empty());
    EXPECT_TRUE(log.starting("c000c018(").empty());
}

} // namespace
} // namespace d3d_texture_pages_test
