// Memory blocks, the module and resource functions over the one game image,
// strings and their formatter, the command line, the version and the clocks
// of the emulated KERNEL32.
#pragma once
#include <cstddef>
#include <cstdint>

// One block handed out by w32_alloc; blocks are never given back to the
// guest heap, split or joined.
struct w32_alloc_block {
    uint32_t address;
    uint32_t size; // a multiple of 16
    int32_t in_use;
};

constexpr uint32_t W32_MODULE = 0x400000;
constexpr uint32_t W32_VERSION = 0xC0000004;
constexpr uint32_t W32_RSRC_NONE = 0xffffffff;

// Zeroed guest memory, first fit among freed blocks of a similar size, else
// new from the guest heap; 0 when the heap is exhausted.
uint32_t w32_alloc(uint32_t size);
// Frees the block that starts at address; other addresses are ignored.
void w32_free(uint32_t address);
// The size of the block that starts at address, or 0.
uint32_t w32_alloc_size(uint32_t address);
// Forgets every block and the texts made once (command line, module name,
// environment), as for a fresh guest heap.
void w32_memory_reset();

// The offset-to-data word of the entry of a resource directory that matches
// key (an id below 0x10000, else the guest address of a name, "#123" being
// id 123), or W32_RSRC_NONE.
uint32_t rsrc_find(uint32_t root, uint32_t directory, uint32_t key);
// The guest address of the game image's resource data entry of that type and
// name (ids or name addresses as for rsrc_find), or 0.
uint32_t w32_find_resource(uint32_t type, uint32_t name);

// Copies text to guest memory at address, cut to size - 1 characters when
// size is not 0, always terminated; returns the characters written.
uint32_t w32_put_str(uint32_t address, const char* text, uint32_t size);
// The guest address of a copy of text that lives as long as the process.
uint32_t w32_static_str(const char* text);

// The printf-style formatter of wsprintfA and of the game's runtime library:
// arguments are 32-bit words from next_word(user), %s takes guest strings.
// Writes at most capacity - 1 characters and a terminator (capacity > 0);
// returns the length of the complete output, as snprintf does.
typedef uint32_t (*w32_next_word)(void* user);
size_t w32_format(char* out, size_t capacity, const char* format, w32_next_word next_word, void* user);

// Milliseconds since the kernel's start-up; wraps after about 49.7 days.
uint32_t w32_ms();
// Microseconds since the kernel's start-up.
uint64_t w32_us();

// The emulated imports; argument words in Win32 order.
uint64_t w32_global_alloc(const uint32_t* w, int n);
uint64_t w32_global_lock(const uint32_t* w, int n);
uint64_t w32_global_unlock(const uint32_t* w, int n);
uint64_t w32_global_free(const uint32_t* w, int n);
uint64_t w32_virtual_alloc(const uint32_t* w, int n);
uint64_t w32_virtual_free(const uint32_t* w, int n);
uint64_t w32_get_module_handle(const uint32_t* w, int n);
uint64_t w32_get_module_file_name(const uint32_t* w, int n);
uint64_t w32_load_library(const uint32_t* w, int n);
uint64_t w32_free_library(const uint32_t* w, int n);
uint64_t w32_get_proc_address(const uint32_t* w, int n);
uint64_t w32_find_resource_a(const uint32_t* w, int n);
uint64_t w32_load_resource(const uint32_t* w, int n);
uint64_t w32_lock_resource(const uint32_t* w, int n);
uint64_t w32_free_resource(const uint32_t* w, int n);
uint64_t w32_lstrlen(const uint32_t* w, int n);
uint64_t w32_lstrcpy(const uint32_t* w, int n);
uint64_t w32_lstrcat(const uint32_t* w, int n);
uint64_t w32_lstrcmp(const uint32_t* w, int n);
uint64_t w32_wsprintf(const uint32_t* w, int n);
uint64_t w32_wvsprintf(const uint32_t* w, int n);
uint64_t w32_get_command_line(const uint32_t* w, int n);
uint64_t w32_get_environment_strings(const uint32_t* w, int n);
uint64_t w32_get_version(const uint32_t* w, int n);
uint64_t w32_query_performance_frequency(const uint32_t* w, int n);
uint64_t w32_query_performance_counter(const uint32_t* w, int n);
uint64_t w32_co_initialize(const uint32_t* w, int n);
uint64_t w32_co_uninitialize(const uint32_t* w, int n);
uint64_t w32_rtl_unwind(const uint32_t* w, int n);

// The table of these imports, registered as area win32_memory.
void rt_bind_win32_memory();
