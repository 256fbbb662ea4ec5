#include "host/os/os_signal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

std::atomic<int> requests;
std::atomic<int> first_signal;
int wake[2] = {-1, -1};
os_stop_fn stop_fn;
uint32_t grace;

// Whether the program is still running, has begun its own ending (exit():
// the static objects' destructors, which free what stop saves), or is being
// stopped by the watcher. Only one of the two ends it.
enum phase_kind { RUNNING, ENDING, STOPPING };
std::atomic<int> phase{RUNNING};

// Only what a signal handler may do: count, remember, and wake the watcher.
void on_signal(int sig)
{
    const int saved = errno;
    int none = 0;
    first_signal.compare_exchange_strong(none, sig);
    requests.fetch_add(1);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wake[1], &byte, 1);
    errno = saved;
}

bool wait_byte(int timeout_ms)
{
    pollfd p{wake[0], POLLIN, 0};
    int r;
    while ((r = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR)
        ;
    if (r <= 0)
        return false;
    char byte;
    return read(wake[0], &byte, 1) == 1;
}

const char* name_of(int sig)
{
    switch (sig) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    }
    return "a signal";
}

// The first signal starts the grace; a second one or its end stops the program.
void* watcher(void*)
{
    while (!wait_byte(-1))
        ;
    wait_byte(int(grace));
    int running = RUNNING;
    if (!phase.compare_exchange_strong(running, STOPPING))
        return nullptr; // the program is ending on its own
    const int sig = first_signal.load();
    stop_fn(128 + sig, name_of(sig));
    return nullptr;
}

void ending_begins()
{
    int running = RUNNING;
    if (phase.compare_exchange_strong(running, ENDING) || running == ENDING)
        return;
    // The watcher is saving and ends the process: nothing may be freed under it.
    for (;;)
        pause();
}

} // namespace

void os_signals_watch(os_stop_fn stop, uint32_t grace_ms)
{
    if (stop_fn || !stop || pipe2(wake, O_CLOEXEC) != 0)
        return;
    stop_fn = stop;
    grace = grace_ms;
    pthread_t t;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The watcher takes no signal itself: they reach the game's threads, which never block them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    pthread_create(&t, &attr, watcher, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    // Runs before the destructors of every static object made before now.
    atexit(ending_begins);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

int os_close_requests()
{
    return requests.load();
}

int os_exit_code(int code)
{
    const int sig = first_signal.load();
    return sig ? 128 + sig : code;
}
