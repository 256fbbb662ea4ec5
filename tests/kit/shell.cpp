#include "kit/shell.h"

#include "game/shell/game_setup.h"
#include "host/runtime/guest_mem.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

void rt_bind_shell();

namespace kit {

using mkgame::game_image;

namespace {

// The names are the ones the log's lines begin with, so a test that asks of() or count() for a
// function must spell it as it stands here.
const struct {
    uint32_t address;
    const char* name;
} round_functions[] = {
    {0x4a0c94, "animSetStep"},        {0x4a1f1e, "debug_printf"},       {0x4931f4, "en2_frame_parity"},
    {0x463e38, "net_send"},           {0x4632b0, "net_is_multiplayer"}, {0x492d90, "en2_cs_alloc"},
    {0x492de4, "en2_cs_set_model"},   {0x492c4c, "en2_cs_list_add"},
    {0x46cc54, "get_flag_520e90"},    {0x46f980, "music_call"},         {0x46f974, "music_call0"},
    {0x46f990, "get_c85058"},         {0x46f988, "get_c8500c"},         {0x46f8b0, "sound_play"},
    {0x4707b0, "carsys_pickup_set_visible"}, {0x42f2dc, "carsys_world_section_disable"},
    {0x450864, "fx_explosion8"},      {0x4508f4, "fx_explosion12"},     {0x450984, "fx_explosion16"},
    {0x450a10, "fx_explosion24"},     {0x450aa0, "fx_explosion48"},     {0x45109c, "fx_smoke"},
    {0x4510e0, "fx_smoke_a8"},        {0x451058, "fx_smoke_small"},     {0x451014, "fx_smoke_a2"},
    {0x4511ec, "fx_smoke_b5"},        {0x4516bc, "fx_impact_debris"},   {0x456fb0, "trackVehicleDestroy"},
    {0x44a40c, "math_jitter_pos"},    {0x4899c2, "crt_rand"},           {0x48a738, "debrisBurstAt"},
    {0x415bc4, "screen_flash_start"}, {0x45c338, "carsys_game_mode"},   {0x42c2d4, "grp_ground_height"},
    {0x48cc14, "math_mat_vec_mul_row"}, {0x48b71c, "math_atan2"},       {0x48c360, "math_build_matrix"},
    {0x45afb4, "carsys_human_count"}, {0x45adac, "carsys_human_pos"},   {0x45afbc, "carsys_human_get"},
    {0x45ae24, "carsys_human_object"}, {0x45b078, "carsys_ai_count"},   {0x45add0, "carsys_ai_pos"},
    {0x45b080, "carsys_ai_get"},      {0x45ae2c, "ai_car_object"},      {0x457398, "fxTargetHitAt"},
    {0x457138, "fx_splash_at"},       {0x436040, "hud_msg_post"},       {0x4931d4, "en2_frame_get_ticks60"},
    {0x470940, "carsys_freeze_set_state"}, {0x48ce88, "copy_words"},    {0x498660, "table_find_114"},
    {0x4632d4, "net_flag_0c"},        {0x45ba64, "playerCarReset"},     {0x45b988, "human_car_by_id"},
    {0x45b9d4, "counter_50e0b4_inc"}, {0x45b9cc, "counter_50e0b4_get"}, {0x45b9dc, "counter_50e0b4_set_by_id"},
    {0x45ba20, "counter_50e0d4_set_by_id"}, {0x44df78, "carFireGuns"},  {0x44df18, "carFireSpecialSlot"},
    {0x44dff8, "carFire0044342c"},    {0x44dfe8, "carFlag84d"},         {0x449ebc, "levelEntityShow"},
    {0x449ef4, "levelEntityHide"},
};

} // namespace

shell_round::shell_round()
{
    write_data(game_image()); // the math tables for the adapters that load them first
    bind({rt_bind_shell});
    for (const auto& f : round_functions)
        log.stand_in(f.address, f.name);
    // Pushed once for the whole fixture; call() only compares the frame top before and after.
    rt_frame_push(16);
}

// Copies the words into a vector because rt_call takes a pointer and a count. The frame check is
// an EXPECT, so a moved frame top fails the test but the result, cut to 32 bits, is still
// returned.
uint32_t shell_round::call(uint32_t address, std::initializer_list<uint32_t> words)
{
    const std::vector<uint32_t> w(words);
    const uint32_t top = rt_frame_top();
    const uint32_t r = uint32_t(rt_call(address, w.data(), int(w.size())));
    EXPECT_EQ(rt_frame_top(), top);
    return r;
}

// Keeps the log's order, whatever the order of the names. The added parenthesis makes the match
// exact: "fx_smoke" finds "fx_smoke(" but not "fx_smoke_a8(". A name given twice yields its lines
// twice.
std::vector<std::string> shell_round::of(std::initializer_list<const char*> names) const
{
    std::vector<std::string> out;
    for (const std::string& l : log.lines)
        for (const char* n : names)
            if (l.rfind(std::string(n) + "(", 0) == 0)
                out.push_back(l);
    return out;
}

void shell_round::set_event_type(uint8_t type)
{
    the_game_setup.level() = type;
}

// The parenthesis keeps music_call0 out of a count of music_call.
size_t shell_round::count(const std::string& name) const
{
    return log.starting(name + "(").size();
}

} // namespace kit
