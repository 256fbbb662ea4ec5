/*
 * Provides memory, stack, clock, environment and text calls over POSIX and Linux. Memory from
 * os_reserve is a private anonymous mapping, and os_zero relies on that to clear whole pages by
 * giving them back. The microsecond and millisecond clocks are both cut down from os_clock_ns, so
 * they share one time base.
 */
#include "host/os/os.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

void* os_reserve(size_t size)
{
    // MAP_NORESERVE sets no swap space aside, so a large block costs little until its pages are
    // touched.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

int os_release(void* p, size_t size)
{
    return p && munmap(p, size) == 0 ? 0 : -1;
}

int os_commit(void*, size_t)
{
    return 0;
}

void os_zero(void* p, size_t size)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = uintptr_t(p), to = from + size;
    // Rounds the start up and the end down to whole pages. With 4096-byte pages, 0x1800 to 0x4800
    // gives 0x2000 to 0x4000 for madvise and 0x800 bytes at either end for memset.
    const uintptr_t lo = (from + page - 1) & ~(page - 1), hi = to & ~(page - 1);
    // A private anonymous mapping reads as zeros again after MADV_DONTNEED.
    if (hi > lo && madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED) == 0) {
        memset(p, 0, lo - from);
        memset(reinterpret_cast<void*>(hi), 0, to - hi);
        return;
    }
    // Reached when the range covers no whole page or madvise fails.
    memset(p, 0, size);
}

void* os_stack_top()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return nullptr;
    void* lo = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attr, &lo, &size);
    pthread_attr_destroy(&attr);
    // pthread_attr_getstack gives the lowest address, so the top is one past the last byte.
    return static_cast<char*>(lo) + size;
}

int os_mkdir(const char* path)
{
    if (mkdir(path, 0755) == 0)
        return 0;
    struct stat st;
    // errno is tested before stat can overwrite it.
    return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

int os_setenv(const char* name, const char* value)
{
    return setenv(name, value, 1) == 0 ? 0 : -1;
}

uint64_t os_clock_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

uint64_t os_clock_us()
{
    return os_clock_ns() / 1000u;
}

uint64_t os_clock_ms()
{
    return os_clock_ns() / 1000000u;
}

int os_strcasecmp(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

int os_strncasecmp(const char* a, const char* b, size_t n)
{
    return strncasecmp(a, b, n);
}

void os_stream_lock(FILE* stream)
{
    flockfile(stream);
}

void os_stream_unlock(FILE* stream)
{
    funlockfile(stream);
}
