/*
 * Readies the math library for an adapter: loads its two table files from the data folder if they
 * are missing, then hands it the frame's ticks and rate.
 */
#include "bind/host_sync.h"

#include "game/engine/clock.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"

#include <cstdio>
#include <cstdlib>

const char* host_data_folder()
{
    // A KX5_DATA that is set but empty counts as unset, so the paths never start at the root.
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
    // The game reads the ticks' 16 bits as signed.
    kx5_set_frame_ticks60(uint32_t(int16_t(clock_words::ticks60.get())));
    kx5_set_frame_fps(int32_t(clock_words::fps.get()));
}
