// The world services', world effects', effect drawing's and car parts' rows
// carry the game functions' names in their tables.
#include "host/runtime/bind.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>

// Binds four tables together and looks up a list of guest addresses, checking that each has a row
// and that the row carries the expected name. Because the tables are bound in one go, a failure
// shows the address but not which table should have held it.
void rt_bind_world();
void rt_bind_weapons();
void rt_bind_combat_fx();
void rt_bind_combat_a();

namespace world_rows_test {
namespace {

struct WorldRows : kit::guest_process {};

TEST_F(WorldRows, EachRowCarriesItsGameFunctionsName)
{
    bind({rt_bind_world, rt_bind_weapons, rt_bind_combat_fx, rt_bind_combat_a});
    const struct {
        uint32_t address;
        const char* name;
    } rows[] = {
        {0x411e28, "landmark_tower_start_fall"},   {0x4125b0, "landmarkTowerReset"},
        {0x413960, "missilesCreateObjects"},       {0x415b3c, "fxRecordGet"},
        {0x430414, "aiRouteSpeedLimit"},           {0x430b5c, "fxRandomDebrisBurst"},
        {0x4325c8, "aiRoutePatchLandmarkTower"},   {0x43bd74, "worldSectionPolyReset"},
        {0x45052c, "fxSpritesDraw"},               {0x451458, "fxSpritesReset"},
        {0x451604, "explodeStoreDebrisAnimation"}, {0x45186c, "fxImpactParticlesDraw"},
        {0x451bf0, "fontCharWidth"},               {0x451f28, "fontPrintCenteredXY"},
        {0x4534c8, "light_flicker_tick"},          {0x453538, "carPartsSpin"},
        {0x453e90, "slamClawRegister"},            {0x457138, "fx_splash_at"},
        {0x457314, "fx_pooled_blast"},             {0x457398, "fxTargetHitAt"},
        {0x45b488, "aiDifficultySpeedScale"},      {0x45ba64, "playerCarReset"},
        {0x45c350, "demoWatchNextAiCar"},          {0x47070c, "sceneChoiceStep"},
    };
    for (const auto& r : rows) {
        // An unbound address ends the test here, before the next line builds a std::string from
        // rt_name's result, which must not be null.
        ASSERT_TRUE(rt_is_bound(r.address)) << std::hex << r.address;
        // Wrapping the name in std::string compares the text; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(rt_name(r.address)), r.name) << std::hex << r.address;
    }
}

} // namespace
} // namespace world_rows_test
