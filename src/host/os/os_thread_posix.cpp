/*
 * Builds the thread, lock and sleep calls on pthreads and nanosleep. The mutex and condition
 * variable are heap objects behind opaque pointers, and a failed init frees the object and gives
 * null. A new thread receives its function and argument in a heap record, which passes from
 * os_thread_start to run.
 */
#include "host/os/os_thread.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sched.h>

struct os_mutex {
    pthread_mutex_t m;
};

struct os_cond {
    pthread_cond_t c;
};

os_mutex* os_mutex_new()
{
    os_mutex* m = new os_mutex;
    if (pthread_mutex_init(&m->m, nullptr) != 0) {
        delete m;
        return nullptr;
    }
    return m;
}

void os_mutex_lock(os_mutex* m)
{
    pthread_mutex_lock(&m->m);
}

void os_mutex_unlock(os_mutex* m)
{
    pthread_mutex_unlock(&m->m);
}

os_cond* os_cond_new()
{
    os_cond* c = new os_cond;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Timed waits default to the realtime clock, against which a monotonic deadline would be
    // meaningless.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&c->c, &attr);
    pthread_condattr_destroy(&attr);
    if (rc != 0) {
        delete c;
        return nullptr;
    }
    return c;
}

void os_cond_broadcast(os_cond* c)
{
    pthread_cond_broadcast(&c->c);
}

int os_cond_wait_until(os_cond* c, os_mutex* m, uint64_t deadline_ns)
{
    timespec ts;
    // Splits the absolute deadline: 2500000000 becomes 2 s and 500000000 ns.
    ts.tv_sec = time_t(deadline_ns / 1000000000u);
    ts.tv_nsec = long(deadline_ns % 1000000000u);
    // A 0 may also be a spurious wake-up, so the caller has to test its condition again.
    return pthread_cond_timedwait(&c->c, &m->m, &ts) == ETIMEDOUT ? 1 : 0;
}

namespace {

struct start_rec {
    void (*fn)(void*);
    void* arg;
};

void* run(void* p)
{
    // The record is copied and freed before fn runs, because fn may end the thread through
    // os_thread_exit and never come back here.
    start_rec r = *static_cast<start_rec*>(p);
    delete static_cast<start_rec*>(p);
    r.fn(r.arg);
    return nullptr;
}

} // namespace

int os_thread_start(void (*fn)(void*), void* arg, size_t stack_size)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return -1;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, stack_size);
    start_rec* r = new start_rec{fn, arg};
    pthread_t t;
    int rc = pthread_create(&t, &attr, run, r);
    pthread_attr_destroy(&attr);
    // No thread started, so run will not free the record.
    if (rc != 0) {
        delete r;
        return -1;
    }
    return 0;
}

void os_thread_exit()
{
    pthread_exit(nullptr);
}

void os_sleep_us(uint64_t us)
{
    timespec ts;
    ts.tv_sec = time_t(us / 1000000u);
    ts.tv_nsec = long(us % 1000000u) * 1000;
    // An interrupted nanosleep leaves the remaining time in ts, so the next round sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void os_yield_cpu()
{
    sched_yield();
}
