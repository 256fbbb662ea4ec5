// The arena's route nodes from its PTS file and its start points from the
// built-in presets: the graph the computer drivers steer on and from which
// every car's start is taken.
#pragma once
#include <cstdint>

constexpr uint32_t PTS_SCRATCH_WORD = 0xa3a5c8; // guest address of the engine's load buffer
constexpr uint32_t PTS_NODES_BYTES = 3360;      // 140 nodes of 24 bytes
constexpr int PTS_PRESETS = 11;

struct pts_load_ctx {
    uint32_t node_count; // guest addresses
    uint32_t spawn;
    uint32_t nodes;
    uint32_t scratch;    // 0: none
    // The path of a data file (kind 2: terrain) into out, 300 bytes.
    void (*build)(void* user, char* out, const char* name, int32_t kind);
    // Reads the whole file at path into dest; the bytes read, 0 when it cannot.
    uint32_t (*load)(void* user, uint32_t dest, const char* path);
    void* user;
};

struct pts_preset {
    const char* file;
    int32_t node_count;
    uint8_t start_count;
    uint8_t starts[15];
};
extern const pts_preset PTS_PRESET[PTS_PRESETS];

int32_t cb_pts_load(int32_t index, const pts_load_ctx* ctx);
int32_t cb_pts_sections_setup(int32_t index, const pts_load_ctx* ctx);
void cb_pts_used_clear(const pts_load_ctx* ctx);
