// Adapters of the readers of the game's data formats: texture-page
// containers and TIM images, each read in guest memory from its address to
// the end of the block.
#include "game/engine/texture_page_files.h"
#include "game/engine/texture_pages.h"
#include "game/engine/tim.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace {

tpc_table table;

uint64_t b_tpc_register(const uint32_t* w, int n)
{
    const uint32_t container = rt_arg(w, n, 0) & GUEST_MASK;
    const int append = n >= 2 && rt_arg(w, n, 1) != 0;
    if (!append)
        game_call(gf::tex_pages_free);
    // Only the software road draws from the tables, and it wants them in its pixel format
    // (pixel mode 1 is RGB565).
    const int convert = game_call(gf::hw3d_flag) == 0 && game_call(gf::display_pixel_mode) == 1;
    g_read(EN_TEXTURE_HEADER, table.header, sizeof table.header);
    g_read(EN_TEXTURE_PAGES, table.entry, sizeof table.entry);
    // The game goes on with whatever lies there; a file that does not hold
    // its pages whole is named once.
    rt_file_block file;
    if (rt_file_block_at(container, &file) && file.at == container && file.opened && file.bytes != 0 &&
        !tpc_whole(g_span(container, file.bytes).data(), file.bytes))
        rt_file_unread_at(container, RT_FILE_DAMAGED);
    const int32_t r = tpc_register(table, g_span(container, g_room(container)).data(), g_room(container), container, append, convert);
    g_write(EN_TEXTURE_HEADER, table.header, sizeof table.header);
    g_write(EN_TEXTURE_PAGES, table.entry, sizeof table.entry);
    return uint32_t(r);
}

uint64_t b_tim_parse_headers(const uint32_t* w, int n)
{
    const uint32_t image = rt_arg(w, n, 0);
    tim_block clut, pixels;
    const uint64_t end = tim_parse_headers(g_span(image, g_room(image)).data(), g_room(image), &clut, &pixels);
    g_write(rt_arg(w, n, 1), &clut, sizeof clut);
    g_write(rt_arg(w, n, 2), &pixels, sizeof pixels);
    return uint32_t(image + uint32_t(end));
}

uint64_t b_tim_convert_pixels(const uint32_t* w, int n)
{
    const uint32_t mode = game_call(gf::display_pixel_mode);
    const int32_t count = int32_t(rt_arg(w, n, 1));
    if (n < 2 || count <= 0)
        return 0;
    // Pixels past the end of guest memory are left out.
    const uint32_t at = rt_arg(w, n, 0);
    tim_convert_pixels(g_span(at, g_room(at)).data(), std::min<uint64_t>(uint64_t(count), g_room(at) / 2), mode != 0);
    return 0;
}

} // namespace

static_assert(sizeof(tpc_table::entry) == EN_TEXTURE_PAGES_BYTES);

RT_BIND_TABLE(formats)
{
    rt_bind(0x474060, b_tim_parse_headers, "tim_parse_headers");
    rt_bind(0x496fd8, b_tpc_register, "tpc_register");
    rt_bind(0x4978d8, b_tim_convert_pixels, "tim_convert_pixels");
}
