// The movie device's source-size reply read over replies of any bytes: the
// reader stays within the reply, terminator or not.
#include "game/platform/movies.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy without a terminator, so the sanitizer sees any read past its end.
    std::vector<char> reply(data, data + size);
    uint32_t width = 0, height = 0;
    pf_movie_source_size(reply.data(), reply.size(), &width, &height);
    return 0;
}
