/*
 * Opens, reads, writes and closes registry keys through the game's Win32 imports, with one shared
 * path buffer used when no subkey is given. The path is set first, then a key is opened or created
 * into a guest word, and the value calls read the handle back from that word. Apart from the two
 * path setters, each function returns its last Win32 call's result, so 0 means success.
 */
#include "game/engine/registry.h"

#include "game/engine/calls.h"

namespace {

constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;
constexpr uint32_t REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4;

uint32_t sub_or_path(uint32_t sub)
{
    // A zero sub means whatever the shared buffer holds at the time of the call, so a later path
    // change affects later opens.
    return sub ? sub : EN_REG_PATH;
}

// Only the first request for the default path copies it; an explicit path
// always does.
void set_path(const rt_callbacks* cb, uint32_t path)
{
    if (path) {
        en_win(cb, "lstrcpyA", {EN_REG_PATH, path});
    } else if (registry_words::path_flag == 1) {
        // The flag is dropped on first use, so later requests without a path leave an explicitly
        // set path in place.
        registry_words::path_flag = 0;
        en_win(cb, "lstrcpyA", {EN_REG_PATH, EN_REG_DEFAULT});
    }
}

} // namespace

uint32_t reg_set_path(const rt_callbacks* cb, uint32_t key, uint32_t path)
{
    set_path(cb, path);
    return key;
}

uint32_t reg_default_path(const rt_callbacks* cb, uint32_t path)
{
    set_path(cb, path);
    // The result tells only whether a path was given; it is 1 even when the default was not copied
    // again.
    return path ? 0 : 1;
}

uint32_t reg_open(const rt_callbacks* cb, uint32_t key, uint32_t root, uint32_t sub)
{
    return en_win(cb, "RegOpenKeyExA", {root, sub_or_path(sub), 0, KEY_ALL_ACCESS, key});
}

uint32_t reg_create(const rt_callbacks* cb, uint32_t key, uint32_t root, uint32_t sub)
{
    const uint32_t disposition = cb->frame;
    return en_win(cb, "RegCreateKeyExA", {root, sub_or_path(sub), 0, 0, 0, KEY_ALL_ACCESS, 0, key, disposition});
}

// A key argument is the guest word that holds the open key's handle.
uint32_t reg_flush(const rt_callbacks* cb, uint32_t key)
{
    // Closes the key; the guest word keeps the old handle value, so the key must be opened again
    // before further use.
    return en_win(cb, "RegCloseKey", {guest::ref<uint32_t>{key}.get()});
}

uint32_t reg_read_int(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t out)
{
    const guest::ref<uint32_t> size{cb->frame};
    // The size word is both input and output: it offers 4 bytes at out, and the call overwrites it
    // with the stored length.
    size = 4;
    return en_win(cb, "RegQueryValueExA", {guest::ref<uint32_t>{key}.get(), name, 0, 0, out, size.address()});
}

uint32_t reg_read_data(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t buffer, uint32_t size)
{
    // Here size is the address of the caller's size word, not a byte count as in reg_write_data.
    return en_win(cb, "RegQueryValueExA", {guest::ref<uint32_t>{key}.get(), name, 0, 0, buffer, size});
}

uint32_t reg_write_int(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t value)
{
    // The API takes the data by address, so the value is first put in guest memory in the frame.
    const guest::ref<uint32_t> word{cb->frame};
    word = value;
    return en_win(cb, "RegSetValueExA", {guest::ref<uint32_t>{key}.get(), name, 0, REG_DWORD, word.address(), 4});
}

uint32_t reg_write_string(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t text)
{
    const uint32_t n = en_win(cb, "lstrlenA", {text});
    return en_win(cb, "RegSetValueExA", {guest::ref<uint32_t>{key}.get(), name, 0, REG_SZ, text, n});
}

uint32_t reg_write_data(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t data, uint32_t size)
{
    return en_win(cb, "RegSetValueExA", {guest::ref<uint32_t>{key}.get(), name, 0, REG_BINARY, data, size});
}
