// Bindings of host functions to guest addresses, and the guest-call dispatcher.
#pragma once
#include <cstdint>
#include <cstdio>

// Every bound host function: the guest's argument words and their count; the
// low 32 bits of the result are the game's return value. A word beyond the
// count reads as 0 (rt_arg).
typedef uint64_t (*rt_host_fn)(const uint32_t* words, int count);

struct rt_binding {
    uint32_t address;
    rt_host_fn fn;
    const char* name;
    int weak;
    int arity;
    int reported;
    const char* file; // the source file of the table that made it, or null
    // Bit n: a declaration lists n words, fewer than the arity, as a call the
    // game itself makes short; such a call is not an arity fault.
    uint32_t declared_short;
};

// What an adapter hands to a re-implemented module.
struct rt_callbacks {
    void* (*mem)(void* user, uint32_t address);
    uint64_t (*call)(void* user, uint32_t address, const uint32_t* words, int count);
    void* user;
    uint32_t frame;
};

inline uint32_t rt_arg(const uint32_t* words, int count, int i)
{
    return i < count ? words[i] : 0;
}

void rt_bind(uint32_t address, rt_host_fn fn, const char* name);
// One row of a table: the binding with the number of argument words the game
// passes to the function (its arity).
void rt_bind(uint32_t address, rt_host_fn fn, const char* name, int arity);
void rt_bind_weak(uint32_t address, rt_host_fn fn, const char* name);
void rt_bind_import(const char* text, rt_host_fn fn);
int rt_set_arity(uint32_t address, int count);
// The game itself calls the function at the address with `count` words, fewer
// than it reads (through a class table or a hook, where no declaration
// stands): such a call is not an arity fault.
void rt_set_short_call(uint32_t address, int count);
int rt_bind_count();
const char* rt_name(uint32_t address);
// 1 when a host function is bound at the address.
int rt_is_bound(uint32_t address);
// The host function bound at the address, or null.
rt_host_fn rt_fn(uint32_t address);
// Puts fn in the place of what is bound at the address and gives back the
// function it replaces (null, binding nothing, when nothing is bound there):
// for tests that watch the calls of bound code.
rt_host_fn rt_replace(uint32_t address, rt_host_fn fn);
// Writes "%08x\t%s\n" (address, name) for each binding in address order,
// preceded by the source file of the table that made it and a tab, so that a
// game function is found from its address in one step.
void rt_list_binds(FILE* stream);
// The bindings in address order, rt_bind_count() of them.
const rt_binding* rt_bindings();
// How many bindings another of the same address displaced (a weak one under a
// strong one, or a second weak one); each is listed on the stream when given.
int rt_bind_shadowed(FILE* stream);

uint64_t rt_call(uint32_t address, const uint32_t* words, int count);
uint64_t rt_call_cb(void* user, uint32_t address, const uint32_t* words, int count);
uint64_t rt_call_n_cb(void* user, uint32_t address, int count, const uint32_t* words);
// Stops the program: "kx5: stop: WHAT VALUE" and the calls that led there,
// exit code 4; while a reader works on a game file, that file is named first
// and the exit code is 1 (game_files.h). On a game thread other than the main
// one the process ends at once, without exit handlers or static destructors.
[[noreturn]] void rt_stop(const char* what, uint32_t value);
// The frame state that the dispatcher copies into the math library before
// every guest call while guest memory is reserved: two guest words and the
// host variables they go to. The math library sets it before main; the copy
// is inline because it runs on every call.
struct rt_frame_mirror {
    uint32_t ticks_at; // 16-bit ticks per frame
    int16_t* ticks;
    uint32_t fps_at; // 32-bit frames per second
    int32_t* fps;
};
void rt_set_frame_mirror(const rt_frame_mirror* mirror);
// The test build's call coverage: writes out the bindings reached since the
// last flush (it runs at exit too); nothing in other builds.
void rt_coverage_flush();
// The calling thread's nesting of rt_call; a long jump that abandons calls
// puts it back to what it was where the jump lands.
int rt_call_depth();
// The name of the binding the calling thread runs now ("host code" outside
// every call), for messages about the frame it pushed.
const char* rt_running_name();
void rt_set_call_depth(int value);

// The record every adapter fills: guest memory through rt_mem_cb, calls
// through rt_call_cb, user data 0, and the guest frame it pushed.
rt_callbacks rt_callbacks_for(uint32_t frame);

typedef void (*rt_table_fn)();
// file: the table's source file (__FILE__), which its bindings carry.
int rt_register_area(rt_table_fn table, const char* name, const char* file = nullptr);
void rt_bind_all();
int rt_table_count();
const char* rt_table_name(int i);

// Drops every binding and arity record (the registered tables stay) and
// forgets KX5_TRACE and the calling thread's call nesting; for tests that bind
// again from scratch.
void rt_binds_clear();

// Defines a file's binding table rt_bind_<area> and registers it before main.
#define RT_BIND_TABLE(area)                                                         \
    void rt_bind_##area();                                                          \
    namespace {                                                                     \
    struct rt_register_##area {                                                     \
        rt_register_##area() { rt_register_area(rt_bind_##area, #area, __FILE__); } \
    } rt_register_##area##_instance;                                                \
    }                                                                               \
    void rt_bind_##area()
