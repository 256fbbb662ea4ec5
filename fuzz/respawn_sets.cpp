// The computer cars' start sets read out of the mapped game image: the first
// 4096 bytes are the image's headers, the rest is code and data at the start
// sets' own address. The header check bounds the copy by the image limit, and
// the symbolic run reads only through the image reader, whatever the bytes.
#include "game/match/car_sounds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t MAX_COPY = 0x100000;
volatile int32_t sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t headers[mtr::HEADERS] = {};
    memcpy(headers, data, size < sizeof headers ? size : sizeof headers);
    const int64_t copy_size = respawn_image_size(headers);
    if (copy_size < 0)
        return 0;
    if (uint64_t(copy_size) < mtr::HEADERS || uint64_t(copy_size) + 0x400000 > mtr::IMAGE_LIMIT)
        abort();
    if (uint64_t(copy_size) > MAX_COPY)
        return 0;
    std::vector<uint8_t> copy(size_t(copy_size), 0);
    memcpy(copy.data(), headers, sizeof headers);
    const uint64_t code = mtr::CODE - 0x400000;
    if (size > mtr::HEADERS && code < copy.size()) {
        const uint64_t room = copy.size() - code, tail = size - mtr::HEADERS;
        memcpy(copy.data() + code, data + mtr::HEADERS, size_t(tail < room ? tail : room));
    }
    respawn_image_as_file(copy.data(), copy.size());
    respawn_table table;
    char msg[mtr::MESSAGE] = {};
    if (respawn_table_load(&table, copy.data(), copy.size(), msg, sizeof msg) == 0)
        sink = table[7][3].viewer;
    else if (msg[0] == 0)
        abort();
    return 0;
}
