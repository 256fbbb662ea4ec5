// The 3D pipeline's rows: after the binding pass every row answers at its
// address with its name, once.
#include "host/runtime/bind.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <set>

namespace pipeline_tables_test {
namespace {

using PipelineTables = kit::guest_process;

// One expected binding: the address to look up and the name the runtime must report for it. There
// is no word count here, so a row pins the name alone.
struct row {
    uint32_t address;
    const char* name;
};

// The order of the rows has no effect, because each is looked up by its own address; 0x49cec0, for
// instance, stands before 0x48e9b8. Adding or removing a row also means changing the total at the
// end of the test.
const row BUILT[] = {
    {0x489a00, "debrisInit"}, {0x489a70, "debrisClear"}, {0x489ab0, "debrisUpdateChunks"},
    {0x489d20, "fxDebrisDraw"}, {0x48a488, "debrisBreakModel"}, {0x48a738, "debrisBurstAt"},
    {0x48a8b8, "debrisStartBurst"}, {0x48b3f8, "debrisCaptureModel"}, {0x48b460, "meshSetPrimQuadrants"}, {0x48b5a0, "vec_normalize_4096"},
    {0x48b9b4, "camera_load_orient"}, {0x48ba48, "SetTransMatrix"}, {0x48ba84, "camera_load_position"},
    {0x48bb10, "viewport_set_origin"}, {0x48bb94, "viewport_set_width"}, {0x48bbcc, "view_set_size"},
    {0x48c62c, "math_short_to_float_vec"}, {0x48c6b8, "math_int_to_float_vec"}, {0x48c890, "vertex_project"},
    {0x48cca8, "mathMulMatVec2"}, {0x48cd3c, "math_mat_vec_mul_packed"}, {0x48ce88, "copy_words"},
    {0x48d0b8, "dpc_collide"}, {0x49cec0, "car_collide"}, {0x4a0ccc, "dpc_trigger"}, {0x4bca88, "collide_grid_reject"},
    {0x48e9b8, "polygon_renderer"}, {0x48f59c, "frustum_clip_plane"}, {0x48f798, "depth_bucket"},
    {0x48f838, "render_submit_effect"}, {0x48fd54, "render_submit_nonplit"}, {0x49024c, "polygon_light_terms"},
    {0x490780, "billboard_quad"}, {0x4908b0, "line_segment_quad"}, {0x490e74, "water_uv_animate"},
    {0x491018, "display_cmd_build"}, {0x491698, "en9_poly_setup"}, {0x491ee4, "winding_check"},
    {0x492914, "color_interpolate"}, {0x492a40, "entity_setup_render"}, {0x492c3c, "entity_list_head"},
    {0x493880, "level_get_viewport_data"}, {0x4938a4, "view_get_screen_size"}, {0x4938d4, "view_get_rect16"},
    {0x49392c, "view_get_rect"}, {0x493aa4, "viewInit"}, {0x4941f0, "view_resize_all"},
    {0x49433c, "view_border_call"}, {0x494360, "view_get_border"}, {0x4948b4, "viewProc"},
    {0x494bfc, "view_set_target"}, {0x494c3c, "view_set_viewer0"}, {0x494c48, "view_get_entity"},
    {0x494c5c, "view_set_viewer_pos"}, {0x494ca4, "view_get_cam_angles"}, {0x494cc0, "view_get_cam_pos"},
    {0x494cdc, "view_set_cam_angles"}, {0x494d04, "view_cam_pos_addr"}, {0x494d14, "view_cam_angles_addr"},
    {0x494d24, "view_cam_rot_addr"}, {0x494d34, "view_set_cam_pos"}, {0x494d5c, "view_get_cam_target"},
    {0x494d80, "fog_set_color"}, {0x494dc0, "fog_get_color"}, {0x494e64, "view_render_pos_addr"},
    {0x494e84, "view_cam_mat_addr"}, {0x494ec4, "viewSetFixedCamera"}, {0x495050, "light_set"},
    {0x49517c, "lightSetEnvDirection"}, {0x49527c, "light_set_pos"}, {0x495864, "lightGetEnv"},
    {0x495b8c, "viewport_outline"}, {0x4960bc, "Load4BitClut"}, {0x496380, "display_list_flush_hw"},
    {0x4963b4, "prim_queue"}, {0x496680, "ot_insert"}, {0x4966cc, "depth_sort_insert"}, {0x4967f4, "AddPrim"},
    {0x49681c, "display_list_flush"}, {0x496d04, "grutilsParseSpriteRects"}, {0x496da0, "grutilsParse2DSprite"},
    {0x496dcc, "fontSpritePrintCenteredXY"}, {0x496ee8, "fontSpritePrintNumber"}, {0x496fac, "get_a36c54"},
    {0x499984, "clutAnimStartSweep"}, {0x499a34, "clutAnimStartFade"}, {0x499ae8, "clutAnimStopFade"},
    {0x499b00, "clutAnimStartCycle"}, {0x499b9c, "clutAnimRegister"}, {0x499c74, "clutAnimUpdate"},
    {0x499cd4, "clutAnimStepSweep"}, {0x499d80, "clutAnimStepFade"}, {0x499e08, "clutAnimStepCycle"},
    {0x499ee8, "clutAnimNewDef"}, {0x499f50, "clutAnimFindDef"}, {0x499fa4, "clutAnimFindSlot"},
    {0x499ff0, "clutAnimFreeSlot"}, {0x49a020, "clutAnimLastDiffering"}, {0x49f59c, "dpc_walk"},
    {0x4a043c, "csSphereVisible"}, {0x4a09f8, "anim_step_loop"}, {0x4a0a78, "anim_step_pingpong"},
    {0x4a0b08, "anim_step_random"}, {0x4a0b7c, "anim_step_weighted"}, {0x4a0c1c, "anim_pick_delay"},
    {0x4a0c94, "animSetStep"}, {0x4a0dd4, "renderFlipFrame"}, {0x4a0e20, "render_overlays"},
    {0x4a10fc, "renderDrawModel"}, {0x4a1194, "renderDrawObjectUnculled"}, {0x4a1224, "subsys_entities_init"},
    {0x4a129c, "scene_reg_reset"}, {0x4a1314, "scene_set_shift"}, {0x4a1430, "animRegister"},
    {0x4a1488, "scene_anim_queue_off"}, {0x4a1494, "scene_anim_queue_on"}, {0x4a14f0, "scene_set_lists"},
    {0x4aab90, "name_init"},
};

// Two separate checks run for each row: the set shows that the list itself names no address twice,
// and rt_name shows that the runtime knows the address under the listed name. Bindings outside the
// list are not looked at, so other modules can add theirs without a change here.
TEST_F(PipelineTables, EveryRowResolvesOnce)
{
    // The look-ups below read what this pass registers, so it has to run before the loop.
    bind_all();
    // Holds the addresses already met in BUILT. It says nothing about the runtime's own table.
    std::set<uint32_t> seen;
    for (const row& r : BUILT) {
        // insert returns a pair whose second part is false when the address is already in the set,
        // so a repeated row fails here with its address in hex. The check does not end the test,
        // and the remaining rows are still compared.
        EXPECT_TRUE(seen.insert(r.address).second) << std::hex << r.address;
        // A second strong binding of an address stops the program at its look-up.
        ASSERT_NE(rt_name(r.address), nullptr) << std::hex << r.address;
        // Compares the characters, not the pointers, so the two names may be different string
        // objects.
        EXPECT_STREQ(rt_name(r.address), r.name);
    }
    // Pins the length of the list. A repeated address is stored once, so 118 rows with one repeat
    // would give 117 here; a row dropped by accident shows up the same way.
    EXPECT_EQ(seen.size(), 118u);
}

} // namespace
} // namespace pipeline_tables_test
