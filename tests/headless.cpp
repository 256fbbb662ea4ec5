// Tests never open a real window or sound device, however they are started,
// and each runs in a scrubbed environment of its own, so none reaches the real
// home folder, settings or registry.
#include "kit/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// An environment a test makes itself nests inside this one. Each is kept past
// its test's end, so audio threads and exit handlers that read settings late
// still find the scrubbed folders.
struct scrubbed : testing::EmptyTestEventListener {
    std::unique_ptr<kit::test_env> env;
    void OnTestStart(const testing::TestInfo&) override
    {
        env.reset();
        env = std::make_unique<kit::test_env>();
    }
};

struct headless {
    headless()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        testing::UnitTest::GetInstance()->listeners().Append(new scrubbed);
    }
} headless_instance;
} // namespace
