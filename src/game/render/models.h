// The model container ("DCPM", version 67): a header, a root table and a tree
// of typed nodes whose pointers the file's tool wrote for a link base. The
// readers here work on a window of bytes whose byte 0 is a given guest
// address; every read is checked against the window.
#pragma once
#include "host/runtime/host_field.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"
#include <cstddef>
#include <cstdint>

constexpr uint32_t DPC_MAGIC = 0x4d504344; // "DCPM"
constexpr uint32_t DPC_VERSION = 67;
constexpr uint8_t DPC_MARK = 254;

// The container's header, at the start of the file: its words as the file's
// tool wrote them, for the link base.
struct level_tree_head : host_record<level_tree_head, 24> {
    using host_record::host_record;
    static constexpr host_field<uint32_t, 0> magic_field{};
    static constexpr host_field<uint32_t, 4> version_field{};
    static constexpr host_field<uint32_t, 12> file_base_field{};
    static constexpr host_field<uint32_t, 16> shift_field{};
    static constexpr host_field<uint32_t, 20> object_list_field{};
    // DPC_MAGIC and DPC_VERSION in a file this code reads.
    auto magic() const { return at(magic_field); }
    auto version() const { return at(version_field); }
    // The link base: the address the file's pointers were written for.
    auto file_base() const { return at(file_base_field); }
    // The coordinate shift word of the model, also the texture-page shift word
    // of a level's load.
    auto shift() const { return at(shift_field); }
    // The root table (for a level, its object list): an int32 count, then that
    // many addresses, all as the file was written.
    auto object_list() const { return at(object_list_field); }
};

// Every node: kind, relocation mark, object id.
constexpr uint32_t DN_KIND = 0, DN_MARK = 1, DN_ID = 2;
enum dpc_kind : uint8_t {
    DK_MESH = 0,
    DK_GROUP = 1,
    DK_RANGE = 2,
    DK_ANIM = 3,
    DK_OFFSET = 4,
    DK_TRANSFORM = 5,
    DK_LINKED = 7,
    DK_VOLUME = 8,
    DK_STEP = 9,
    DK_REGION = 11,
    DK_SCALE = 12,
    DK_MARKER = 13,
    DK_LIST = 15,
};

// Mesh.
constexpr uint32_t DM_VERTS = 4, DM_SECOND = 8, DM_POLYS = 12, DM_POLY_COUNT = 16, DM_WORD = 24, DM_CENTRE = 28,
                   DM_RADIUS = 40;
// Group.
constexpr uint32_t DG_CENTRE = 4, DG_RADIUS = 16, DG_COUNT = 20, DG_FLAGS = 21, DG_LIST = 24;
// Range switch and its 12-byte entries.
constexpr uint32_t DR_POINT = 4, DR_COUNT = 16, DR_LIST = 20;
constexpr uint32_t DRE_UPPER = 0, DRE_LOWER = 4, DRE_CHILD = 8, DRE_SIZE = 12;
// Animated switch.
constexpr uint32_t DA_TRIGGER_STEP = 5, DA_DELAY = 6, DA_FIRST = 8, DA_LAST = 9, DA_MODE = 10, DA_COUNT = 11,
                   DA_STEP = 12, DA_DIR = 13, DA_ELAPSED = 14, DA_PARITY = 16, DA_REGISTERED = 18,
                   DA_ACTION = 19, DA_DELAY_MIN = 20, DA_DELAY_MAX = 22, DA_DELAY0_MIN = 24, DA_DELAY0_MAX = 26,
                   DA_TARGET = 28, DA_LIST = 32;
// Offset group.
constexpr uint32_t DO_OFFSET = 4, DO_COUNT = 18, DO_FLAGS = 19, DO_LIST = 20;
// Transform group.
constexpr uint32_t DT_MATRIX = 4, DT_OFFSET = 40, DT_COUNT = 54, DT_FLAGS = 55, DT_LIST = 56;
// Linked record, volume and object marker: one pointer each.
constexpr uint32_t DL_PTR = 12, DV_PTR = 12, DMK_PTR = 8;
constexpr uint16_t DV_ID_CLEARED = 500;
// Step switch.
constexpr uint32_t DS_COUNT = 6, DS_STEP = 7, DS_ACTION = 8, DS_TRIGGER_STEP = 9, DS_TARGET = 12, DS_LIST = 16;
// Region switch and its 100-byte records.
constexpr uint32_t DRG_FLAGS = 4, DRG_COUNT = 6, DRG_OUTSIDE = 8, DRG_INSIDE = 12, DRG_LIST = 16;
constexpr uint32_t DRR_KIND = 0, DRR_M1 = 4, DRR_O1 = 40, DRR_M2 = 52, DRR_O2 = 88;
// Scale group.
constexpr uint32_t DSC_SHIFT = 4, DSC_COUNT = 6, DSC_LIST = 8;
// List group.
constexpr uint32_t DLG_PTR = 4, DLG_COUNT = 10, DLG_LIST = 12;
// Node flag bits.
constexpr uint8_t DF_NO_COLLIDE = 1, DF_HIDDEN = 2, DF_NO_SPHERE = 4;

// Polygon record.
constexpr uint32_t DP_ENTRIES = 0, DP_SHADING = 1, DP_WORDS = 2, DP_CORNERS = 4, DP_NX = 12, DP_NY = 14,
                   DP_FLAGS = 16, DP_FOG = 20, DP_COLOURS = 24;

// The head every node of a model tree starts with.
struct dpc_node : guest::record<dpc_node, 4> {
    using record::record;
    auto kind() const { return field<uint8_t, 0>(); }
    // 254 once relocated.
    auto mark() const { return field<uint8_t, 1>(); }
    // 0 none.
    auto id() const { return field<uint16_t, 2>(); }
};

// A mesh node: its vertex arrays, its polygon records and its sphere.
struct dpc_mesh : guest::record<dpc_mesh, 44> {
    using record::record;
    auto head() const { return block<dpc_node, 0>(); }
    // 8-byte vertices of three signed 16-bit coordinates.
    auto vertices() const { return field<uint32_t, 4>(); }
    auto second() const { return field<uint32_t, 8>(); }
    auto polygons() const { return field<uint32_t, 12>(); }
    auto polygon_count() const { return field<uint32_t, 16>(); }
    // The second key of the mesh's colour-table animation.
    auto clut_key() const { return field<uint16_t, 20>(); }
    // Bit 13: drawn without the sphere test; bits 19..30: a fixed depth.
    auto word() const { return field<uint32_t, 24>(); }
    auto centre() const { return fields<int32_t, 28, 3>(); }
    auto radius() const { return field<int32_t, 40>(); }
};

// A mesh vertex: three signed 16-bit coordinates in 8 bytes.
struct dpc_vertex : guest::record<dpc_vertex, 8> {
    using record::record;
    auto x() const { return field<int16_t, 0>(); }
    auto y() const { return field<int16_t, 2>(); }
    auto z() const { return field<int16_t, 4>(); }
};

// A texture-coordinate entry of a polygon record.
struct dpc_pair : guest::record<dpc_pair, 4> {
    using record::record;
    auto u() const { return field<uint16_t, 0>(); }
    auto v() const { return field<uint16_t, 2>(); }
};

// A group node: a bounding sphere and a list of children.
struct dpc_group : guest::record<dpc_group, 28> {
    using record::record;
    auto centre() const { return fields<int32_t, 4, 3>(); }
    auto radius() const { return field<int32_t, 16>(); }
    auto count() const { return field<uint8_t, 20>(); }
    auto flags() const { return field<uint8_t, 21>(); }
    auto collision_code() const { return field<uint16_t, 22>(); }
    // count child addresses.
    auto children() const { return fields<uint32_t, 24, 1>(); }
};

// An offset group: its children are drawn moved by the offset.
struct dpc_offset : guest::record<dpc_offset, 24> {
    using record::record;
    auto offset() const { return fields<int32_t, 4, 3>(); }
    auto collision_code() const { return field<uint16_t, 16>(); }
    auto count() const { return field<uint8_t, 18>(); }
    auto flags() const { return field<uint8_t, 19>(); }
    auto children() const { return fields<uint32_t, 20, 1>(); }
};

// A range switch: one child by the distance; entries of 12 bytes.
struct dpc_range_entry : guest::record<dpc_range_entry, 12> {
    using record::record;
    auto upper() const { return field<int32_t, 0>(); }
    auto lower() const { return field<int32_t, 4>(); }
    auto child() const { return field<uint32_t, 8>(); }
};
struct dpc_range : guest::record<dpc_range, 24> {
    using record::record;
    auto point() const { return fields<int32_t, 4, 3>(); }
    // Nothing when 0 or less.
    auto count() const { return field<int32_t, 16>(); }
    // count entry addresses.
    auto entries() const { return fields<uint32_t, 20, 1>(); }
};

// A transform group: its children are drawn rotated and moved.
struct dpc_transform : guest::record<dpc_transform, 60> {
    using record::record;
    auto matrix() const { return fields<int32_t, 4, 9>(); }
    auto offset() const { return fields<int32_t, 40, 3>(); }
    auto collision_code() const { return field<uint16_t, 52>(); }
    auto count() const { return field<uint8_t, 54>(); }
    auto flags() const { return field<uint8_t, 55>(); }
    auto children() const { return fields<uint32_t, 56, 1>(); }
};

// A step switch: one child, stepped by triggers.
struct dpc_step : guest::record<dpc_step, 20> {
    using record::record;
    auto collision_code() const { return field<uint16_t, 4>(); }
    auto count() const { return field<uint8_t, 6>(); }
    auto step() const { return field<uint8_t, 7>(); }
    auto action() const { return field<uint8_t, 8>(); }
    auto trigger_step() const { return field<uint8_t, 9>(); }
    auto target() const { return field<uint32_t, 12>(); }
    auto children() const { return fields<uint32_t, 16, 1>(); }
};

// A region switch: the inside child while a point lies in a region.
struct dpc_region : guest::record<dpc_region, 20> {
    using record::record;
    auto flags() const { return field<uint8_t, 4>(); }
    auto collision_code() const { return field<uint8_t, 5>(); }
    auto count() const { return field<uint8_t, 6>(); }
    auto outside() const { return field<uint32_t, 8>(); }
    auto inside() const { return field<uint32_t, 12>(); }
    auto regions() const { return fields<uint32_t, 16, 1>(); }
};

// A region of a region switch: a point is inside while each row of the
// matrices, with its offset, puts it above 0; kinds above 3 have the second
// matrix, of one, two or three rows.
struct dpc_region_record : guest::record<dpc_region_record, 100> {
    using record::record;
    auto kind() const { return field<uint8_t, 0>(); }
    auto first_matrix() const { return fields<int32_t, 4, 9>(); }
    auto first_offsets() const { return fields<int32_t, 40, 3>(); }
    auto second_matrix() const { return fields<int32_t, 52, 9>(); }
    auto second_offsets() const { return fields<int32_t, 88, 3>(); }
};

// A scale group: the coordinate shift below it.
struct dpc_scale : guest::record<dpc_scale, 12> {
    using record::record;
    auto shift() const { return field<uint16_t, 4>(); }
    auto count() const { return field<uint16_t, 6>(); }
    auto children() const { return fields<uint32_t, 8, 1>(); }
};

// A list group: its children, with no test of its own.
struct dpc_list : guest::record<dpc_list, 16> {
    using record::record;
    auto link() const { return field<uint32_t, 4>(); }
    auto count() const { return field<uint8_t, 10>(); }
    auto children() const { return fields<uint32_t, 12, 1>(); }
};

// An animated switch: steps through its children on a delay.
struct dpc_anim : guest::record<dpc_anim, 36> {
    using record::record;
    auto collision_code() const { return field<uint8_t, 4>(); }
    auto trigger_step() const { return field<uint8_t, 5>(); }
    // Ticks the current step lasts.
    auto delay() const { return field<uint16_t, 6>(); }
    auto first() const { return field<uint8_t, 8>(); }
    auto last() const { return field<uint8_t, 9>(); }
    // 0 loop, 1 ping-pong, 2 random, 3 weighted; above 3 never stepped.
    auto mode() const { return field<uint8_t, 10>(); }
    auto count() const { return field<uint8_t, 11>(); }
    auto step() const { return field<uint8_t, 12>(); }
    auto direction() const { return field<int8_t, 13>(); }
    auto elapsed() const { return field<uint16_t, 14>(); }
    // One mark per frame parity: the node steps at most once a frame.
    auto parity_marks() const { return fields<uint8_t, 16, 2>(); }
    auto registered() const { return field<uint8_t, 18>(); }
    auto action() const { return field<uint8_t, 19>(); }
    auto delay_min() const { return field<uint16_t, 20>(); }
    auto delay_max() const { return field<uint16_t, 22>(); }
    auto first_delay_min() const { return field<uint16_t, 24>(); }
    auto first_delay_max() const { return field<uint16_t, 26>(); }
    auto target() const { return field<uint32_t, 28>(); }
    auto children() const { return fields<uint32_t, 32, 1>(); }
};

// A polygon record of a mesh; records follow one another, each 4 x words()
// bytes long, the colour words right after the head.
struct dpc_poly : guest::record<dpc_poly, 28> {
    using record::record;
    // Bits 0..6: the texture-coordinate entry count.
    auto entries() const { return field<uint8_t, 0>(); }
    auto shading() const { return field<uint8_t, 1>(); }
    auto words() const { return field<uint8_t, 2>(); }
    // Vertex indices; corners 1 and 2 are sizes for billboards and line quads.
    auto corners() const { return fields<int16_t, 4, 4>(); }
    auto normal_x() const { return field<int16_t, 12>(); }
    auto normal_y() const { return field<int16_t, 14>(); }
    auto flags() const { return field<uint32_t, 16>(); }
    auto fog() const { return field<uint32_t, 20>(); }
    // As many as bits 28..30 of the flags say; the pairs follow them.
    static constexpr uint32_t colours_offset = 24;
    auto colours() const { return fields<uint32_t, colours_offset, 1>(); }
};

struct dpc_header {
    uint32_t link_base;
    uint32_t shift;
    uint32_t roots;
};

struct dpc_decoded_poly {
    uint8_t corner_kind;
    uint8_t shading;
    uint8_t textured;
    uint8_t colour_count;
    uint16_t corners[4];
    int16_t nx;
    int16_t ny;
    uint16_t flags_low;
    uint8_t no_backface;
    uint8_t fog_factor;
    uint16_t size1;
    int16_t size2;
    uint32_t colours[4];
    uint8_t entry_count;
    uint16_t u[4];
    int16_t v[4];
    uint16_t tex_page;
    uint8_t blend;
    uint8_t words;
};

struct dpc_mesh_info {
    uint32_t offset;
    uint16_t id;
    uint32_t verts;
    uint32_t second;
    uint32_t polys;
    uint32_t poly_count;
};

typedef void (*dpc_mesh_fn)(void* user, const uint8_t* data, const dpc_mesh_info* mesh);

int dpc_read_header(const uint8_t* data, size_t length, dpc_header* out);
uint32_t dpc_reloc(uint32_t pointer, uint32_t link_base, uint32_t new_base);
int dpc_relocate(uint8_t* data, size_t length, uint32_t new_base, uint16_t tex_shift);
int dpc_relocate_tree(uint8_t* data, size_t length, uint32_t new_base, uint32_t link_base, uint32_t node,
                      uint16_t tex_shift);
int dpc_shift_tex_pages(uint8_t* data, size_t length, uint32_t window_base, uint32_t mesh, uint16_t tex_shift);
int dpc_poly_decode(const uint8_t* data, size_t length, size_t offset, dpc_decoded_poly* out);
int dpc_for_each_mesh(const uint8_t* data, size_t length, uint32_t link_base, dpc_mesh_fn fn, void* user);

// False when the container at guest address m was read from a game file whose
// bytes do not hold its whole tree (the file is cut short or damaged); true
// when they do, or when no load of a file placed it there.
bool dpc_file_whole(uint32_t m);
// Relocates the container at m that the game's loader read into guest memory:
// each root and its tree, then the scan of its objects; a header that is not a
// container's goes to the shutdown dispatch.
void dpc_load_relocate(uint32_t m, uint32_t tex_shift);

// Guest functions the load calls.
constexpr uint32_t DPC_LOAD_OBJECT = 0x44f20c;  // worldLoadObject
constexpr uint32_t DPC_MODEL_BASE = 0xa5eb60;
constexpr guest::ref<uint32_t> model_base{DPC_MODEL_BASE};
// The level loader's model buffer, which ends where the next guest datum
// begins: the level's model file and the cars' lie in it, each read only whole.
constexpr uint32_t LEVEL_MODEL_BUFFER = 0x626018, LEVEL_MODEL_END = 0x74af98;

// The hidden-car setting's hook after a model container's roots are relocated
// and scanned: it may add records for the boss car's parts once per level
// load. Weak, so the load skips it when the setting is not linked in; the load
// relies on no result.
__attribute__((weak)) void qolc_model_loaded(uint32_t container);
