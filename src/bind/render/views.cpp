// The binding table of game/render/views.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/views.h"
#include "game/render/scene_objects.h"
#include "game/engine/clock.h"
#include "game/render/ordering_table.h"
#include "game/render/polygons.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

uint32_t arg(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

// Keeps the low 16 bits and extends their sign: 0xffff gives -1, and 0x18000 gives -32768.
int32_t arg16(const uint32_t* w, int n, int i)
{
    return int16_t(rt_arg(w, n, i));
}

// The camera getters and setters see guest memory as a window from 0: bytes
// not wholly inside are not read (a read gives zeros) or not written.
void window_copy(uint32_t dst, uint32_t src, uint32_t n)
{
    // The buffer limits n to 16; the callers here pass 8 or 12. Zeroing it is what makes an
    // unreadable source copy zeros to the destination.
    uint8_t buf[16] = {};
    // The sum is taken in 64 bits so it cannot wrap. A source of 0xfffffffc with n = 12 would come
    // to 8 in 32 bits and pass the test.
    if (uint64_t(src) + n <= GUEST_SIZE)
        g_read(src, buf, n);
    if (uint64_t(dst) + n <= GUEST_SIZE)
        g_write(dst, buf, n);
}

// Whether a field of the record at base lies wholly inside guest memory,
// counted from the base without wrapping.
template <class T>
bool inside(uint32_t base, const guest::ref<T>& field)
{
    // The subtraction recovers the field's offset even if its address wrapped, and the 64-bit sum
    // then shows the overrun. For base 0xfffffff0 and offset 0x20 the address is 0x10, the
    // difference is 0x20 again, and the sum passes 4 GB, so the result is false.
    return uint64_t(base) + (field.address() - base) + sizeof(T) <= GUEST_SIZE;
}

// The index is used as given. Code that reads or writes through the camera checks that v is 0 or 1
// before coming here.
uint32_t cam_of(uint32_t v)
{
    return camera_entities[v];
}

uint64_t b_border_call(const uint32_t* w, int n)
{
    const uint32_t v = arg(w, n, 0);
    // Word 1 is a change, not the new border. The unsigned sum handles negative changes: a border
    // of 10 and the word 0xfffffffe, which is -2, give 8. The result goes through the game's own
    // setter rather than straight into the record.
    game_call(gf::view_set_border, v, uint32_t(view_at(v).border_x().get()) + arg(w, n, 1));
    return 0;
}

uint64_t b_border(const uint32_t* w, int n)
{
    guest::ref<int32_t>{arg(w, n, 1)} = view_at(arg(w, n, 0)).border_x();
    return 0;
}

uint64_t b_rect(const uint32_t* w, int n)
{
    const uint32_t out = arg(w, n, 1);
    // A zero output address means there is nothing to fill in.
    if (out == 0)
        return 0;
    const view_record r{pv_record(arg(w, n, 0))};
    const int32_t x = r.left(), y = r.top();
    // Left, top, right and bottom.
    const guest::array<int32_t, 4> rect{out};
    rect[0] = x;
    rect[1] = y;
    // The record holds a width and a height, while the caller gets edges: left 10 and width 300
    // give right 310. Adding as unsigned makes an overflow wrap instead of being undefined.
    rect[2] = int32_t(uint32_t(x) + uint32_t(r.width().get()));
    rect[3] = int32_t(uint32_t(y) + uint32_t(r.height().get()));
    return 0;
}

uint64_t b_rect16(const uint32_t*, int)
{
    // The view is fixed at 0. Unlike b_rect, this one gives left, top, width and height, each cut
    // to 16 bits.
    const view_record r{pv_record(0)};
    const int32_t rect[4] = {r.left(), r.top(), r.width(), r.height()};
    const guest::array<uint16_t, 4> rect16{PV_RECT16};
    for (uint32_t i = 0; i < 4; i++)
        rect16[i] = uint16_t(rect[i]);
    // The caller gets the address of one shared buffer, so the next call overwrites the values it
    // points to.
    return PV_RECT16;
}

uint64_t b_screen_size(const uint32_t* w, int n)
{
    const view_record r{pv_record(0)};
    guest::ref<int32_t>{arg(w, n, 0)} = r.screen_width();
    guest::ref<int32_t>{arg(w, n, 1)} = r.screen_height();
    return 0;
}

uint64_t b_vp_data(const uint32_t*, int)
{
    // Returns the address of the field in the current view, not its value, so the game reads live
    // data through it.
    return view_at(current_view).scale_x().address();
}

uint64_t b_view_entity(const uint32_t* w, int n)
{
    const uint32_t i = arg(w, n, 0);
    // Two views exist here. An index above 1 falls back to entry 0 instead of failing.
    return view_entities[i <= 1 ? i : 0];
}

uint64_t b_views_init(const uint32_t*, int)
{
    g_fill(PV_DEFAULT_VIEWER, 0, 36);
    last_view = 0;
    return 0;
}

uint64_t b_set_target(const uint32_t* w, int n)
{
    const uint32_t v = arg(w, n, 1);
    // Without a valid view that has a camera, nothing is written.
    if (v > 1 || cam_of(v) == 0)
        return 0;
    const uint32_t t = arg(w, n, 0);
    // A target of 0 selects the default viewer, so the camera's parent is set to that viewer's
    // address rather than cleared.
    const uint32_t value = t ? t : default_viewer.get();
    const scene_object cam{cam_of(v)};
    if (inside(cam.address(), cam.parent()))
        cam.parent() = value;
    return 0;
}

uint64_t b_set_viewer0(const uint32_t* w, int n)
{
    const uint32_t e = arg(w, n, 0);
    // The entity is recorded before the range test, so it becomes viewer 0 even when its depth
    // field lies outside guest memory and is skipped.
    view_entities[0] = e;
    if (inside(e, scene_object{e}.depth()))
        scene_object{e}.depth() = 4094; // all its polygons in the farthest depth bucket
    return 0;
}

uint64_t b_viewer_pos(const uint32_t* w, int n)
{
    const uint32_t v = arg(w, n, 1);
    if (v > 1)
        return 0;
    const scene_object e{view_entities[v]};
    // Copies three words from the game's address into the viewer's position. A view with no viewer
    // is left alone.
    if (e)
        window_copy(e.position().address(), arg(w, n, 0), 12);
    return 0;
}

uint64_t b_get_angles(const uint32_t* w, int n)
{
    const uint32_t v = arg(w, n, 1);
    // Copies 8 bytes from the camera to the game's buffer. For a view above 1 the buffer keeps its
    // old contents, so the caller cannot tell from the return value, which is 0 either way.
    if (v <= 1)
        window_copy(arg(w, n, 0), scene_object{cam_of(v)}.angles().address(), 8);
    return 0;
}

uint64_t b_get_pos(const uint32_t* w, int n)
{
    const uint32_t v = arg(w, n, 1);
    if (v <= 1)
        window_copy(arg(w, n, 0), scene_object{cam_of(v)}.position().address(), 12);
    return 0;
}

uint64_t b_set_angles(const uint32_t* w, int n)
{
    const uint32_t v = arg(w, n, 1);
    // The reverse of the getter: the camera is the destination. A zero camera is refused, as the
    // write would otherwise land near address 0.
    if (v <= 1 && cam_of(v) != 0)
        window_copy(scene_object{cam_of(v)}.angles().address(), arg(w, n, 0), 8);
    return 0;
}

uint64_t b_set_pos(const uint32_t* w, int n)
{
    const uint32_t v = arg(w, n, 1);
    // Same guards as for the angles, with 12 bytes for the three position words.
    if (v <= 1 && cam_of(v) != 0)
        window_copy(scene_object{cam_of(v)}.position().address(), arg(w, n, 0), 12);
    return 0;
}

// The guest address of a field of a view's camera.
template <auto FIELD>
uint64_t b_cam_field(const uint32_t* w, int n)
{
    // FIELD is a scene_object member function that returns a reference. Only its address is taken,
    // so the field itself is not read.
    return (scene_object{cam_of(arg(w, n, 0))}.*FIELD)().address();
}

uint64_t b_cam_target(const uint32_t* w, int n)
{
    const uint32_t v = arg(w, n, 0);
    // The answer 0 covers a bad view, a missing camera and a parent field outside guest memory.
    // After b_set_target with target 0, this returns the default viewer, not 0.
    if (v > 1 || cam_of(v) == 0)
        return 0;
    uint32_t t = 0;
    const scene_object cam{cam_of(v)};
    if (inside(cam.address(), cam.parent()))
        t = cam.parent();
    return t;
}

uint64_t b_render_pos(const uint32_t* w, int n)
{
    const uint32_t i = arg(w, n, 0);
    // Entries are 12 bytes apart: index 1 gives base + 12, and an index above 1 gives the base, as
    // for entry 0.
    return PV_RENDER_POS + (i <= 1 ? 12 * i : 0);
}

uint64_t b_cam_mat(const uint32_t* w, int n)
{
    const uint32_t i = arg(w, n, 0);
    // Matrices are 48 bytes apart, with the same fallback to entry 0.
    return PV_CAM_MAT + (i <= 1 ? 48 * i : 0);
}

uint64_t b_load_rot(const uint32_t* w, int n)
{
    const guest::array<int32_t, 9> m{arg(w, n, 0)};
    // The matrix is fixed point with 4096 as 1.0, so 2048 becomes 0.5 and -4096 becomes -1.0. The
    // product is formed in double and then narrowed to float.
    for (uint32_t i = 0; i < 9; i++)
        float_rotation[i] = float(m[i] * (1.0 / 4096));
    return 0;
}

uint64_t b_load_pos(const uint32_t* w, int n)
{
    const guest::array<int32_t, 3> p{arg(w, n, 0)};
    // Positions are not scaled, unlike the rotation: 4096 stays 4096.0.
    for (uint32_t i = 0; i < 3; i++)
        float_position[i] = float(p[i]);
    return 0;
}

uint64_t b_set_trans(const uint32_t* w, int n)
{
    // The transform's vector, after its matrix.
    g_move(PV_TRANSLATION, matrix_slot{arg(w, n, 0)}.vector().address(), 12);
    return 0;
}

uint64_t b_light_env(const uint32_t* w, int n)
{
    const uint32_t e = arg(w, n, 0);
    // Indices 0 to 3 are valid, and 4 or more gives the first environment.
    return PV_LIGHT_ENVS + (e <= 3 ? PV_LIGHT_ENV_SIZE * e : 0);
}

uint64_t b_light_pos(const uint32_t* w, int n)
{
    // The first two words pass at full width. The others are signed 16-bit values, so upper bits
    // left in those words by the game are ignored. The direction and general setters follow the
    // same split.
    en_light_set_pos(arg(w, n, 0), arg(w, n, 1), arg16(w, n, 2), arg16(w, n, 3), arg16(w, n, 4));
    return 0;
}

uint64_t b_light_dir(const uint32_t* w, int n)
{
    en_light_set_dir(arg(w, n, 0), arg(w, n, 1), arg16(w, n, 2), arg16(w, n, 3));
    return 0;
}

uint64_t b_light_set(const uint32_t* w, int n)
{
    en_light_set(arg(w, n, 0), arg(w, n, 1), arg16(w, n, 2), arg16(w, n, 3), arg16(w, n, 4), arg16(w, n, 5),
                 arg16(w, n, 6));
    return 0;
}

} // namespace

// The address identifies the game function being served, and the adapter must read that function's
// words in order. Names such as "subsys_menu_options" for view_set_border need not match the host
// function, so look an entry up by its address.
RT_BIND_TABLE(engine_view)
{
    rt_bind(0x48b9b4, b_load_rot, "camera_load_orient");
    rt_bind(0x48ba48, b_set_trans, "SetTransMatrix");
    rt_bind(0x48ba84, b_load_pos, "camera_load_position");
    rt_bind(0x48bb10, bind::call<en_viewport_set_origin>, "viewport_set_origin");
    rt_bind(0x48bb94, bind::call<en_viewport_set_width>, "viewport_set_width");
    rt_bind(0x48bbcc, bind::call<en_view_set_size>, "view_set_size");
    rt_bind(0x493880, b_vp_data, "level_get_viewport_data");
    rt_bind(0x4938a4, b_screen_size, "view_get_screen_size");
    rt_bind(0x4938d4, b_rect16, "view_get_rect16");
    rt_bind(0x49392c, b_rect, "view_get_rect");
    rt_bind(0x493aa4, b_views_init, "viewInit");
    rt_bind(0x493ed0, bind::call<setup_level_viewport>, "level_setup_viewport");
    rt_bind(0x4941f0, bind::call<en_view_resize_all>, "view_resize_all");
    rt_bind(0x49433c, b_border_call, "view_border_call");
    rt_bind(0x494360, b_border, "view_get_border");
    rt_bind(0x49437c, bind::call<view_set_border>, "subsys_menu_options");
    rt_bind(0x494610, bind::call<view_create>, "viewCreate");
    rt_bind(0x4948b4, bind::call<en_view_proc>, "viewProc");
    rt_bind(0x494bfc, b_set_target, "view_set_target");
    rt_bind(0x494c3c, b_set_viewer0, "view_set_viewer0");
    rt_bind(0x494c48, b_view_entity, "view_get_entity");
    rt_bind(0x494c5c, b_viewer_pos, "view_set_viewer_pos");
    rt_bind(0x494ca4, b_get_angles, "view_get_cam_angles");
    rt_bind(0x494cc0, b_get_pos, "view_get_cam_pos");
    rt_bind(0x494cdc, b_set_angles, "view_set_cam_angles");
    rt_bind(0x494d04, b_cam_field<&scene_object::position>, "view_cam_pos_addr");
    rt_bind(0x494d14, b_cam_field<&scene_object::angles>, "view_cam_angles_addr");
    rt_bind(0x494d24, b_cam_field<&scene_object::rotation>, "view_cam_rot_addr");
    rt_bind(0x494d34, b_set_pos, "view_set_cam_pos");
    rt_bind(0x494d5c, b_cam_target, "view_get_cam_target");
    rt_bind(0x494d80, bind::call<pv_fog_set>, "fog_set_color");
    rt_bind(0x494dc0, bind::call<pv_fog_colour>, "fog_get_color");
    rt_bind(0x494e64, b_render_pos, "view_render_pos_addr");
    rt_bind(0x494e84, b_cam_mat, "view_cam_mat_addr");
    rt_bind(0x494ec4, bind::call<en_view_fixed_camera>, "viewSetFixedCamera");
    rt_bind(0x495050, b_light_set, "light_set");
    rt_bind(0x49517c, b_light_dir, "lightSetEnvDirection");
    rt_bind(0x49527c, b_light_pos, "light_set_pos");
    rt_bind(0x495864, b_light_env, "lightGetEnv");
}
