// The front-end Scene's frame: set-up, the frame loop that runs its commands
// and events until a command marks it done, drawing, hit tests and pictures.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <array>
#include <cstdint>

// The game functions a Scene frame calls, in the order of its services.
enum scene_service : int {
    SS_RESOLVE, SS_SCREEN_BUFFER, SS_VIEW_INIT, SS_ROOT_INIT, SS_VIEW_CREATE, SS_VIEW_SELECT, SS_LIGHT_POS,
    SS_LIGHT_DIRECTION, SS_MODEL_POSITION, SS_CAM_POS, SS_CAM_ANGLES, SS_INPUT_POLL, SS_INPUT_RESET, SS_CLOCK,
    SS_FLIP_FRAME, SS_RUN_COMMAND, SS_TICS_TO_RATE, SS_FLIP_N, SS_TIMER_UPDATE, SS_BG_DRAW, SS_FRAME_BEGIN,
    SS_TABLE_CLEAR, SS_DRAW_ENTRY, SS_LIST_FLUSH, SS_FRAME_END, SS_PRESENT_RECT, SS_BG_LOAD, SS_LEVEL_FILES,
    SS_COUNT
};
// The resolver and the two services that call through an entry's class.
constexpr bool scene_class_service(int k)
{
    return k == SS_RESOLVE || k == SS_RUN_COMMAND || k == SS_DRAW_ENTRY;
}
// The fixed game functions of the other services, in service order.
using scene_callees =
    game_fn_table<gf::rt_screen_buffer, gf::view_init, gf::cs_root_init, gf::view_create, gf::view_select,
                  gf::light_set_pos, gf::light_set_env_direction, gf::model_set_position, gf::view_set_cam_pos,
                  gf::view_set_cam_angles, gf::input_poll, gf::input_reset_all, gf::clock_us,
                  gf::render_flip_frame, gf::frame_tics_to_rate, gf::display_flip_n, gf::frame_timer_update,
                  gf::bg_tim_draw, gf::frame_begin_3d, gf::ordering_table_clear, gf::display_list_flush,
                  gf::frame_end_3d, gf::present_frame_rect, gf::bg_tim_load, gf::level_files_load>;
// Service k's place among them.
constexpr int scene_callee_of(int k)
{
    int n = 0;
    for (int i = 0; i < k; i++)
        n += scene_class_service(i) ? 0 : 1;
    return n;
}
static_assert(scene_callee_of(SS_COUNT) == scene_callees::size);
// Guest addresses of the services that call one fixed function (0 for the
// resolver and the two that call through an entry's class).
inline constexpr std::array<uint32_t, SS_COUNT> SCENE_SERVICE_ADDRESSES = [] {
    std::array<uint32_t, SS_COUNT> a{};
    for (int k = 0; k < SS_COUNT; k++)
        a[size_t(k)] = scene_class_service(k) ? 0 : scene_callees::addresses[scene_callee_of(k)];
    return a;
}();

// Calls service k with its argument words (SS_RUN_COMMAND: the command;
// SS_DRAW_ENTRY: the entry and the ordering-table record).
typedef uint32_t (*scene_service_fn)(void* user, int k, const uint32_t* words, int count);
struct scene_services {
    scene_service_fn call;
    void* user;
};

// The class of an entry the Scene runs or draws (the word +8 of each).
struct scene_class : guest::record<scene_class, 8> {
    using record::record;
    auto run() const { return field<uint32_t, 0>(); }
    auto draw() const { return field<uint32_t, 4>(); }
};

// A vertex of an entry's hit polygon.
struct hit_vertex : guest::record<hit_vertex, 8> {
    using record::record;
    auto x() const { return field<int32_t, 0>(); }
    auto y() const { return field<int32_t, 4>(); }
};

void mt_scene_init(uint32_t scene, uint32_t home, uint32_t back, uint32_t idle, uint32_t fifth,
                   const scene_services* s);
// Runs frames until the done flag is set; the next screen.
uint32_t mt_scene_run(uint32_t scene, const scene_services* s);
void mt_scene_draw(uint32_t scene, uint32_t ot, const scene_services* s);
// 1 when (x, y) is inside the entry's rectangle (borders out) or polygon (edges in).
uint32_t mt_scene_hit(uint32_t entry, int32_t x, int32_t y);
void mt_scene_image_load(uint32_t image, const scene_services* s);
uint32_t mt_scene_load_resources(uint32_t scene, uint32_t n, const scene_services* s);
