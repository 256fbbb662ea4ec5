/*
 * Calls one of the game's imports by name, or answers 0 when it has no slot.
 */
#include "game/engine/calls.h"

#include "host/runtime/loader.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

uint32_t en_win(const rt_callbacks* cb, const char* name, std::initializer_list<uint32_t> words)
{
    uint32_t slot = rt_import_slot(name);
    if (slot)
        return en_call_at(cb, slot, words);
    static std::mutex m;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> lock(m);
    // insert reports true only for a name's first entry, which limits the message.
    if (told.insert(name).second)
        fprintf(stderr, "kx5: the game does not import %s; the engine's call yields 0\n", name);
    return 0;
}
