// The binding table of game/render/sprites.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/sprites.h"
#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"

#include <cstring>
#include <initializer_list>

namespace {

// The parsers, printers and palette loader take their addresses through this mask, while counts
// and values are read unmasked with rt_arg.
uint32_t address(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i) & GUEST_MASK;
}

// Sends the packet through the game's AddPrim entry, so whatever is bound there handles it.
void guest_add_prim(void*, uint32_t packet)
{
    game_call(gf::AddPrim, packet);
}

const sprite_ctx SPRITES{guest_add_prim, nullptr};

uint64_t b_sprite_parse_rects(const uint32_t* w, int n)
{
    return en_sprite_parse_rects(address(w, n, 0), address(w, n, 1), rt_arg(w, n, 2));
}

uint64_t b_sprite_parse_2d(const uint32_t* w, int n)
{
    return en_sprite_parse_2d(address(w, n, 0), address(w, n, 1), rt_arg(w, n, 2));
}

uint64_t b_sprite_print_number(const uint32_t* w, int n)
{
    // The number is signed, so the word 0xffffffff prints as -1. The other two words are
    // addresses.
    en_sprite_print_number(&SPRITES, int32_t(rt_arg(w, n, 0)), address(w, n, 1), address(w, n, 2));
    return 0;
}

uint64_t b_sprite_print_number2(const uint32_t* w, int n)
{
    en_sprite_print_number2(&SPRITES, int32_t(rt_arg(w, n, 0)), address(w, n, 1), address(w, n, 2));
    return 0;
}

// The engine's file services, each through a frame of its own for its out-words.
uint32_t io_open(void*, uint32_t name)
{
    // Only the handle is returned. What the open call leaves in this frame is dropped at the pop.
    const uint32_t frame = rt_frame_push(16);
    const uint32_t h = game_call(gf::file_open, name, frame);
    rt_frame_pop(16);
    return h;
}

uint32_t io_read(void*, uint32_t handle, uint32_t dest, uint32_t count)
{
    return game_call(gf::file_read, handle, dest, count);
}

void io_close(void*, uint32_t handle)
{
    game_call(gf::close_handle, handle);
}

uint64_t b_load_4bit_clut(const uint32_t* w, int n)
{
    const image_io io{io_open, io_read, io_close, nullptr};
    // This frame stays pushed for the whole load, because the loader gets its address as scratch
    // space and io_open pushes another one meanwhile. Each pop must match its push in size and
    // order.
    const uint32_t frame = rt_frame_push(16);
    const uint32_t r = en_load_4bit_clut(&io, address(w, n, 0), address(w, n, 1), address(w, n, 2), frame);
    rt_frame_pop(16);
    return r;
}

int ol_split(void*)
{
    return d3d_flag != 0;
}

void ol_clear(void*, uint32_t r, uint32_t g, uint32_t b)
{
    game_call(gf::screen_rect_outline, r, g, b);
}

void ol_viewport(void*, int32_t* rect)
{
    // The service writes to guest memory, so view 0's rectangle lands in a guest frame first. The
    // four words must be copied to the host array before the pop gives the frame up.
    const uint32_t frame = rt_frame_push(16);
    game_call(gf::view_get_rect, 0, frame);
    const guest::array<int32_t, 4> from{frame};
    for (uint32_t k = 0; k < 4; k++)
        rect[k] = from[k];
    rt_frame_pop(16);
}

// The packet is a host buffer but AddPrim takes a guest address, so LP_SIZE bytes are copied into
// a frame that lasts only for the call.
void ol_add_prim(void*, const uint8_t* packet)
{
    const uint32_t frame = rt_frame_push(LP_SIZE);
    g_write(frame, packet, LP_SIZE);
    game_call(gf::AddPrim, frame);
    rt_frame_pop(LP_SIZE);
}

// The initialisers are positional, so their order must follow the fields of outline_ctx.
const outline_ctx OUTLINE{ol_split, ol_clear, ol_viewport, ol_add_prim, nullptr};

// The outline's services, handed ahead of the game's words.
struct outline_scope {
    const outline_ctx* context() const { return &OUTLINE; }
};

} // namespace

RT_BIND_TABLE(engine_sprite)
{
    rt_bind(0x495b8c, bind::call<en_viewport_outline, outline_scope>, "viewport_outline", 3);
    rt_bind(0x4960bc, b_load_4bit_clut, "Load4BitClut", 3);
    rt_bind(0x496d04, b_sprite_parse_rects, "grutilsParseSpriteRects", 3);
    rt_bind(0x496da0, b_sprite_parse_2d, "grutilsParse2DSprite", 3);
    rt_bind(0x496dcc, b_sprite_print_number, "fontSpritePrintCenteredXY", 3);
    rt_bind(0x496ee8, b_sprite_print_number2, "fontSpritePrintNumber", 3);
    rt_bind(0x496fac, bind::call<en_sprite_next_page>, "get_a36c54", 0);
}
