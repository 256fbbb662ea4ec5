// Bitmap resources of the game image: any bytes as a resource's data either
// give a bitmap whose pixels all lie inside its own picture or give 0, and
// StretchDIBits over the same bytes as a BITMAPINFO stays inside guest memory.
#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t MAX_INPUT = 1 << 20;
volatile uint32_t sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = rt_mem_reserve() == 0;
    static std::vector<uint32_t> pixels(64 * 64);
    static gdi_canvas canvas{pixels.data(), 64, 64};
    static uint32_t dc = gdi_dc_for(&canvas, 0, 0);
    if (!ready || size > MAX_INPUT)
        return 0;
    // At the very end of guest memory, so a read past the data runs into the end.
    uint32_t at = uint32_t(GUEST_SIZE - size);
    g_write(at, data, size);
    gdi_canvas out{};
    if (gdi_bitmap_from_dib(at, uint32_t(size), &out)) {
        uint32_t sum = 0;
        for (size_t i = 0; i < size_t(out.width) * size_t(out.height); i++)
            sum += out.pixels[i];
        sink = sum;
        delete[] out.pixels;
    }
    const uint32_t words[] = {dc, 0, 0, 64, 64, 0, 0, 64, 64, at + 40, at, 0, 0xcc0020};
    sink = uint32_t(gdi_stretch_dib_bits(words, 13));
    return 0;
}
