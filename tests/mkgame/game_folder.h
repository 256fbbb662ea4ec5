// The synthetic game's files by the path the game asks for (backslashes),
// written once per test process.
#pragma once
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "mkgame/game.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mkgame_test {

inline const std::map<std::string, std::vector<uint8_t>>& folder()
{
    static const std::map<std::string, std::vector<uint8_t>> files = [] {
        std::map<std::string, std::vector<uint8_t>> m;
        for (mkgame::game_file& f : mkgame::game_files()) {
            std::string p = f.path;
            for (char& c : p)
                if (c == '/')
                    c = '\\';
            m[p] = std::move(f.bytes);
        }
        return m;
    }();
    return files;
}

// The engine's path and file-load calls stood in and answered from files by
// the game's path: `find` gives a path's bytes, or none, and the load then
// reads nothing.
inline void load_files_from(kit::call_log& log,
                            std::function<const std::vector<uint8_t>*(const std::string& path)> find)
{
    log.stand_in(0x499408, "en7_file_build_path");
    log.stand_in(0x498d18, "en4_file_load");
    log.answer = [find](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "en7_file_build_path") {
            g_strput(w[0], g_str(w[1], 64).c_str(), 300);
            return w[0];
        }
        if (name != "en4_file_load")
            return 0;
        const std::vector<uint8_t>* f = find(g_str(w[1], 300));
        return f ? uint32_t(g_write(w[0], f->data(), f->size())) : 0;
    };
}

} // namespace mkgame_test
