// The virtual pad's script parser over arbitrary text: no step, however long
// or malformed, reads outside the text, and every stored step holds a control
// of the table and a value within the signed 16-bit range (an unplug step
// none and no hold).
#include "host/dx/input_joy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    joy_pad_step steps[JOY_PAD_STEPS];
    int n = joy_pad_parse(text.c_str(), steps, JOY_PAD_STEPS, 0);
    if (n < 0 || n > JOY_PAD_STEPS)
        abort();
    for (int i = 0; i < n; i++) {
        const joy_pad_step& s = steps[i];
        if (s.kind != 0 && s.kind != 1 && s.kind != JOY_STEP_UNPLUG)
            abort();
        if (s.control < 0 || s.control > (s.kind == 0 ? 14 : s.kind == 1 ? 5 : 0))
            abort();
        if (s.kind == JOY_STEP_UNPLUG && (s.value != 0 || s.hold != 0))
            abort();
        if (s.value < -32768 || s.value > 32767 || s.state != 0)
            abort();
    }
    return 0;
}
