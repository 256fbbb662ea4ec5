// The binding table of game/render/debris.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/debris.h"
#include "game/render/debris_draw.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

// Connects the debris code with the game in both directions. The small callbacks let native debris
// code allocate, list, configure and draw objects through the game's own routines, and the
// adapters below let the game start, update, draw and capture debris natively. The callbacks
// travel in a debris_ctx, built for each call that needs it; drawing uses a shared polygon context
// instead, and capturing takes neither.
uint32_t guest_alloc(void*) { return game_call(gf::cs_alloc); }
void guest_list_add(void*, uint32_t o) { game_call(gf::cs_list_add, o); }
void guest_set_draw(void*, uint32_t o, uint32_t flag) { game_call(gf::cs_set_draw_enable, o, flag); }
void guest_set_model(void*, uint32_t o, uint32_t model) { game_call(gf::cs_set_model, o, model); }
void guest_draw_unculled(void*, uint32_t o) { game_call(gf::render_draw_object_unculled, o); }
uint32_t guest_random(void*) { return game_call(gf::crt_rand); }

// The game's routine takes guest addresses, so both vectors pass through a 32-byte guest frame:
// input in bytes 0 to 11, result in bytes 16 to 27. The result has to be read before the frame is
// popped.
void guest_normalize(void*, const int32_t* v, int32_t* out)
{
    const uint32_t frame = rt_frame_push(32);
    g_write(frame, v, 12);
    game_call(gf::vec_normalize_4096, frame, frame + 16);
    g_read(frame + 16, out, 12);
    rt_frame_pop(32);
}

// Loads the maths library first, so whoever gets a context can rely on it. The initialisers go by
// position and must follow the field order of debris_ctx; the closing null is the user pointer,
// which the callbacks here ignore.
debris_ctx guest_ctx()
{
    kx5_math_ensure_loaded();
    return {guest_alloc,  guest_list_add, guest_set_draw,  guest_set_model, guest_draw_unculled,
            guest_random, guest_normalize, nullptr};
}

// The callbacks record of the game's services, around one call.
struct debris_scope {
    // Built together with the scope. It is const and there is nothing to store afterwards, unlike
    // a scope that carries guest state.
    const debris_ctx ctx = guest_ctx();
    const debris_ctx* context() const { return &ctx; }
};

// For arguments that are guest addresses: the mask keeps them within the guest range, and zero
// stays zero.
uint32_t address(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i) & GUEST_MASK;
}

// For plain numbers, read as signed: 0xFFFFFFFF becomes -1.
int32_t arg(const uint32_t* w, int n, int i)
{
    return int32_t(rt_arg(w, n, i));
}

uint64_t b_debris_break_model(const uint32_t* w, int n)
{
    const debris_ctx ctx = guest_ctx();
    en_debris_break_model(&ctx, address(w, n, 0), address(w, n, 1), address(w, n, 2), address(w, n, 3),
                          arg(w, n, 4), arg(w, n, 5));
    return 0;
}

uint64_t b_debris_burst_at(const uint32_t* w, int n)
{
    const debris_ctx ctx = guest_ctx();
    // Five addresses, three signed numbers, then word 8 passed on as it came.
    en_debris_burst_at(&ctx, address(w, n, 0), address(w, n, 1), address(w, n, 2), address(w, n, 3),
                       address(w, n, 4), arg(w, n, 5), arg(w, n, 6), arg(w, n, 7), rt_arg(w, n, 8));
    return 0;
}

uint64_t b_debris_start_burst(const uint32_t* w, int n)
{
    const debris_ctx ctx = guest_ctx();
    // The last word is an address again, after the numbers, so the order of helpers here must
    // match the game's argument order.
    en_debris_start_burst(&ctx, address(w, n, 0), address(w, n, 1), address(w, n, 2), arg(w, n, 3), arg(w, n, 4),
                          arg(w, n, 5), rt_arg(w, n, 6), address(w, n, 7));
    return 0;
}

// One context, as the drawing is not reentrant.
poly_ctx draw_ctx;

uint64_t b_debris_draw(const uint32_t* w, int n)
{
    const uint32_t R = address(w, n, 0);
    // poly_in and poly_out bracket the drawing with the same context and the same R; keep the
    // three calls in this order.
    poly_in(&draw_ctx, R);
    en_poly_debris(&draw_ctx, DB_BURSTS, debris_root & GUEST_MASK);
    poly_out(&draw_ctx, R);
    return 0;
}

uint64_t b_debris_capture(const uint32_t* w, int n)
{
    en_debris_capture(address(w, n, 0), arg(w, n, 1), address(w, n, 2));
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_debris)
{
    rt_bind(0x489a00, bind::call<en_debris_init, debris_scope>, "debrisInit", 0);
    rt_bind(0x489a70, bind::call<en_debris_clear, debris_scope>, "debrisClear", 0);
    rt_bind(0x489ab0, bind::call<en_debris_update, debris_scope>, "debrisUpdateChunks", 0);
    rt_bind(0x489d20, b_debris_draw, "fxDebrisDraw", 1);
    rt_bind(0x48a488, b_debris_break_model, "debrisBreakModel", 6);
    rt_bind(0x48a738, b_debris_burst_at, "debrisBurstAt", 9);
    rt_bind(0x48a8b8, b_debris_start_burst, "debrisStartBurst", 8);
    rt_bind(0x48b3f8, b_debris_capture, "debrisCaptureModel", 3);
}
