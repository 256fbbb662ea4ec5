// A fuzz target reads and writes no settings file: the settings load reads
// the empty /dev/null and can make no folder below it, so every setting keeps
// its default and no run writes settings into a home folder.
#pragma once
#include <cstdlib>

inline void fuzz_without_settings()
{
    setenv("APPDATA", "/dev/null", 1);
    setenv("KX5_SETTINGS", "/dev/null", 1);
}
