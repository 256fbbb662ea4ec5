// A level's model from the synthetic game's folder, relocated as the level
// loader relocates it: its bytes and its roots, and what a point strikes in it.
#pragma once
#include "game/render/models.h"
#include "game/terrain/model_collide.h"
#include "mkgame/game_folder.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mkgame_test {

struct level_model {
    static constexpr uint32_t BASE = 0x100000;
    std::vector<uint8_t> file;
    std::vector<uint32_t> roots; // file offsets; the world root first
    bool read = false;           // relocated and its header read; else no roots
    explicit level_model(int level) : file(folder().at("LEVELS\\L" + std::to_string(level) + ".DPC"))
    {
        dpc_header h;
        if (dpc_relocate(file.data(), file.size(), BASE, 0) < 1 || dpc_read_header(file.data(), file.size(), &h) != 0)
            return;
        read = true;
        const uint32_t table = word(20) - h.link_base;
        for (uint32_t k = 0; k < word(table); k++)
            roots.push_back(word(table + 4 + 4 * k) - BASE);
    }
    uint32_t word(uint32_t at) const
    {
        uint32_t v = 0;
        std::memcpy(&v, file.data() + at, 4);
        return v;
    }
    uint16_t half(uint32_t at) const { return uint16_t(file[at] | file[at + 1] << 8); }
    // What a point p strikes in the tree at file offset node.
    collide_result collide(uint32_t node, const int32_t (&p)[3])
    {
        const collide_view v = {file.data(), uint32_t(file.size()), BASE, 0, nullptr, nullptr};
        collide_result r = {};
        dpc_collide(&v, node + BASE, p, 0, &r);
        return r;
    }
    // The code a car's contact point at p strikes in the world; 0 for none.
    int struck(const int32_t (&p)[3])
    {
        const collide_result r = collide(roots.at(0), p);
        return r.inside ? r.attr_a : 0;
    }
};

} // namespace mkgame_test
