// Tests never open a real window or sound device, however they are started,
// and each runs in a scrubbed environment of its own, so none reaches the real
// home folder, settings or registry.
#include "kit/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PV_LEAK_CHECK 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define PV_LEAK_CHECK 1
#endif
#ifdef PV_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

// The leak check runs once, in the test process after its last test, not at
// every exit: each death test's child is a copy of the whole test process
// that ends at a deliberate stop, and checking its heap there took about a
// third of those tests' time. The programs the tests start keep their own check.
extern "C" const char* __asan_default_options()
{
    return "leak_check_at_exit=0";
}
#endif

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

#ifdef PV_LEAK_CHECK
struct leak_check : testing::Environment {
    void TearDown() override { __lsan_do_leak_check(); }
};
#endif

struct headless {
    headless()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        testing::UnitTest::GetInstance()->listeners().Append(new scrubbed);
#ifdef PV_LEAK_CHECK
        testing::AddGlobalTestEnvironment(new leak_check);
#endif
    }
} headless_instance;
} // namespace
