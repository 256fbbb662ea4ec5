/*
 * Drives a front-end Scene kept in guest memory, reaching the game's functions through numbered
 * services. mt_scene_init must come first, since it fills the buffer bases, counts and flags that
 * the loop in mt_scene_run reads. Each frame switches buffers, runs the active commands,
 * dispatches events and then lets mt_scene_draw paint if the redraw flag is up. The loop ends once
 * the Scene's done flag is set, and the stored result names the next screen.
 */
#include "game/match/scene_frame.h"

#include "game/guest/ordering_table_record.h"
#include "game/shell/scenes.h"

#include <initializer_list>
#include <utility>

namespace {

// The Scene draws into two ordering-table records in turn, this far apart.
constexpr uint32_t TABLE_STRIDE = 0x8010;
// The IEEE 754 bits of 1.0f. Services take 32-bit words, so a float argument travels as its bit
// pattern.
constexpr uint32_t FLOAT_ONE = 0x3f800000;

// Service K with exactly the words of its game function.
template <int K, class... W> uint32_t call(const scene_services* s, W... words)
{
    // Class services have no fixed callee and must go through class_call. For the others,
    // scene_callee_of skips the class services: SS_TICS_TO_RATE is service 16 but callee 14. The
    // host is still handed K.
    static_assert(!scene_class_service(K));
    const auto w = game_fn_table_args<scene_callees, scene_callee_of(K)>(words...);
    return s->call(s->user, K, w.data(), w.count);
}

// The run (the command) and the draw (the entry and the ordering-table record)
// of an entry, through its class.
uint32_t class_call(const scene_services* s, int k, std::initializer_list<uint32_t> w)
{
    return s->call(s->user, k, w.begin(), int(w.size()));
}

// Carries the services through the untyped user pointer of scene_dispatch_events. It lives on
// mt_scene_run's stack, so it is valid only during that run.
struct run_ctx {
    const scene_services* s;
};

void run_command(void* user, uint32_t command)
{
    class_call(static_cast<run_ctx*>(user)->s, SS_RUN_COMMAND, {command});
}

// The count comes from guest memory, so it is also bounded by the list's capacity N; a zero or
// negative count draws nothing.
template <size_t N>
void draw_list(int32_t n, guest::array<uint32_t, N> list, uint32_t ot, const scene_services* s)
{
    for (int32_t i = 0; i < n && i < int32_t(N); i++)
        class_call(s, SS_DRAW_ENTRY, {list[size_t(i)], ot});
}

} // namespace

void mt_scene_init(uint32_t address, uint32_t home, uint32_t back, uint32_t idle, uint32_t fifth,
                   const scene_services* s)
{
    const scene sc{address};
    const uint32_t ot = call<SS_SCREEN_BUFFER>(s);
    sc.ot_base() = ot;
    // In-use starts equal to the base, and mt_scene_run switches before drawing, so the first
    // frame uses the record at base + TABLE_STRIDE.
    sc.ot_in_use() = ot;
    const uint32_t ot_b = call<SS_SCREEN_BUFFER>(s);
    sc.packet_base() = ot_b;
    sc.packet_in_use() = ot_b;
    for (size_t i = 0; i < 3; i++) {
        sc.view_position()[i] = 0;
        sc.view_angles()[i] = 0;
    }
    sc.last_argument() = fifth;
    // Raised so that the first frame draws; mt_scene_draw returns at once while this is 0.
    sc.redraw() = 1;
    const int32_t rect[4] = {1, 1, 639, 479};
    for (size_t i = 0; i < 4; i++)
        sc.redraw_rect()[i] = rect[i];
    call<SS_VIEW_INIT>(s);
    call<SS_ROOT_INIT>(s);
    call<SS_VIEW_CREATE>(s, 0, 0, 0, FLOAT_ONE, FLOAT_ONE, 70, 35);
    call<SS_VIEW_SELECT>(s, 0);
    for (uint32_t j = 0; j < 3; j++)
        call<SS_LIGHT_POS>(s, 0, j, 255, 255, 255);
    for (uint32_t j = 0; j < 3; j++)
        call<SS_LIGHT_DIRECTION>(s, 0, j, 200, 30);
    call<SS_MODEL_POSITION>(s, 0, 32, 32, 32);
    sc.leave_kind() = 0;
    sc.done() = 0;
    sc.selection() = 0;
    sc.image() = 0;
    // Each element is a guest reference, so assigning to the loop's copy clears the Scene's own
    // field.
    for (auto count : {sc.aux_count(), sc.decor_count(), sc.item_count(), sc.action_count(), sc.active_count(),
                       sc.event_count()})
        count = 0;
    sc.initialised() = 1;
    sc.cleared()[0] = 0;
    sc.cleared()[1] = 0;
    sc.two_pass() = 0;
    // 60 means uncapped: mt_scene_run waits only for caps below 60.
    sc.frame_cap() = 60;
    sc.home() = home;
    sc.back() = back;
    sc.idle() = idle;
}

// The done flag is tested between frames only, so the frame in which a command sets it still
// dispatches its events and draws.
uint32_t mt_scene_run(uint32_t address, const scene_services* s)
{
    const scene sc{address};
    call<SS_CAM_POS>(s, sc.view_position().address(), 0);
    call<SS_CAM_ANGLES>(s, sc.view_angles().address(), 0);
    call<SS_INPUT_POLL>(s);
    call<SS_INPUT_RESET>(s);
    scene_post_event(address, EV_START, 0);
    uint32_t t0 = call<SS_CLOCK>(s);
    run_ctx ctx{s};
    while (sc.done() == 0) {
        call<SS_FLIP_FRAME>(s);
        const std::pair<guest::ref<uint32_t>, guest::ref<uint32_t>> pairs[] = {{sc.ot_base(), sc.ot_in_use()},
                                                                             {sc.packet_base(), sc.packet_in_use()}};
        // Alternates each record between its two places: base, base + 0x8010, base again. The
        // assignment writes through to the Scene.
        for (const auto& [base, in_use] : pairs)
            in_use = in_use == base ? base + TABLE_STRIDE : base.get();
        // A command that finishes leaves the list: the next one moves into its place.
        const auto active = sc.active();
        // The count is read again on each turn because a command may change the list while it
        // runs.
        for (int32_t i = 0; i < sc.active_count() && i < int32_t(active.size()); i++)
            class_call(s, SS_RUN_COMMAND, {active[size_t(i)]});
        scene_dispatch_events(address, run_command, &ctx);
        mt_scene_draw(address, sc.ot_in_use(), s);
        const int32_t cap = sc.frame_cap();
        // The rate is worked out from the time since t0. With a cap of 30, a frame measuring 45
        // keeps flipping and measuring again until the rate is 30 or less.
        int32_t rate = int32_t(call<SS_TICS_TO_RATE>(s, call<SS_CLOCK>(s) - t0));
        // The cap waits on vertical blanks, never in a busy loop.
        while (cap < 60 && rate > cap) {
            call<SS_FLIP_N>(s, 0);
            rate = int32_t(call<SS_TICS_TO_RATE>(s, call<SS_CLOCK>(s) - t0));
        }
        call<SS_TIMER_UPDATE>(s);
        // Taken after the wait, so the next frame's measurement leaves this one's waiting out.
        t0 = call<SS_CLOCK>(s);
    }
    return sc.result();
}

void mt_scene_draw(uint32_t address, uint32_t ot, const scene_services* s)
{
    const scene sc{address};
    if (sc.redraw() == 0)
        return;
    const image_record image{sc.image()};
    // The picture goes down before the 3D frame begins, and only once mt_scene_image_load has
    // marked it loaded.
    if (image && image.loaded() != 0)
        call<SS_BG_DRAW>(s, ot != call<SS_SCREEN_BUFFER>(s) ? 1u : 0u, image.value(), 0, 0);
    call<SS_FRAME_BEGIN>(s);
    const ordering_table table{ot};
    table.packet_ptr() = table.packet_start();
    call<SS_TABLE_CLEAR>(s, ot, 4096);
    // Two passes flush the decor under view 0 before the table is cleared and reused for the items
    // under view 1. A single pass collects both in one table and flushes once.
    if (sc.two_pass() != 0) {
        call<SS_VIEW_SELECT>(s, 0);
        draw_list(sc.decor_count(), sc.decor(), ot, s);
        call<SS_LIST_FLUSH>(s, table.entry0());
        call<SS_TABLE_CLEAR>(s, ot, 4096);
        call<SS_VIEW_SELECT>(s, 1);
    } else {
        draw_list(sc.decor_count(), sc.decor(), ot, s);
    }
    draw_list(sc.item_count(), sc.items(), ot, s);
    call<SS_LIST_FLUSH>(s, table.entry0());
    call<SS_FRAME_END>(s);
    call<SS_PRESENT_RECT>(s, sc.redraw_rect().address());
    // Lowered only after presenting; later frames skip drawing until something raises it again.
    sc.redraw() = 0;
}

uint32_t mt_scene_hit(uint32_t address, int32_t x, int32_t y)
{
    const scene_item entry{address};
    if (entry.hot_flag() != 0) {
        const int32_t l = entry.hot()[0], t = entry.hot()[1], r = entry.hot()[2], b = entry.hot()[3];
        return l < x && x < r && t < y && y < b ? 1 : 0;
    }
    const uint32_t poly = entry.polygon();
    const int32_t n = entry.vertex_count();
    if (n <= 0)
        return 0;
    // The point must lie on the non-negative side of every edge, so the polygon has to be convex
    // and wound one way. For (0,0), (10,0), (10,10), (0,10), the first edge gives 50 for point
    // (5,5) and -10 for (5,-1), which misses. The last vertex joins back to the first.
    for (int32_t i = 0; i < n; i++) {
        const hit_vertex a = guest::element<hit_vertex>(poly, i);
        const hit_vertex b = guest::element<hit_vertex>(poly, i + 1 < n ? i + 1 : 0);
        // Widened to 64 bits so that the coordinate differences cannot overflow.
        const int64_t xa = a.x(), ya = a.y();
        const int64_t xb = b.x(), yb = b.y();
        if ((xb - xa) * (y - ya) - (yb - ya) * (x - xa) < 0)
            return 0;
    }
    return 1;
}

void mt_scene_image_load(uint32_t image, const scene_services* s)
{
    call<SS_BG_LOAD>(s, image, 0);
    image_record{image}.loaded() = 1;
}

uint32_t mt_scene_load_resources(uint32_t, uint32_t n, const scene_services* s)
{
    call<SS_FLIP_N>(s, 0);
    call<SS_LEVEL_FILES>(s, n);
    return 1;
}
