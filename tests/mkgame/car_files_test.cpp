// The cars' files as the game finds them: each car's model, written into
// guest memory, walked by the game's own hierarchy scan, which hands every
// object to the world-object loader (here a stand-in that records the kind,
// the node and the position it is given). Each car's root carries its type,
// and the car brings what its special shows.
#include "game/render/models.h"
#include "game/render/placement_scan.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/game.h"
#include "mkgame/game_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

void rt_bind_gen_t();
void rt_bind_core();

namespace car_files_test {
namespace {

constexpr uint32_t SCAN = 0x4a15d4, LOAD_OBJECT = 0x44f20c, BASE = 0x1000000;

struct object {
    uint16_t kind;
    uint32_t node;
    std::array<int32_t, 3> at;
};
std::vector<object> objects;

uint64_t load_object(const uint32_t* w, int n)
{
    const uint32_t at = rt_arg(w, n, 3);
    objects.push_back({uint16_t(rt_arg(w, n, 0)), rt_arg(w, n, 1),
                       {int32_t(g_rd32(at)), int32_t(g_rd32(at + 4)), int32_t(g_rd32(at + 8))}});
    return 0;
}

uint64_t nothing(const uint32_t*, int)
{
    return 0;
}

std::vector<uint8_t> car_file(const std::string& stem)
{
    const auto at = mkgame_test::folder().find("CARSDB\\" + stem + ".DPC");
    return at == mkgame_test::folder().end() ? std::vector<uint8_t>{} : at->second;
}

struct CarFiles : kit::guest_process {
    kit::guest_scratch scratch{0x1800000};
    CarFiles()
    {
        objects.clear();
        start_program(en_test::engine_image());
        bind({rt_bind_gen_t, rt_bind_core});
        rt_bind(LOAD_OBJECT, load_object, "test_worldLoadObject");
        rt_bind(HS_ANIM_REGISTER, nothing, "test_animRegister");
        rt_bind(HS_MESH_QUADRANTS, nothing, "test_meshSetPrimQuadrants");
        g_wr32(HS_STACK, scratch.alloc(HE_SIZE * (HS_LAST + 1)));
        g_wr32(HS_SLOTS, scratch.alloc(HS_SLOT_SIZE * (HS_LAST + 1)));
        for (uint32_t i = 0; i < 12; i++)
            g_wr32(HS_SLOT_ZERO + 4 * i, i % 4 == 0 && i < 9 ? 4096 : 0);
    }
    // The car's model relocated into guest memory, every root scanned.
    void scan(const std::string& stem)
    {
        objects.clear();
        std::vector<uint8_t> file = car_file(stem);
        dpc_header head;
        ASSERT_EQ(dpc_read_header(file.data(), file.size(), &head), 0);
        ASSERT_GE(dpc_relocate(file.data(), file.size(), BASE, 0), 1);
        g_write(BASE, file.data(), file.size());
        const uint32_t table = g_rd32(BASE + 20) - head.link_base + BASE, roots = g_rd32(table);
        for (uint32_t k = 0; k < roots; k++) {
            const uint32_t w[3] = {g_rd32(table + 4 + 4 * k), 0, LOAD_OBJECT};
            rt_call(SCAN, w, 3);
        }
    }
};

// Every car of the car select, the hidden two and the boss: the kinds of the
// objects its file hands to the loader, in order. The first is the car's
// type (car numbers 0 to 11: 32 to 208; 12: 16; 13: 224; 14: 240); then the
// projectile models of its special's shots (2201 colour and homing shots,
// 2202 freeze shot, 2301 slow homing shot, 2321 returning shot, 2322 plain
// shot, 2326 ghost shot), the strike's object (2325) and the slam arm and
// claw (201, 202).
TEST_F(CarFiles, EachCarBringsItsTypeAndWhatItsSpecialShows)
{
    const struct {
        const char* stem;
        std::vector<uint16_t> kinds;
    } cars[] = {
        {"IH", {32}},         {"SC", {48}},         {"VI", {64, 2201}},  {"BU", {80, 2322}},
        {"TJ", {96}},         {"WA", {112}},        {"RO", {128, 2326}}, {"MA", {144, 2321}},
        {"GR", {160}},        {"HX", {176}},        {"QU", {192, 201, 202}}, {"GA", {208, 2325}},
        {"WD", {16, 2301}},   {"NS", {224, 2201, 2202}}, {"BB", {240}},
    };
    for (const auto& c : cars) {
        scan(c.stem);
        std::vector<uint16_t> kinds;
        for (const object& o : objects)
            if (o.kind)
                kinds.push_back(o.kind);
        EXPECT_EQ(kinds, c.kinds) << c.stem;
    }
}

// Type 192's slam arm and claw are transform nodes (the slam sets their
// matrices): the arm on the bonnet 80 ahead of the car's middle and 60 up,
// the claw at the arm's tip 120 further ahead, a child of the arm.
TEST_F(CarFiles, TheSlamArmCarriesItsClawAtItsTip)
{
    scan("QU");
    const object* arm = nullptr;
    const object* claw = nullptr;
    for (const object& o : objects) {
        arm = o.kind == 201 ? &o : arm;
        claw = o.kind == 202 ? &o : claw;
    }
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(claw, nullptr);
    EXPECT_EQ(g_rd8(arm->node), 5);
    EXPECT_EQ(g_rd8(claw->node), 5);
    EXPECT_EQ(arm->at, (std::array<int32_t, 3>{0, 80, 60}));
    EXPECT_EQ(claw->at, (std::array<int32_t, 3>{0, 200, 60}));
    bool child = false;
    for (uint32_t i = 0; i < g_rd8(arm->node + 54); i++)
        child = child || g_rd32(arm->node + 56 + 4 * i) == claw->node;
    EXPECT_TRUE(child);
}

} // namespace
} // namespace car_files_test
