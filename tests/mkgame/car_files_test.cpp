// The cars' files as the game finds them: each car's model, written into
// guest memory, walked by the game's own hierarchy scan, which hands every
// object to the world-object loader (here a stand-in that records the kind,
// the node and the position it is given). Each car's root carries its type,
// and the car brings what its special shows.
#include "mkgame/game.h"
#include "mkgame/game_folder.h"
#include "mkgame/model_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace car_files_test {
namespace {

using object = mkgame_test::scanned_object;

std::vector<uint8_t> car_file(const std::string& stem)
{
    const auto at = mkgame_test::folder().find("CARSDB\\" + stem + ".DPC");
    return at == mkgame_test::folder().end() ? std::vector<uint8_t>{} : at->second;
}

struct CarFiles : mkgame_test::model_scan {
    // The car's model relocated into guest memory, every root scanned.
    void scan(const std::string& stem)
    {
        std::vector<uint8_t> file = car_file(stem);
        ASSERT_NE(model_scan::scan(file), 0u) << stem;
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
        {"WD", {16, 2301}},   {"NS", {224, 2201, 2202}}, {"BB", {240, 2301}},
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
