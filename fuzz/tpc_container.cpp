// Texture-page registration, the check of a file's pages and the
// page-to-colour conversion on arbitrary containers: the first byte chooses a new table or an append (after some
// pages) and the conversion to RGB565; the rest is the container.
#include "game/engine/texture_page_files.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const size_t length = size - 1;
    // Exactly the container's bytes, writable: the conversion works in place.
    std::unique_ptr<uint8_t[]> container(new uint8_t[length ? length : 1]);
    memcpy(container.get(), data + 1, length);
    auto table = std::make_unique<tpc_table>();
    table->head(TPC_HEADER.count()) = options & 0x80 ? 600 : 3;
    table->head(TPC_HEADER.next_free()) = uint32_t(options >> 2 & 31) * 17;
    const uint32_t guest = 0x1000000;
    // Whether the file holds its pages reads every record's length within the bytes.
    tpc_whole(container.get(), length);
    const int32_t r = tpc_register(*table, container.get(), length, guest, options & 1, options & 2);
    if (r < 0 && r != -3)
        return 0;
    const uint32_t pages = std::min<uint32_t>(table->head(TPC_HEADER.next_free()), EN_TEXTURE_COUNT);
    std::vector<uint32_t> colours;
    std::vector<uint8_t> alpha;
    for (uint32_t p = 0; p < pages; p++) {
        const uint64_t count = uint64_t(table->entry[p][TPE_WIDTH]) * table->entry[p][TPE_HEIGHT];
        if (count > length)
            continue; // refused before any write
        colours.resize(count);
        alpha.resize(count);
        tpc_page_rgba(table->entry[p], container.get(), length, guest, colours.data(), alpha.data());
    }
    return 0;
}
