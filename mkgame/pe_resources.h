// Builds the resource section of a PE image: a directory of types, names and
// languages over data entries, laid out as linkers do (all directories, then
// the data entries, then the name strings, then the data), for the synthetic
// game's executable and for tests that add it to a pe_builder image.
#pragma once
#include "mkgame/pe_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkgame {

struct pe_resources {
    // A type or name: a number, or a text when name is not empty.
    struct res_id {
        res_id(uint32_t number) : id(number) {}
        res_id(const char* text) : name(text) {}
        uint32_t id = 0;
        std::string name;
    };
    struct resource {
        res_id type;
        res_id name;
        uint16_t language;
        std::vector<uint8_t> data;
    };

    // One resource; types, names and languages are sorted when built (named
    // entries first, ignoring case, then numbers in ascending order).
    pe_resources& add(res_id type, res_id name, uint16_t language, std::vector<uint8_t> data);
    pe_resources& add(res_id type, res_id name, uint16_t language, const std::string& data);

    // The section's bytes for a section at guest address va (absolute) of an
    // image whose base is base.
    std::vector<uint8_t> build(uint32_t va, uint32_t base = 0x400000) const;
    // Adds the section ".rsrc" at va and points data directory 2 at it.
    void add_to(pe_builder& pe, uint32_t va) const;

    std::vector<resource> resources;
};

} // namespace mkgame
