#include "kit/host.h"

#include "bind/gameplay_bridge.h"
#include "game/cars/type_stats.h"
#include "game/combat/route_nodes.h"
#include "game/combat/world_tables.h"
#include "game/match/car_sounds.h"
#include "game/platform/services.h"
#include "game/raster/context.h"
#include "game/shell/context.h"
#include "game/shell/hidden_arenas.h"
#include "game/shell/hidden_cars.h"
#include "game/world/services.h"
#include "host/dx/dx_com.h"
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_mem.h"
#include "host/dx/dx_sdl.h"
#include "host/dx/input_joy.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/gamelib/watcom_crt.h"
#include "host/gamelib/watcom_lib.h"
#include "host/media/cd_audio.h"
#include "host/media/mci.h"
#include "host/media/mci_movie.h"
#include "host/media/snd_mix.h"
#include "host/media/snd_mixer.h"
#include "host/runtime/frame_log.h"
#include "host/runtime/front_screen.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/advapi32/win32_registry.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/kernel32/win32_threads.h"
#include "host/win32/user32/win32_keys.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_user_rest.h"
#include "host/win32/user32/win32_window.h"
#include "host/win32/user32/win_records.h"
#include "host/win32/winmm/win32_mm.h"
#include "kit/net.h"

#include <SDL.h>

namespace kit {

using mkgame::write_sintab;

void reset_host()
{
    // The audio thread stops first: it reads buffers, the CD image and settings.
    snd_mix_reset();
    cd_audio_reset();
    mci_avi_reset();
    mci_reset();
    mixer_reset();
    // Surfaces before the other COM objects (they hold clippers and back
    // buffers); the presenter before the windows whose renderer it uses.
    dd_reset();
    dx_com_reset();
    dx_mem_reset();
    dx_sdl_reset();
    joy_reset();
    // The dialog records with their pictures and the composed overlay, before
    // the windows and the device contexts that draw into them.
    dlg_records_reset();
    w32_window_reset();
    w32_message_reset();
    win32_keys_reset();
    front_screen_reset();
    w32_frame_clock_reset();
    frame_log_reset();
    w32_mm_reset();
    gdi_reset();
    reg_reset();
    w32_memory_reset();
    crt_files_reset();
    w32_handles_reset();
    w32_threads_reset();
    crt_reset();
    gpu_reset();
    kx5_math_reset();
    sh_context_reset(); // its region points into the guest block of the test before
    car_stats_reset();
    wt_reset();
    rt_files_reset();
    respawn_reset();
    world_services_reset(); // where the debris message lay in the image of the test before
    qol_cars_reset(); // its guest blocks lay in the block of the test before
    qol_arenas_reset();
    bridge_reset();     // so does the call bridge's scratch block
    kx5_srand(1); // the generator as the program starts
    core_rt_set_sprintf(crt_sprintf); // the platform library's, as set before main
    rt_binds_clear();
    rt_imports_clear();
    data_dir_reset();
    reset_net();
    settings_reset();
    // Events still queued, virtual joysticks and subsystems go with SDL.
    SDL_Quit();
}

guest_process::guest_process()
{
    reset_host();
    EXPECT_EQ(rt_mem_reserve(), 0);
}

guest_process::~guest_process()
{
    // A game thread that outlives its test would run on into the next one.
    for (uint32_t h = W32_HANDLE_BASE + 4; h < W32_HANDLE_BASE + 4 * W32_HANDLES; h += 4)
        if (auto* t = static_cast<w32_thread*>(w32_handle_get(h, W32_THREAD)); t && !t->finished)
            ADD_FAILURE() << "game thread 0x" << std::hex << h << " still runs at the end of the test";
    reset_host();
    rt_mem_release();
}

int load_image(const pe_builder& pe)
{
    std::vector<uint8_t> image = pe.build();
    return rt_load_image(image.data(), image.size(), "KX5.EXE");
}

void guest_process::load(const pe_builder& pe)
{
    ASSERT_EQ(load_image(pe), 0);
}

std::string guest_process::write_data(const pe_builder& pe)
{
    const std::string exe = data.file("KX5.EXE");
    env.set("KX5_DATA", data.path.c_str());
    data_dir_reset();
    EXPECT_TRUE(pe.write(exe));
    EXPECT_TRUE(write_sintab(data.file("SINTAB.DAT")));
    return exe;
}

void guest_process::start_program(const pe_builder& pe)
{
    const std::string exe = write_data(pe);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(rt_init(exe.c_str()), 0);
}

void guest_process::start_up()
{
    rt_startup();
}

void guest_process::bind(std::initializer_list<rt_table_fn> tables)
{
    rt_binds_clear();
    for (rt_table_fn table : tables)
        table();
}

void guest_process::bind_all()
{
    rt_binds_clear();
    rt_bind_all();
}

void expect_bound_rows(std::span<const bound_row> rows)
{
    EXPECT_EQ(rt_bind_count(), int(rows.size()));
    for (const bound_row& r : rows) {
        SCOPED_TRACE(r.name);
        const rt_binding* b = nullptr;
        for (int i = 0; i < rt_bind_count(); i++)
            if (rt_bindings()[i].address == r.address)
                b = &rt_bindings()[i];
        ASSERT_NE(b, nullptr) << std::hex << r.address;
        EXPECT_STREQ(b->name, r.name);
        if (r.arity >= 0)
            EXPECT_EQ(b->arity, r.arity);
    }
}

} // namespace kit
