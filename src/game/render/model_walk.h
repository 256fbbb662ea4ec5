// The model-tree walk: one scene object's tree into the frame's draw list,
// with a slot of matrices for every transform group.
#pragma once
#include "host/runtime/guest_record.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

constexpr uint32_t PW_SLOTS = 401;  // slot 400 is the last one handed out
constexpr uint32_t PW_ITEMS = 1000; // draw-list entries in a frame
constexpr uint32_t PW_STACK = 1000;
// A walk that visits more nodes than this is taken to be going round a cycle.
constexpr uint32_t PW_VISITS = 1u << 20;

// One slot of a bank: a 3 x 3 matrix and a vector, 48 bytes.
struct pw_slot {
    kx5_matrix m;
    kx5_vector v;
};
static_assert(sizeof(pw_slot) == 48);

// Where one of a slot's four matrices lies: in guest memory (the scene
// object's own, for an object's first slot) or in a host bank.
struct pw_ref {
    uint32_t guest; // used when bank < 0
    int32_t bank;
    uint32_t slot;
};

struct pw_item {
    uint32_t node;
    int32_t t[3];
    uint32_t shift;
    uint32_t object;
    uint32_t slot;
    uint32_t group;
};
static_assert(sizeof(pw_item) == 32);

struct walk_ctx {
    uint32_t capture;
    uint32_t flag_a, flag_b; // previous and current frame parity
    int (*visible)(walk_ctx* x, uint32_t centre, int32_t radius, const int32_t* t, uint32_t slot, uint8_t shift);
    void (*anim)(walk_ctx* x, uint32_t node, uint32_t mode);
    void* user;
    uint32_t slot;
    uint32_t counter;
    uint32_t count;
    pw_slot banks[4][PW_SLOTS];
    pw_ref table[PW_SLOTS][4];
    pw_item items[PW_ITEMS];
};

// The matrix a slot-table reference names (zero outside guest memory).
kx5_matrix pw_matrix(const walk_ctx* x, const pw_ref& r);

// Entries added, -1 when a node read falls outside guest memory, -2 when the
// tree does not end (a cycle). t0, transform and the plane matrices are
// guest addresses.
int dpc_walk(walk_ctx* x, uint32_t root, uint32_t object, uint32_t t0, uint32_t transform, uint32_t planes_a,
             uint32_t planes_b, uint32_t shift);

// Guest mirrors of the walk's tables.
constexpr uint32_t PW_GUEST_BANKS = 0xa6d5c8;
constexpr uint32_t PW_GUEST_BANK_STEP = 0x4b00;
constexpr uint32_t PW_GUEST_TABLE = 0xa801c8;
constexpr uint32_t PW_GUEST_ITEMS = 0xa658c8;
constexpr uint32_t PW_GUEST_COUNT = 0xa81c0c;
constexpr uint32_t PW_GUEST_SLOT = 0xa81c10;
constexpr uint32_t PW_GUEST_COUNTER = 0xa81c14;
constexpr uint32_t PW_GUEST_CAPTURE = 0xa81c40;
constexpr uint32_t PW_GUEST_FLAG_A = 0x4e844c;
constexpr uint32_t PW_GUEST_FLAG_B = 0xa81c38;
constexpr uint32_t PW_GUEST_SHIFT = 0x4e8448;
constexpr guest::ref<uint32_t> walk_count{PW_GUEST_COUNT};
constexpr guest::ref<uint32_t> walk_slot{PW_GUEST_SLOT};
constexpr guest::ref<uint32_t> walk_counter{PW_GUEST_COUNTER};
constexpr guest::ref<uint32_t> walk_capture{PW_GUEST_CAPTURE};
constexpr guest::ref<uint32_t> walk_flag_a{PW_GUEST_FLAG_A};
constexpr guest::ref<uint32_t> walk_flag_b{PW_GUEST_FLAG_B};
constexpr guest::ref<uint32_t> walk_shift{PW_GUEST_SHIFT};
// Slot s of the slot table: its four matrix addresses.
constexpr guest::array<uint32_t, 4 * PW_SLOTS> walk_slot_table{PW_GUEST_TABLE};
// The guest steps of the animation modes 0..3.
constexpr uint32_t PW_ANIM_STEPS[4] = {gf::anim_step_loop, gf::anim_step_pingpong, gf::anim_step_random,
                                       gf::anim_step_weighted};

// The guest callbacks both bindings use: csSphereVisible with the slot's
// plane matrices in their guest mirrors, and the guest step of the mode.
int pw_guest_visible(walk_ctx* x, uint32_t centre, int32_t radius, const int32_t* t, uint32_t slot, uint8_t shift);
void pw_guest_anim(walk_ctx* x, uint32_t node, uint32_t mode);
// The guest address of a bank slot's mirror.
uint32_t pw_mirror(uint32_t bank, uint32_t slot);
// A bank slot, a draw list item and a lone matrix written where their guest
// mirrors lie.
void pw_put(uint32_t at, const pw_slot& s);
void pw_put(uint32_t at, const pw_item& it);
void pw_put(uint32_t at, const kx5_matrix& m);
// The guest address of a table reference: a bank slot's, its mirror written first.
uint32_t pw_guest_ref(walk_ctx* x, const pw_ref& r);
// The guest step of the mode with the node as its one word; 0 for a mode past 3.
uint32_t pw_guest_anim_step(uint32_t node, uint32_t mode);
