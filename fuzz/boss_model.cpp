// The playable boss's level model as the loader leaves it in guest memory
// (any bytes): gathering each root's children under a group node reads and
// writes guest memory only through the bounded accessors, whatever the root
// table and the nodes' words say.
#include "game/render/models.h"
#include "game/shell/context.h"
#include "game/shell/game_setup.h"
#include "game/shell/hidden_cars.h"
#include "game/shell/hooks.h"
#include "host/runtime/guest_mem.h"
#include "no_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint32_t CONTAINER = 0x1100000;
constexpr size_t MAX_BYTES = 0x10000;

} // namespace

// The option on, and no settings file read or written.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    setenv("KX5_PLAY_MORROWGAST", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = rt_mem_reserve() == 0;
    if (!ready || size > MAX_BYTES)
        return 0;
    g_fill(CONTAINER, 0, MAX_BYTES);
    g_write(CONTAINER, data, size);
    the_game_setup.player_count() = 1;
    the_game_setup.player_cars()[0] = QC_BOSS;
    g_write(QC_LOADED_PATH, "CARSDB\\BB.DPC", 14);
    qolc_level_load(1);
    qolc_model_loaded(CONTAINER);
    qolc_level_load(0);
    return 0;
}
