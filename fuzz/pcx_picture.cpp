// PCX headers and scan lines of arbitrary files, decoded with the RGB565
// shifts repeated over every plane the header names.
#include "game/engine/pcx.h"

#include <cstring>
#include <memory>

namespace {

void take_row(void* user, uint32_t, const uint16_t* pixels, uint32_t width)
{
    uint16_t* sum = static_cast<uint16_t*>(user);
    for (uint32_t k = 0; k < width; k++)
        *sum ^= pixels[k];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the bytes given, so a read past them is caught.
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    memcpy(file.get(), data, size);
    pcx_info info;
    if (!pcx_read_header(file.get(), size, &info))
        return 0;
    static const int32_t rgb565[3] = {8, 3, -3};
    std::vector<int32_t> shifts(info.planes);
    for (uint32_t j = 0; j < info.planes; j++)
        shifts[j] = rgb565[j % 3];
    uint16_t sum = 0;
    pcx_decode(file.get(), size, info, shifts, take_row, &sum);
    return 0;
}
