#include "game/cars/weapon_pools.h"
#include "game/combat/trails.h"
#include "game/render/scene_objects.h"
#include "game/round_view/hud_panels.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

void rt_bind_gameplay2();
void rt_bind_gen_t();

namespace trails_test {
namespace
{

// Missile records are 1212 bytes apart, so record 1 starts at 0x4f11dc + 0x4bc = 0x4f1698.
uint32_t record(uint32_t i) { return 0x4f11dc + 1212 * i; }

// The trails through their binding with the engine's own scene pool and draw list.
struct Trails : kit::guest_process {
    kit::call_log log;

    Trails()
    {
        bind({rt_bind_gameplay2, rt_bind_gen_t});
        for (auto [address, name] : {std::pair<uint32_t, const char*>{0x495864, "lightGetEnv"},
                                     std::pair<uint32_t, const char*>{0x4a1f1e, "debug_printf"}})
            if (!rt_is_bound(address))
                log.stand_in(address, name);
        // With one slot used, the first trail gets slot 1 and record i gets slot 1 + i.
        g_wr32(EN_POOL_USED, 1); // the root
        g_wr32(EN_DRAW_HEAD, 0);
    }
    void init() { rt_call(0x4133d0, nullptr, 0); }
};

// The trail fields of a missile record, its packets and the streak's line
// record, pinned whole.
TEST(TrailLayout, TheTrailFieldsAndLineRecordWhole)
{
    // A record at address 0 makes each field's address equal its offset. Polygon (5, 2) is number
    // 3 * 5 + 2 = 17, at 348 + 48 * 17 = 1164, and it ends at 1212, exactly where the next record
    // begins.
    const std::pair<uint32_t, uint32_t> fields[] = {
        {missile_record(0).trail_object().address(), 240}, {missile_record(0).trail_model().address(), 244},
        {missile_record(0).trail_polygon_at(0, 0).address(), 348},
        {missile_record(0).trail_polygon_at(5, 2).address(), 1164},
        {missile_record::trail_polygons, 18}, {trail_polygon::size, 48}, {trail_model_header::size, 104},
        {PRIM_RECORD_SIZE, 68},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Trails, SixteenSceneObjectsAndRecord15HeadsTheDrawList)
{
    init();
    EXPECT_EQ(g_rd32(EN_POOL_USED), 17u);
    // New objects go to the front of the list, so the walk from the head meets record 15 first and
    // record 0 last.
    uint32_t object = g_rd32(EN_DRAW_HEAD);
    // The test comes before the decrement takes effect in the body, so the unsigned index runs
    // from 15 to 0 and stops without wrapping into a pass.
    for (uint32_t i = 16; i-- > 0;) {
        SCOPED_TRACE(i);
        const uint32_t r = record(i);
        // This has to stop the test, since the loop goes on to follow the object's link at +352
        // and a wrong address would lead anywhere.
        ASSERT_EQ(object, EN_POOL + EN_OBJ_SIZE * (1 + i));
        EXPECT_EQ(g_rd32(r + 240), object);
        // The object points to the model header inside the missile record, so the record must stay
        // in place as long as the object is drawn.
        EXPECT_EQ(g_rd32(object + 348), r + 244);
        EXPECT_EQ(g_rd32(object + 8), 0u);
        const uint32_t header[11] = {r + 72, 0, r + 348, 18, 0x10000, 0x2000, 0, 0, 0, 0x7fff, 0};
        for (uint32_t k = 0; k < 10; k++)
            EXPECT_EQ(g_rd32(r + 248 + 4 * k), header[k]) << k;
        EXPECT_EQ(g_rd8(r + 244), 0);
        EXPECT_EQ(g_rd16(r + 246), 0);
        // The first and last of the 18 polygons stand for the row; the last one starts at r +
        // 1164.
        for (uint32_t k : {0u, 17u}) {
            const uint32_t p = r + 348 + 48 * k;
            EXPECT_EQ((std::vector<uint32_t>{g_rd32(p), g_rd32(p + 4), g_rd32(p + 8), g_rd32(p + 16), g_rd32(p + 24)}),
                      (std::vector<uint32_t>{0x90c0104, 0x10000, 0x30002, 0x10842000, 0x2e808080}));
        }
        object = g_rd32(object + 352);
    }
    // After sixteen steps the link must be 0, which proves that the list holds no further object.
    EXPECT_EQ(object, 0u);
}

// Over memory that held a pattern: the trail header whole, and of its object
// only the three words of the position cleared.
TEST_F(Trails, TheHeaderIsWrittenOverWhatLayThereAndOnlyThePositionsThreeWordsCleared)
{
    for (uint32_t i = 1; i <= 16; i++)
        g_fill(EN_POOL + EN_OBJ_SIZE * i + 232, 0x5a, 16);
    // The 48 bytes run from +244 to +291, so the word at +288 is pattern too and shows a write
    // that goes too far.
    g_fill(record(0) + 244, 0x5a, 48); // and under the first trail's header, one word past it
    init();
    // Byte +245 and the word after +284 are not the header's.
    EXPECT_EQ(g_rd32(record(0) + 244), 0x00005a00u);
    // The last entry is the untouched word at +288. The ten before it are the header words from
    // +248 to +284.
    const uint32_t header[11] = {record(0) + 72, 0, record(0) + 348, 18, 0x10000, 0x2000, 0, 0, 0, 0x7fff,
                                 0x5a5a5a5a};
    for (uint32_t k = 0; k < 11; k++)
        EXPECT_EQ(g_rd32(record(0) + 248 + 4 * k), header[k]) << k;
    for (uint32_t i = 1; i <= 16; i++) {
        const uint32_t o = EN_POOL + EN_OBJ_SIZE * i;
        EXPECT_EQ((std::vector<uint32_t>{g_rd32(o + 232), g_rd32(o + 236), g_rd32(o + 240), g_rd32(o + 244)}),
                  (std::vector<uint32_t>{0, 0, 0, 0x5a5a5a5a}))
            << i;
    }
}

TEST_F(Trails, ASpentPoolLeavesTheLastRecordsWithoutTrails)
{
    // With 120 slots used, records 0 to 7 take slots 120 to 127 and the pool is full; records 8 to
    // 15 must hold 0.
    g_wr32(EN_POOL_USED, 120);
    // The pattern at the bottom of guest memory would show a store through a null object address.
    g_fill(0, 0x5a, 0x400);
    init();
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(g_rd32(record(i) + 240), i < 8 ? EN_POOL + EN_OBJ_SIZE * (120 + i) : 0u) << i;
    // The last successful object, that of record 7, heads the list; the failed ones did not change
    // it.
    EXPECT_EQ(g_rd32(EN_DRAW_HEAD), EN_POOL + EN_OBJ_SIZE * 127);
    // Nothing was written at guest 0 for the records without an object.
    for (uint32_t a = 0; a < 0x400; a++)
        ASSERT_EQ(g_rd8(a), 0x5a) << a;
}

// The streaks through their binding, every game function they call a recording stand-in.
struct Streaks : kit::guest_process {
    kit::call_log log;
    std::vector<std::string> colours;

    Streaks()
    {
        bind({rt_bind_gameplay2});
        const std::pair<uint32_t, const char*> doubles[] = {
            {0x48e468, "prim_init"},          {0x48e6d4, "prim_set_38"},       {0x415c8c, "flash_fade"},
            {0x448b1c, "weaponDropCheckHit"}, {0x449424, "weaponFlameUpdate"}, {0x447748, "weaponArcsDraw"},
            {0x48e810, "prim_set_vec"},       {0x48e7b8, "prim_set_rgb"},      {0x491698, "en9_poly_setup"}};
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // Keeps the call as text: the second argument, which tells the line's ends apart, then
            // the three colour values, as in "1:163,81,0".
            if (name == "prim_set_rgb")
                colours.push_back(std::to_string(w[1]) + ":" + std::to_string(w[2]) + "," + std::to_string(w[3]) + "," +
                                  std::to_string(w[4]));
            return 0;
        };
        // A life of 0 keeps a bullet from being drawn, so just the bullets a test sets up can
        // appear.
        for (uint32_t i = 0; i < 40; i++)
            g_wr32(0x4f0910 + 56 * i + 40, 0);
    }
    void bullet(uint32_t i, int32_t life, uint8_t white)
    {
        const uint32_t b = 0x4f0910 + 56 * i;
        // Six distinct words give the two end points. Bullet 3 holds 300 to 305, which the log
        // shows in hex as 12c to 131.
        for (uint32_t k = 0; k < 6; k++)
            g_wr32(b + 4 * k, 100 * i + k);
        g_wr32(b + 40, uint32_t(life));
        g_wr8(b + 52, white);
    }
    void draw(uint32_t view, uint32_t second)
    {
        // Log and colours are emptied first, so a test sees the calls of its latest draw alone.
        log.lines.clear();
        colours.clear();
        const uint32_t w[2] = {view, second};
        EXPECT_EQ(rt_call(0x41321c, w, 2), 0u);
    }
};

TEST_F(Streaks, BulletsAsShadedLines)
{
    // Lives 32, 31 and 2 give lines, while 0 and -4 give none, even with the white byte set as in
    // bullet 6. One step less of life brightens the ends from 223 to 254 and from 163 to 194.
    bullet(3, 32, 0);
    bullet(5, 31, 0);
    bullet(6, 0, 1);
    bullet(7, -4, 0);
    bullet(9, 2, 1);
    draw(0x510e70, 9);
    EXPECT_EQ(colours, (std::vector<std::string>{"0:223,223,223", "1:163,81,0", "0:254,254,254", "1:194,97,0",
                                                 "0:255,255,255", "1:255,255,255"}));
    const std::vector<std::string> vecs = log.starting("prim_set_vec(");
    ASSERT_EQ(vecs.size(), 6u);
    // Words 0 to 2 of the bullet become end 0 and words 3 to 5 become end 1.
    EXPECT_NE(vecs[0].find(",0,12c,12d,12e)"), std::string::npos);
    EXPECT_NE(vecs[1].find(",1,12f,130,131)"), std::string::npos);
    EXPECT_EQ(log.starting("en9_poly_setup(510e70,").size(), 3u);
    // One primitive is initialised for the whole draw and then submitted three times, once per
    // live bullet.
    EXPECT_EQ(log.starting("prim_init(").size(), 1u);
    EXPECT_NE(log.lines[0].find(",1)"), std::string::npos);
}

TEST_F(Streaks, WeaponPassesEveryCallAndTheFlashOnlyWhileItLasts)
{
    // The flash gets the word stored at the view's address, 0x4444, whereas the weapon passes get
    // the address itself.
    g_wr32(0x510e70, 0x4444);
    for (int32_t counter : {0, -3, 5}) {
        g_wr32(FLASH_COUNTER, uint32_t(counter));
        draw(0x510e70, 9);
        std::vector<std::string> passes;
        for (const std::string& l : log.lines)
            if (l.rfind("prim_", 0) != 0)
                passes.push_back(l);
        std::vector<std::string> expected = {kit::call_line("weaponDropCheckHit", {0x510e70, 9}),
                                             kit::call_line("weaponFlameUpdate"),
                                             kit::call_line("weaponArcsDraw", {0x510e70, 9})};
        if (counter > 0)
            expected.insert(expected.begin(), kit::call_line("flash_fade", {0x4444}));
        EXPECT_EQ(passes, expected) << counter;
    }
}

} // namespace
} // namespace trails_test
