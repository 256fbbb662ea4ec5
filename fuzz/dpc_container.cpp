// The model-container reader over containers of any bytes: relocation (with
// and without a texture shift), mesh enumeration and polygon decoding never
// touch a byte outside the container, and relocating a relocated subtree
// again ends as well.
#include "game/render/models.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void on_mesh(void* user, const uint8_t* data, const dpc_mesh_info* m)
{
    const size_t length = *static_cast<size_t*>(user);
    dpc_decoded_poly p;
    if (m->polys < length)
        dpc_poly_decode(data, length, m->polys, &p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so the sanitizer sees any read past its end.
    std::vector<uint8_t> file(data, data + size);
    size_t length = size;
    dpc_for_each_mesh(file.data(), length, file.size() >= 16 ? uint32_t(data[12] | data[13] << 8) << 16 : 0, on_mesh,
                      &length);
    dpc_header h;
    if (dpc_read_header(file.data(), length, &h) == 0)
        dpc_for_each_mesh(file.data(), length, h.link_base, on_mesh, &length);
    const uint16_t shift = size > 0 ? data[size - 1] : 0;
    if (dpc_relocate(file.data(), length, 0x1000000, shift) >= 0 && dpc_read_header(file.data(), length, &h) == 0)
        dpc_relocate_tree(file.data(), length, 0x1000000, h.link_base, 0x1000000 + 24, shift);
    for (size_t off = 0; off + 24 <= size && off < 256; off += 4) {
        dpc_decoded_poly p;
        dpc_poly_decode(file.data(), length, off, &p);
    }
    return 0;
}
