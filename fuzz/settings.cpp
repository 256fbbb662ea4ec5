// The settings reader over arbitrary bytes: every line, however long or odd,
// is read without touching memory outside it, and the readers answer after.
#include "host/runtime/settings.h"
#include "no_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
volatile unsigned sink;
}

// The store's own load reads the empty /dev/null, and its folder cannot be
// made below it, so no run writes a settings folder anywhere.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    settings_reset();
    // One byte more than the input: the string's terminator, so an empty
    // input still makes a stream.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FILE* in = fmemopen(bytes.data(), bytes.size() + 1, "r");
    if (!in)
        return 0;
    settings_parse(in, "fuzz");
    fclose(in);
    const char* scale = settings_str("display.scale", "2");
    const char* dotted = settings_str(".x", "");
    // Unsigned: a port of INT_MAX is a fine answer, and the sum only keeps
    // the calls from being optimised away.
    unsigned sum = unsigned(scale[0]) + unsigned(dotted[0]);
    sum += unsigned(settings_int("net.port", 27420)) + unsigned(settings_bool("audio.sound", 1));
    sum += unsigned(qol_display_wide_width(640, 480)) + unsigned(qol_display_scale());
    sum += unsigned(qol_effects_gain()) + unsigned(qol_music_gain());
    sum += unsigned(qol_display_aspect() * 1000);
    sink = sum;
    return 0;
}
