// The registry-file reader over arbitrary bytes: no line, however long or
// broken, reads outside the input, and what was read is written back as a
// file that reads in again to the very same registry.
#include "host/win32/advapi32/win32_registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reg_reset();
    // A copy of exactly the input's bytes, so any read past them is caught.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    reg_parse(bytes.data(), bytes.size());
    std::string written = reg_file_text();
    reg_reset();
    reg_parse(written.data(), written.size());
    if (reg_file_text() != written)
        abort();
    return 0;
}
