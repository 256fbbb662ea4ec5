#include "bind/host_sync.h"

#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstdio>
#include <cstdlib>

const char* host_data_folder()
{
    const char* dir = getenv("KX5_DATA");
    return dir && *dir ? dir : "disc/files";
}

void host_sync(const char* stop_text)
{
    if (!kx5_math_tables_loaded()) {
        const char* dir = host_data_folder();
        char sine[1024], exe[1024];
        snprintf(sine, sizeof sine, "%s/SINTAB.DAT", dir);
        snprintf(exe, sizeof exe, "%s/KX5.EXE", dir);
        if (kx5_math_load_tables(sine, exe) != 0)
            rt_stop(stop_text, 0);
    }
    kx5_set_frame_ticks60(uint32_t(int16_t(g_rd16(GAME_TICKS60))));
    kx5_set_frame_fps(int32_t(g_rd32(GAME_FPS)));
}
