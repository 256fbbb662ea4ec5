// The terrain loaders over an arena file of any length: the first byte picks
// the arena (11 and above are refused), the second the RMP or GRP loader, the
// rest is the file. Nothing is written outside the tables, and the zone
// block's index bytes stay inside what they index.
#include "game/terrain/arena_files.h"
#include "no_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct file {
    const uint8_t* data;
    size_t size;
    size_t scratch;
};

int32_t build_path(void*, char* path, const char* name, int32_t)
{
    strncpy(path, name, 299);
    return 0;
}

int32_t load(void* user, uint8_t* dest, const char*)
{
    const file* f = static_cast<const file*>(user);
    memcpy(dest, f->data, f->size < f->scratch ? f->size : f->scratch);
    return int32_t(f->size);
}

} // namespace

// A file cut short is told of under its name, which takes the data folder:
// the settings stay off, as in every target.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<uint8_t> tiles(RMP_BYTES), grp_block(GRP_BYTES), scratch(RMP_BYTES);
    int32_t tile_count = -5, extra = -5, zones = -5;
    file f{data + 2, size - 2, scratch.size()};
    const terrain_load_ctx c{&tile_count, &extra,         tiles.data(), &zones, grp_block.data(),
                             scratch.data(), build_path, load,         &f};
    const uint32_t arena = data[0] % 13;
    const int32_t r = data[1] & 1 ? world_terrain_load_grp(arena, &c) : world_terrain_load_rmp(arena, &c);
    if ((r == 0) != (arena < uint32_t(TERRAIN_ARENAS)))
        abort();
    const grp_data layout{}; // at address 0: a field's address is its offset in the block
    if (grp_block[layout.zone_count().address()] > GRP_ZONES_MAX)
        abort();
    for (uint32_t z = 0; z < GRP_ZONES_MAX; z++)
        if (grp_block[layout.first_tiles()[z].address()] >= RMP_TILES_MAX ||
            grp_block[layout.last_tiles()[z].address()] >= RMP_TILES_MAX)
            abort();
    return 0;
}
