// Sprite models and 4-bit images of any bytes: rectangles are written only
// into the room the caller gave for them, and no image is read past its slot.
#include "game/render/sprites.h"

#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t NODE = 0x1000000, OUT = 0x2000000;
constexpr uint32_t GUARD = 16;

struct file {
    const uint8_t* data;
    size_t size, at;
};

uint32_t f_open(void* user, uint32_t)
{
    const file* f = static_cast<file*>(user);
    return f->size > 0 && f->data[0] == 0xff ? 0xffffffff : 1;
}

uint32_t f_read(void* user, uint32_t, uint32_t dest, uint32_t count)
{
    // A read into the slots that runs past the slot it starts in is the fault this guards.
    if (dest >= IMG_SLOTS && dest < IMG_NEXT_SLOT &&
        ((dest - IMG_SLOTS) % IMG_SLOT_SIZE) + uint64_t(count) > IMG_SLOT_SIZE)
        abort();
    file* f = static_cast<file*>(user);
    const size_t n = std::min<size_t>(count, f->size - f->at);
    g_write(dest, f->data + f->at, n);
    f->at += n;
    return uint32_t(n);
}

void f_close(void*, uint32_t) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int reserved = rt_mem_reserve();
    if (reserved != 0 || size < 2)
        return 0;
    const uint8_t mode = data[0], arg = data[1];
    data += 2;
    size -= 2;
    if (mode & 1) {
        file f{data, size, 0};
        const image_io io{f_open, f_read, f_close, &f};
        g_wr8(IMG_NEXT_SLOT, uint8_t(arg % 7));
        en_load_4bit_clut(&io, NODE, OUT, OUT + 4, OUT + 8);
        return 0;
    }
    // The bytes are the node and whatever its pointers reach near it.
    g_fill(NODE, 0, 0x10000);
    g_write(NODE, data, std::min<size_t>(size, 0x10000));
    const uint32_t room = sprite_rect::size * arg;
    g_fill(OUT, 0xcc, room + GUARD);
    const uint32_t n = (mode & 2) ? en_sprite_parse_2d(NODE, OUT, arg) : en_sprite_parse_rects(NODE, OUT, arg);
    if (n > arg)
        abort();
    for (uint32_t i = 0; i < GUARD; i++)
        if (g_rd8(OUT + room + i) != 0xcc)
            abort();
    return 0;
}
