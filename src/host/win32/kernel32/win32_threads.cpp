#include "host/win32/kernel32/win32_threads.h"

#include "host/net/net_lockstep.h"
#include "host/net/net_session.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "host/os/os.h"
#include "host/os/os_file.h"
#include "host/os/os_signal.h"
#include "host/os/os_thread.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_kernel.h"

#include <atomic>
#include <cstdio>

namespace {

constexpr size_t THREAD_STACK = 0x800000;
constexpr uint32_t CREATE_SUSPENDED = 4;
constexpr int TLS_SLOTS = 64;
constexpr uint64_t RETEST_NS = 50000000; // an INFINITE wait re-tests every 50 ms

struct guest_lock {
    os_mutex* big = os_mutex_new();
    os_cond* changed = os_cond_new();
    std::atomic<int> waiting{0};
};

// Made at first use, so that any code may take the lock before main's
// statics are in order.
guest_lock& gl()
{
    static guest_lock* g = new guest_lock;
    return *g;
}

int32_t next_tid = 2;
uint32_t finished_open; // finish_order's counter
uint32_t tls_used;
thread_local w32_thread* self;
thread_local uint32_t tls[TLS_SLOTS];
// The calling thread holds the guest lock; a reset gives back what start-up took.
thread_local bool holding;

void note_parked();

// A game thread other than the main one is about to give up the guest lock.
void parking()
{
    if (self && !self->parked.load())
        note_parked();
}

void release_big()
{
    holding = false;
    parking();
    os_mutex_unlock(gl().big);
}

void changed_broadcast()
{
    os_cond_broadcast(gl().changed);
}

[[noreturn]] void end_process(uint32_t code)
{
    rt_coverage_flush();
    net_lockstep_end();
    fflush(nullptr);
    // Other game threads may still be running: end at once, without running
    // the static destructors under them.
    _exit(os_exit_code(int(code)));
}

// Frees the entry and record of the thread that finished first among those
// whose handles are still open, while more than W32_FINISHED_KEPT are.
void forget_oldest_finished()
{
    for (;;) {
        int open = 0;
        uint32_t oldest = 0;
        w32_thread* record = nullptr;
        for (uint32_t h = W32_HANDLE_BASE + 4; h < W32_HANDLE_BASE + 4 * W32_HANDLES; h += 4) {
            auto* t = static_cast<w32_thread*>(w32_handle_get(h, W32_THREAD));
            if (!t || !t->finished || t->closed)
                continue;
            open++;
            if (!record || t->finish_order < record->finish_order) {
                record = t;
                oldest = h;
            }
        }
        if (open <= W32_FINISHED_KEPT)
            return;
        w32_handle_free(oldest);
        delete record;
    }
}

// Ends the calling game thread, which holds the lock: its slice goes back for
// later threads, and its record and entry go once its handle is closed too.
void finish(w32_thread* t, int32_t code, bool end_host_thread)
{
    // Ending gives the lock up too: a main thread that lets a new thread run
    // till then must not wait on for a sleep that never comes.
    parking();
    t->exit_code = code;
    t->finished = 1;
    changed_broadcast();
    if (t->closed) {
        w32_handle_free(t->handle);
        delete t;
    } else {
        t->finish_order = ++finished_open;
        forget_oldest_finished();
    }
    self = nullptr;
    rt_thread_end();
    release_big();
    if (end_host_thread)
        os_thread_exit();
}

void honour_terminate()
{
    if (self && self->terminate_requested)
        finish(self, self->exit_code, true);
}

void thread_body(void* p)
{
    w32_thread* t = static_cast<w32_thread*>(p);
    self = t;
    rt_thread_begin();
    w32_lock();
    uint32_t parameter = t->parameter;
    uint64_t r = rt_call(t->start, &parameter, 1);
    finish(t, int32_t(uint32_t(r)), false);
}

// 1 when a wait on the handle is satisfied now (taking the mutex or consuming
// an auto-reset event); a handle of no waitable kind counts as satisfied.
int take(uint32_t h)
{
    switch (w32_handle_type(h)) {
    case W32_THREAD: {
        auto* t = static_cast<w32_thread*>(w32_handle_get(h, W32_THREAD));
        return !t || t->finished;
    }
    case W32_MUTEX: {
        auto* m = static_cast<w32_sync*>(w32_handle_get(h, W32_MUTEX));
        if (!m)
            return 1;
        int32_t me = int32_t(w32_thread_id());
        if (m->count != 0 && m->owner != me)
            return 0;
        m->owner = me;
        m->count++;
        return 1;
    }
    case W32_EVENT: {
        auto* e = static_cast<w32_sync*>(w32_handle_get(h, W32_EVENT));
        if (!e)
            return 1;
        if (!e->signalled)
            return 0;
        if (!e->manual_reset)
            e->signalled = 0;
        return 1;
    }
    default:
        return 1;
    }
}

// Under the frame clock (debug.frame_clock), a Sleep of a game thread other
// than the main one (the CD monitor's poll, the session browser's
// enumeration loop) ends on the frame clock, and only where the main thread
// looks into its message queue: the main thread hands the guest lock to each
// sleeper whose time has come (or that is to be terminated), in a fixed
// order, and takes it back when that one sleeps or blocks again. A new
// thread runs at once, till it first gives the lock up, while the main
// thread that made it waits. So what such a thread does falls between the
// same two steps of the main thread in every run. While the main thread
// itself waits for an object (a thread's end, say), sleepers wake on wall
// time, lest they never get to end.
constexpr int PACED_SLEEPERS = 16;

struct paced_sleeper {
    int32_t tid;
    w32_thread* thread;
    uint64_t wake_us; // on the frame clock
    uint64_t wall_wake_ns;
    bool granted;
};

struct paced_sleeps {
    os_mutex* m = os_mutex_new();
    os_cond* c = os_cond_new();
    paced_sleeper* sleepers[PACED_SLEEPERS] = {};
    uint64_t taken = 0;     // grants taken up so far
    int main_waiting = 0;   // the main thread waits for an object
};

paced_sleeps& ps()
{
    static paced_sleeps* p = new paced_sleeps;
    return *p;
}

// 0: off; 1: under the frame clock; 2: also under the network pacing.
std::atomic<int> paced_on{-1};

// Decided on the main thread (the settings are read there); other threads
// see the pacing once the main thread has.
bool sleeps_paced()
{
    if (paced_on.load() < 0 && w32_thread_id() == 1)
        paced_on.store(!w32_frame_clock_on() ? 0 : net_lockstep_on() ? 2 : 1);
    // Network play without the network pacing runs on wall time anyway: the
    // other program's own timing decides it, and its threads wait for that.
    const int on = paced_on.load();
    return on == 2 || (on == 1 && !ns_started());
}

void note_parked()
{
    paced_sleeps& p = ps();
    os_mutex_lock(p.m);
    self->parked.store(1);
    os_cond_broadcast(p.c);
    os_mutex_unlock(p.m);
}

// On the main thread, which holds the lock: lets the new thread t run till it
// first gives the lock up (a stretch that would otherwise fall wherever the
// scheduler put it), then takes the lock back.
void run_new_thread(w32_thread* t)
{
    paced_sleeps& p = ps();
    release_big();
    const uint64_t give_up = os_clock_ns() + 2000000000u;
    os_mutex_lock(p.m);
    while (!t->parked.load() && os_clock_ns() < give_up)
        os_cond_wait_until(p.c, p.m, os_clock_ns() + 5000000u);
    os_mutex_unlock(p.m);
    w32_lock();
}

// A sleep of a thread other than the main one while paced; false when there
// is no room to wait so (the sleep then runs on wall time).
bool paced_sleep(uint32_t ms)
{
    paced_sleeps& p = ps();
    paced_sleeper me = {int32_t(w32_thread_id()), self, w32_frame_clock_us() + uint64_t(ms) * 1000u,
                        os_clock_ns() + uint64_t(ms) * 1000000u, false};
    os_mutex_lock(p.m);
    int slot = 0;
    while (slot < PACED_SLEEPERS && p.sleepers[slot])
        slot++;
    if (slot == PACED_SLEEPERS) {
        os_mutex_unlock(p.m);
        return false;
    }
    p.sleepers[slot] = &me;
    os_mutex_unlock(p.m);
    release_big();
    os_mutex_lock(p.m);
    while (!me.granted && !((p.main_waiting || !sleeps_paced()) && os_clock_ns() >= me.wall_wake_ns))
        os_cond_wait_until(p.c, p.m, os_clock_ns() + 5000000u);
    p.sleepers[slot] = nullptr;
    const bool granted = me.granted;
    os_mutex_unlock(p.m);
    w32_lock();
    if (granted) {
        os_mutex_lock(p.m);
        p.taken++;
        os_cond_broadcast(p.c);
        os_mutex_unlock(p.m);
    }
    return true;
}

// On the main thread: runs every sleeper whose time has come till it sleeps
// or blocks again, the earliest (then the lowest thread id) first.
void run_due_sleepers()
{
    paced_sleeps& p = ps();
    // Only a peek: a reading would move the clock at every look into the
    // queue and change the times the game reads. Under the network pacing the
    // look stays one of the clock's readings, as that pacing has always had it.
    const uint64_t now = paced_on.load() == 2 ? w32_frame_clock_us() : w32_frame_clock_peek_us();
    for (int rounds = 0; rounds < PACED_SLEEPERS; rounds++) {
        os_mutex_lock(p.m);
        paced_sleeper* due = nullptr;
        // A thread to be terminated is due at once: it ends as soon as it wakes.
        auto wake = [now](const paced_sleeper* s) {
            return s->thread && s->thread->terminate_requested ? now : s->wake_us;
        };
        for (paced_sleeper* s : p.sleepers)
            if (s && !s->granted && wake(s) <= now &&
                (!due || wake(s) < wake(due) || (wake(s) == wake(due) && s->tid < due->tid)))
                due = s;
        if (!due) {
            os_mutex_unlock(p.m);
            return;
        }
        due->granted = true;
        const uint64_t seen = p.taken;
        os_cond_broadcast(p.c);
        release_big();
        const uint64_t give_up = os_clock_ns() + 2000000000u;
        while (p.taken == seen && os_clock_ns() < give_up)
            os_cond_wait_until(p.c, p.m, os_clock_ns() + 5000000u);
        os_mutex_unlock(p.m);
        w32_lock();
    }
}

} // namespace

void w32_lock()
{
    guest_lock& g = gl();
    g.waiting.fetch_add(1);
    os_mutex_lock(g.big);
    g.waiting.fetch_sub(1);
    holding = true;
}

void w32_unlock()
{
    release_big();
}

void w32_yield()
{
    if (sleeps_paced() && w32_thread_id() == 1)
        run_due_sleepers();
    guest_lock& g = gl();
    int w = g.waiting.load();
    if (w == 0)
        return;
    release_big();
    for (int i = 0; i < 200 && g.waiting.load() >= w; i++)
        os_sleep_us(50);
    w32_lock();
}

void w32_block_begin()
{
    release_big();
}

void w32_block_end()
{
    w32_lock();
    honour_terminate();
}

void w32_threads_reset()
{
    paced_on = -1;
    if (holding)
        release_big();
    next_tid = 2;
    finished_open = 0;
    tls_used = 0;
    for (uint32_t& slot : tls)
        slot = 0;
}

uint32_t w32_thread_id()
{
    return self ? uint32_t(self->id) : 1;
}

uint64_t w32_create_thread(const uint32_t* w, int n)
{
    w32_thread* t = new w32_thread{};
    t->start = rt_arg(w, n, 2);
    t->parameter = rt_arg(w, n, 3);
    t->id = next_tid++;
    t->handle = w32_handle_new(W32_THREAD, t);
    if (uint32_t id_out = rt_arg(w, n, 5))
        g_wr32(id_out, uint32_t(t->id));
    if (rt_arg(w, n, 4) & CREATE_SUSPENDED)
        fprintf(stderr, "kx5: CreateThread suspended: started at once\n");
    uint32_t h = t->handle;
    if (os_thread_start(thread_body, t, THREAD_STACK) != 0) {
        fprintf(stderr, "kx5: CreateThread: no host thread\n");
        w32_handle_free(h);
        delete t;
        return 0;
    }
    if (sleeps_paced() && w32_thread_id() == 1)
        run_new_thread(t);
    return h;
}

uint64_t w32_exit_thread(const uint32_t* w, int n)
{
    uint32_t code = rt_arg(w, n, 0);
    if (!self)
        end_process(code);
    finish(self, int32_t(code), true);
    return 0;
}

uint64_t w32_terminate_thread(const uint32_t* w, int n)
{
    auto* t = static_cast<w32_thread*>(w32_handle_get(rt_arg(w, n, 0), W32_THREAD));
    if (!t)
        return 0;
    if (t == self)
        finish(t, int32_t(rt_arg(w, n, 1)), true);
    if (!t->finished) {
        t->exit_code = int32_t(rt_arg(w, n, 1));
        t->terminate_requested = 1;
        // A sleeping thread wakes to end.
        os_mutex_lock(ps().m);
        os_cond_broadcast(ps().c);
        os_mutex_unlock(ps().m);
    }
    return 1;
}

uint64_t w32_get_current_thread_id(const uint32_t*, int)
{
    return w32_thread_id();
}

uint64_t w32_get_current_thread(const uint32_t*, int)
{
    return W32_CURRENT_THREAD;
}

uint64_t w32_get_current_process_id(const uint32_t*, int)
{
    return W32_PROCESS_ID;
}

uint64_t w32_get_exit_code_process(const uint32_t* w, int n)
{
    if (uint32_t out = rt_arg(w, n, 1))
        g_wr32(out, 0);
    return 1;
}

uint64_t w32_create_process(const uint32_t* w, int n)
{
    char app[512] = "", cmd[1024] = "";
    if (uint32_t a = rt_arg(w, n, 0))
        g_strget(a, app, sizeof app);
    if (uint32_t c = rt_arg(w, n, 1))
        g_strget(c, cmd, sizeof cmd);
    fprintf(stderr, "kx5: CreateProcessA(%s, %s) not supported\n", app, cmd);
    w32_last_error = 2;
    return 0;
}

uint64_t w32_exit_process(const uint32_t* w, int n)
{
    // The game's own stop on a file it cannot read ends here: the player is
    // told which file, and the code is that of a missing or unusable file.
    if (rt_file_cannot_go_on())
        end_process(1);
    end_process(rt_arg(w, n, 0));
}

uint64_t w32_create_event(const uint32_t* w, int n)
{
    w32_sync* e = new w32_sync{};
    e->manual_reset = rt_arg(w, n, 1) != 0;
    e->signalled = rt_arg(w, n, 2) != 0;
    return w32_handle_new(W32_EVENT, e);
}

uint64_t w32_set_event(const uint32_t* w, int n)
{
    auto* e = static_cast<w32_sync*>(w32_handle_get(rt_arg(w, n, 0), W32_EVENT));
    if (!e)
        return 0;
    e->signalled = 1;
    changed_broadcast();
    return 1;
}

uint64_t w32_create_mutex(const uint32_t* w, int n)
{
    w32_sync* m = new w32_sync{};
    if (rt_arg(w, n, 1)) {
        m->owner = int32_t(w32_thread_id());
        m->count = 1;
    }
    return w32_handle_new(W32_MUTEX, m);
}

uint64_t w32_release_mutex(const uint32_t* w, int n)
{
    auto* m = static_cast<w32_sync*>(w32_handle_get(rt_arg(w, n, 0), W32_MUTEX));
    if (!m || m->owner != int32_t(w32_thread_id()) || m->count == 0)
        return 0;
    if (--m->count == 0) {
        m->owner = 0;
        changed_broadcast();
    }
    return 1;
}

uint64_t w32_wait_for_single_object(const uint32_t* w, int n)
{
    uint32_t h = rt_arg(w, n, 0);
    uint32_t ms = rt_arg(w, n, 1);
    if (n < 1 || take(h))
        return W32_WAIT_OBJECT_0;
    if (ms == 0)
        return W32_WAIT_TIMEOUT;
    guest_lock& g = gl();
    bool forever = ms == W32_INFINITE;
    uint64_t deadline = os_clock_ns() + uint64_t(ms) * 1000000u;
    const bool main_paced = sleeps_paced() && w32_thread_id() == 1;
    if (main_paced) {
        os_mutex_lock(ps().m);
        ps().main_waiting++;
        os_cond_broadcast(ps().c);
        os_mutex_unlock(ps().m);
    }
    parking();
    uint64_t result;
    for (;;) {
        uint64_t until = forever ? os_clock_ns() + RETEST_NS : deadline;
        int timed_out = os_cond_wait_until(g.changed, g.big, until);
        if (take(h)) {
            result = W32_WAIT_OBJECT_0;
            break;
        }
        if (!forever && (timed_out || os_clock_ns() >= deadline)) {
            result = W32_WAIT_TIMEOUT;
            break;
        }
    }
    if (main_paced) {
        os_mutex_lock(ps().m);
        ps().main_waiting--;
        os_mutex_unlock(ps().m);
    }
    return result;
}

uint64_t w32_sleep(const uint32_t* w, int n)
{
    uint32_t ms = rt_arg(w, n, 0);
    if (ms > 0 && sleeps_paced() && w32_thread_id() != 1 && paced_sleep(ms)) {
        honour_terminate();
        return 0;
    }
    if (ms > 0 && self) {
        // Windows ends a terminated thread at once: a sleeping one must not
        // keep its frame slice for the rest of its sleep.
        release_big();
        paced_sleeps& p = ps();
        const uint64_t until = os_clock_ns() + uint64_t(ms) * 1000000u;
        os_mutex_lock(p.m);
        while (!self->terminate_requested.load() && os_clock_ns() < until)
            os_cond_wait_until(p.c, p.m, until);
        os_mutex_unlock(p.m);
        w32_lock();
        honour_terminate();
        return 0;
    }
    release_big();
    if (ms > 0)
        os_sleep_us(uint64_t(ms) * 1000u);
    else
        os_yield_cpu();
    w32_lock();
    honour_terminate();
    return 0;
}

uint64_t w32_close_handle(const uint32_t* w, int n)
{
    uint32_t h = rt_arg(w, n, 0);
    switch (w32_handle_type(h)) {
    case W32_FREE:
        return 0;
    case W32_FILE: {
        auto* f = static_cast<w32_file*>(w32_handle_get(h, W32_FILE));
        if (f) {
            os_close(f->fd);
            delete f;
        }
        break;
    }
    case W32_MUTEX:
    case W32_EVENT:
        delete static_cast<w32_sync*>(w32_handle_get(h, w32_handle_type(h)));
        break;
    case W32_THREAD: {
        // The entry stays while the thread runs, so waits on it still work;
        // a finished and closed thread gives its entry back.
        auto* t = static_cast<w32_thread*>(w32_handle_get(h, W32_THREAD));
        if (t && !t->finished) {
            t->closed = 1;
            return 1;
        }
        delete t;
        break;
    }
    default:
        break;
    }
    w32_handle_free(h);
    return 1;
}

uint64_t w32_tls_alloc(const uint32_t*, int)
{
    for (uint32_t i = 0; i < 32; i++) {
        if (!(tls_used & (1u << i))) {
            tls_used |= 1u << i;
            return i;
        }
    }
    return 0xffffffff;
}

uint64_t w32_tls_free(const uint32_t* w, int n)
{
    uint32_t i = rt_arg(w, n, 0);
    if (i <= 31)
        tls_used &= ~(1u << i);
    return 1;
}

uint64_t w32_tls_set_value(const uint32_t* w, int n)
{
    uint32_t i = rt_arg(w, n, 0);
    if (i < TLS_SLOTS)
        tls[i] = rt_arg(w, n, 1);
    return 1;
}

uint64_t w32_tls_get_value(const uint32_t* w, int n)
{
    uint32_t i = rt_arg(w, n, 0);
    return i < TLS_SLOTS ? tls[i] : 0;
}

uint64_t w32_get_last_error(const uint32_t*, int)
{
    return w32_last_error;
}

RT_BIND_TABLE(win32_threads)
{
    static const w32_import rows[] = {
        {"CloseHandle", w32_close_handle},
        {"CreateMutexA", w32_create_mutex},
        {"CreateProcessA", w32_create_process},
        {"CreateThread", w32_create_thread},
        {"GetExitCodeProcess", w32_get_exit_code_process},
        {"ReleaseMutex", w32_release_mutex},
        {"Sleep", w32_sleep},
        {"TerminateThread", w32_terminate_thread},
        {"WaitForSingleObject", w32_wait_for_single_object},
        {"CreateEventA", w32_create_event},
        {"ExitProcess", w32_exit_process},
        {"ExitThread", w32_exit_thread},
        {"GetCurrentProcessId", w32_get_current_process_id},
        {"GetCurrentThreadId", w32_get_current_thread_id},
        {"GetCurrentThread", w32_get_current_thread},
        {"GetLastError", w32_get_last_error},
        {"SetEvent", w32_set_event},
        {"TlsAlloc", w32_tls_alloc},
        {"TlsFree", w32_tls_free},
        {"TlsGetValue", w32_tls_get_value},
        {"TlsSetValue", w32_tls_set_value},
    };
    for (const w32_import& r : rows)
        w32_bind_kernel_import(r.name, r.fn);
}
