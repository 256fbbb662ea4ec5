// The match object registry: loaded world objects filed under their kind code
// for the world effects that look them up later.
#pragma once
#include <cstdint>

constexpr uint32_t MT_REGISTRY = 0x62129c; // the kind-6 slots come first
constexpr uint32_t MT_REGISTRY_SIZE = 928;

struct registry_env {
    uint8_t* registry; // MT_REGISTRY_SIZE bytes at MT_REGISTRY
    // Host memory of the bytes at a guest address; null outside the block.
    void* (*resolve)(void* user, uint32_t address, uint32_t size);
    void* user;
};

void mt_obj_registry_add(const registry_env* e, uint32_t object, int32_t kind);
