// The Direct3D device's set-up against recorded Direct3D methods: the state
// block's defaults, the states applied, the capabilities, the viewport and
// the materials.
#include "game/platform/d3d_device.h"
#include "game/platform/d3d_texture_pages.h"
#include "game/platform/ddraw.h"
#include "game/platform/display.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace d3d_device_test {
namespace {

using lines = std::vector<std::string>;

// FRAME is the guest address given to the callbacks, where the routines build their local records,
// and D is the display object they work on. DEVICE and VIEWPORT are the pointers the recorder
// hands out when a device or a viewport is created.
constexpr uint32_t FRAME = 0x3800000, D = 0xc84840, DEVICE = 0x5000, VIEWPORT = 0x5100;

// Reads a guest word and reinterprets its bits as a float; memcpy does this without breaking the
// aliasing rules.
float f32(uint32_t a)
{
    float f;
    const uint32_t w = g_rd32(a);
    memcpy(&f, &w, 4);
    return f;
}

// Each recorded call is logged as text and answered by log.answer, which also writes the out
// parameters. A test can therefore check both the order of the calls and what the routine stored
// from them.
struct D3dDevice : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    // Address of the method that is to fail; 0 matches none of the methods called here.
    uint32_t fail_at = 0;
    // Each material record set: the material, then its 20 words.
    std::vector<std::vector<uint32_t>> materials;

    void SetUp() override
    {
        cb = log.callbacks(FRAME);
        display_object(D).ddraw2() = 0x4000;
        display_object(D).d3d() = 0x4100;
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // The logged name is the call's address in hexadecimal, turned back into a number to
            // pick the answer.
            const uint32_t method = uint32_t(std::stoul(name, nullptr, 16));
            // Tested before the out parameters are written, so a failing method leaves the
            // caller's pointers as they were.
            if (method == fail_at)
                return 0x88760233;
            if (method == 0xc0003020)
                g_wr32(w[3], DEVICE);
            if (method == 0xc0003018)
                g_wr32(w[1], VIEWPORT);
            // One method creates both materials, so the address that receives the pointer tells
            // them apart: D + 68 is the background material's field and gets 0x5200, another
            // address gets 0x5300.
            if (method == 0xc0003014)
                g_wr32(w[1], w[1] == D + 68 ? 0x5200u : 0x5300u);
            // A handle is its material's pointer plus one, so 0x5301 can have come from the white
            // material alone.
            if (method == 0xc0006014)
                g_wr32(w[2], w[0] + 1);
            if (method == 0xc000600c) {
                // The words are copied during the call, so a later material built at the same
                // guest address cannot change what was recorded.
                std::vector<uint32_t> m = {w[0]};
                for (uint32_t i = 0; i < 20; i++)
                    m.push_back(g_rd32(w[1] + 4 * i));
                materials.push_back(m);
            }
            // The low three bytes are 0x10, 0xc0 and 0x31, the channels 16, 192 and 49 expected
            // below; the top byte 0x5a must not reach the material.
            if (method == 0x494dc0)
                return 0x5a10c031;
            return 0;
        };
    }
    // The render states set, as "state=value".
    lines states() const
    {
        lines out;
        // A logged line has the form c000405c(device,state,value) in hexadecimal. The text between
        // the commas is the state and the rest the value, where stoul stops at the bracket:
        // c000405c(5000,1b,0) becomes 27=0.
        for (const std::string& l : log.starting("c000405c(")) {
            const size_t a = l.find(',') + 1, b = l.find(',', a);
            out.push_back(std::to_string(std::stoul(l.substr(a, b - a), nullptr, 16)) + "=" +
                          std::to_string(std::stoul(l.substr(b + 1), nullptr, 16)));
        }
        return out;
    }
};

TEST_F(D3dDevice, InitWritesTheDefaultsAndAsksDirectDrawForDirect3D)
{
    // The 108 bytes are 27 words of 0xaa, so a default of 0 passes only if d3d_init writes it.
    g_fill(0xc84f74, 0xaa, 108); // the render-state block
    display_object(D).viewport() = 1;
    d3d_init(&cb, D);
    // Fifteen values are listed; the language sets the other twelve to 0, and the loop checks
    // those too.
    const uint32_t want[27] = {1, 3, 0, 0, 0, 1, 1, 0, 0, 0, 4, 4, 2, 0, 1};
    for (uint32_t i = 0; i < 27; i++)
        EXPECT_EQ(g_rd32(0xc84f74 + 4 * i), want[i]) << i;
    // The recorder answers the DirectDraw call with success but writes no pointer, so both zeros
    // come from d3d_init clearing the 1 set above and the 0x4100 from SetUp.
    EXPECT_EQ(display_object(D).viewport(), 0u);
    EXPECT_EQ(display_object(D).d3d(), 0u);
    EXPECT_EQ(log.lines, lines{"c0001000(4000,4e5564,c84864)"});
}

TEST_F(D3dDevice, StatesAreAppliedOnlyWithAViewport)
{
    // Fills the state block that apply_render_states reads; the call this logs is then dropped.
    d3d_init(&cb, D);
    log.lines.clear();
    // Without a viewport the result is 1 and the device is not touched.
    EXPECT_EQ(apply_render_states(&cb, D), 1u);
    EXPECT_TRUE(log.lines.empty());
    display_object(D).viewport() = VIEWPORT;
    display_object(D).device() = DEVICE;
    for (uint32_t alpha : {0u, 1u}) {
        SCOPED_TRACE(alpha);
        // This word, at +4 in the first 24-byte texture record, decides the last state sent: 0
        // gives 41=1 and 1 gives 41=0.
        g_wr32(0xa2dc4c, alpha);
        log.lines.clear();
        EXPECT_EQ(apply_render_states(&cb, D), 0u);
        EXPECT_EQ(states(), (lines{"9=1", "4=1", "7=0", "14=0", "23=4", "8=3", "26=1", "29=0", "2=0", "22=1", "17=2",
                                   "18=2", "21=4", "27=0", alpha ? "41=0" : "41=1"}));
        // The states go out between these two calls, the same pair that d3d_begin_scene and
        // d3d_end_scene make.
        EXPECT_EQ(log.lines.front(), "c0004028(5000)");
        EXPECT_EQ(log.lines.back(), "c000402c(5000)");
    }
    // When the opening call fails, its result is returned and no state is sent.
    fail_at = 0xc0004028;
    log.lines.clear();
    EXPECT_EQ(apply_render_states(&cb, D), 0x88760233u);
    EXPECT_TRUE(states().empty());
}

TEST_F(D3dDevice, TheCapabilitiesComeFromTheHardwareDescriptionWhenThereIsOne)
{
    display_object(D).device() = DEVICE;
    for (uint32_t hardware : {1u, 0u}) {
        SCOPED_TRACE(hardware);
        // Replaces the fixture's answers. Both descriptions are filled, the second with doubled
        // sizes, so the value stored shows which of them was read.
        log.answer = [hardware](const std::string&, const std::vector<uint32_t>& w) -> uint32_t {
            g_wr32(w[1] + 8, hardware);
            for (uint32_t desc : {w[1], w[2]}) {
                const uint32_t mark = desc == w[1] ? 1 : 2;
                g_wr32(desc + 180, 1024 * mark);
                g_wr32(desc + 176, 8 * mark);
                g_wr32(desc + 132, desc == w[1] ? 0x20 : 0);
                // Both descriptions offer 0x7000, of which 0x4000 is what arrives at 0xc84f70.
                g_wr32(desc + 128, 0x7000);
            }
            return 0;
        };
        EXPECT_EQ(d3d_get_device_caps(&cb, D, 0xc84dac), 0u);
        EXPECT_EQ(log.lines.back(), "c000400c(5000,c84dac,c84e78)");
        // The size, 204 bytes, has to stand in the record's first word. The second description
        // follows directly: 0xc84dac + 204 is 0xc84e78.
        EXPECT_EQ(g_rd32(0xc84dac), 204u);
        EXPECT_EQ(g_rd32(0xc84f44), hardware);
        // A nonzero word at +8 of the first description selects that one, hence 1024; with 0 the
        // second one's 2048 is taken. fit_texture_size later reads this word as its width limit.
        EXPECT_EQ(g_rd32(0xc84f54), hardware ? 1024u : 2048u);
        EXPECT_EQ(g_rd32(0xc84f60), hardware ? 8u : 16u);
        EXPECT_EQ(g_rd32(0xc84f50), hardware ? 0x20u : 0u);
        EXPECT_EQ(g_rd32(0xc84f70), 0x4000u);
    }
}

TEST_F(D3dDevice, TheDeviceGetsItsViewportStatesAndMaterials)
{
    display_object(D).draw() = 0x4200;
    display_object(D).width() = 640;
    display_object(D).height() = 480;
    // The set-up reads these two constants from guest memory, so they are put there first.
    const double k1 = 1.0;
    const float k2 = 0.5f;
    g_put(0x4e36a5, k1);
    g_put(0x4e36ad, k2);
    EXPECT_EQ(d3d_device_create(&cb, D), 0u);
    EXPECT_EQ(display_object(D).device(), DEVICE);
    EXPECT_EQ(display_object(D).viewport(), VIEWPORT);
    // The last argument, 0xc84868, is D + 40, the display object's device field, so the created
    // device lands there directly.
    EXPECT_EQ(log.lines[0], "c0003020(4100,c84874,4200,c84868)");
    EXPECT_EQ(log.starting("c0004018("), lines{"c0004018(5000,5100)"});
    EXPECT_EQ(log.starting("c0004034("), lines{"c0004034(5000,5100)"});
    // These two guest routines close the set-up in this order, after the viewport is in place.
    EXPECT_EQ(log.lines.back(), "4b6320(c84840)");
    EXPECT_EQ(log.lines[log.lines.size() - 2], "4b5fc8(c84840)");
    EXPECT_EQ(g_rd32(FRAME + 12), 640u);
    // The clip volume follows from the screen's shape: its height is 480 / 640 = 0.75 and its top
    // edge half of that, 0.375, while the left edge stays at -1.
    EXPECT_EQ(f32(FRAME + 20), -1.0f);
    EXPECT_EQ(f32(FRAME + 32), 0.75f);
    EXPECT_EQ(f32(FRAME + 24), 0.375f);
    EXPECT_EQ(f32(FRAME + 40), 1.0f);
    // A failed viewport ends the set-up with its result.
    fail_at = 0xc0005044;
    log.lines.clear();
    EXPECT_EQ(d3d_device_create(&cb, D), 0x88760233u);
    // The first of the two closing routines is not reached, so the failure left the set-up before
    // them.
    EXPECT_TRUE(log.starting("4b5fc8(").empty());
}

TEST_F(D3dDevice, MaterialsAndTheBackgroundColour)
{
    display_object(D).device() = DEVICE;
    display_object(D).viewport() = VIEWPORT;
    const double k3 = 1.0 / 255;
    g_put(0x4e36b1, k3);
    EXPECT_EQ(create_materials(&cb, D), 0u);
    EXPECT_EQ(display_object(D).background_material(), 0x5200u);
    EXPECT_EQ(display_object(D).white_material(), 0x5300u);
    EXPECT_EQ(g_rd32(D + 76), 0x5301u) << "the white material's handle";
    EXPECT_EQ(log.starting("c0005020("), lines{"c0005020(5100,5201)"});
    // The background material takes the fog colour's three low bytes; the
    // white one diffuse and ambient 1.0; every other word is 0 but the size
    // and the ramp size.
    const auto material = [](uint32_t r, uint32_t g, uint32_t b, uint32_t ambient, uint32_t ramp) {
        std::vector<uint32_t> m(20, 0);
        m[0] = 80;
        m[1] = r, m[2] = g, m[3] = b;
        m[5] = m[6] = m[7] = ambient;
        m[19] = ramp;
        return m;
    };
    // Gives a float's bit pattern, so the materials are compared word for word with no tolerance.
    const auto bits = [](double v) {
        const float f = float(v);
        uint32_t u;
        memcpy(&u, &f, 4);
        return u;
    };
    const uint32_t one = 0x3f800000;
    // The background material is set first and the white one second; the indexing below relies on
    // there being two.
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0][0], 0x5200u);
    EXPECT_EQ(std::vector<uint32_t>(materials[0].begin() + 1, materials[0].end()),
              material(bits(16.0 / 255), bits(192.0 / 255), bits(49.0 / 255), 0, 1));
    EXPECT_EQ(materials[1][0], 0x5300u);
    EXPECT_EQ(std::vector<uint32_t>(materials[1].begin() + 1, materials[1].end()), material(one, one, one, one, 16));
    // Only the low byte of each channel counts.
    log.lines.clear();
    materials.clear();
    // Masked to eight bits, 0x1ff is 255 and gives exactly 1.0, 0x2c3 is 0xc3 or 195, and 0x181 is
    // 0x81 or 129.
    d3d_set_background_color(&cb, D, 0x1ff, 0x2c3, 0x181);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(materials[0].begin() + 1, materials[0].end()),
              material(one, bits(195.0 / 255), bits(129.0 / 255), 0, 1));
    // A missing viewport is no error as long as the material exists, but a missing material gives
    // 0x80004005.
    display_object(D).viewport() = 0;
    EXPECT_EQ(d3d_set_background_color(&cb, D, 1, 2, 3), 0u);
    display_object(D).background_material() = 0;
    EXPECT_EQ(d3d_set_background_color(&cb, D, 1, 2, 3), 0x80004005u);
    // The scene brackets set the white material's light state first.
    log.lines.clear();
    d3d_begin_scene(&cb, D);
    d3d_end_scene(&cb, D);
    EXPECT_EQ(log.lines, (lines{"c0004064(5000,1,5301)", "c0004028(5000)", "c000402c(5000)"}));
    EXPECT_EQ(d3d_get_device(&cb, D), DEVICE);
}

TEST_F(D3dDevice, ReleasingTheDeviceReleasesOnlyWhatIsThere)
{
    // The viewport is detached from the device only when both exist, and the device goes last. The
    // call to 497828 is made even when there is nothing to release.
    const struct {
        uint32_t bg, white, viewport, device;
        lines calls;
    } cases[] = {
        {0, 0, 0, 0, {"497828()"}},
        {0x5200, 0, 0, DEVICE, {"c0006008(5200)", "497828()", "c0004008(5000)"}},
        {0x5200, 0x5300, VIEWPORT, DEVICE,
         {"c0006008(5200)", "c0006008(5300)", "c000401c(5000,5100)", "c0005008(5100)", "497828()", "c0004008(5000)"}},
        {0, 0, VIEWPORT, 0, {"c0005008(5100)", "497828()"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.calls.size());
        display_object(D).background_material() = k.bg;
        display_object(D).white_material() = k.white;
        display_object(D).viewport() = k.viewport;
        display_object(D).device() = k.device;
        log.lines.clear();
        EXPECT_EQ(release_d3d_device(&cb, D), 0u);
        EXPECT_EQ(log.lines, k.calls);
        // The two materials, the viewport and the device are zeroed, so a second release would
        // find nothing to do.
        for (uint32_t at : {68u, 72u, 44u, 40u})
            EXPECT_EQ(g_rd32(D + at), 0u) << at;
    }
}

} // namespace
} // namespace d3d_device_test
