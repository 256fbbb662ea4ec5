// The synthetic game's files by the path the game asks for (backslashes),
// written once per test process.
#pragma once
#include "mkgame/game.h"

#include <cstdint>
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

} // namespace mkgame_test
