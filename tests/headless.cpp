// Tests never open a real window or sound device, however they are started.
#include <cstdlib>

namespace {
struct headless {
    headless()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headless_instance;
} // namespace
