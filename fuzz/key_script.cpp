// The key script's reader over arbitrary text (KX5_KEYS): every entry,
// however long or odd, is read without touching memory outside it, and the
// script then plays its frames, its waits met on the way or left waiting.
#include "host/runtime/front_screen.h"
#include "host/runtime/settings.h"
#include "host/win32/user32/win32_keys.h"
#include "no_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

volatile unsigned sink;

// A clock that stands still, for the script and for the waits' time-outs:
// no wait runs out of time, so no run ends.
uint32_t still() { return 1000; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    // A shot step makes its folder: below /dev/null none can be made.
    setenv("KX5_SHOT_DIR", "/dev/null/shots", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The environment holds no terminator: the text ends at the first.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    setenv("KX5_KEYS", text.c_str(), 1);
    settings_reset();
    win32_keys_reset();
    front_screen_reset();
    win32_keys_clock = still;
    win32_keys_wall_clock = still;
    unsigned sum = 0;
    for (int f = 1; f <= 400; f++) {
        if (f == 200)
            front_screen_set(front_screen::lobby);
        win32_keys_frame(f);
        win32_keys_tick();
        const uint8_t* held = win32_keys_scripted();
        for (int i = 0; i < KEYS_SCANCODES; i++)
            sum += held[i];
    }
    sink = sum;
    return 0;
}
