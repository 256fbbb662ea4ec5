// The model container: relocation, the texture-page shift, polygon decoding,
// mesh enumeration, and the three operations with which the game's loaders
// drive them.
#include "host/runtime/game_fn.h"
#include "game/render/models.h"

#include "host/runtime/bind.h"
#include "host/runtime/bytes.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// Offsets are 64-bit so that no sum of a file's values can wrap.
bool fits(size_t length, uint64_t off, uint64_t n)
{
    // The subtraction comes second because `length - off` would wrap when off lies past the end.
    // With length 100, off 96 and n 4 this passes; off 97 leaves 3 bytes and fails.
    return off <= length && length - off >= n;
}

// The work stack never holds more than this: a container large enough to
// need more is refused as out of host memory.
constexpr size_t STACK_LIMIT = size_t(1) << 24;

// Owns its malloc block and frees it when it goes out of scope, so a copy would free the same
// block twice. reserve has to run once before the first push: push grows by doubling, and doubling
// a cap of 0 gets nowhere.
struct node_stack {
    uint32_t* items = nullptr;
    size_t cap = 0;
    size_t top = 0;

    ~node_stack() { free(items); }
    bool reserve(size_t n)
    {
        uint32_t* p = static_cast<uint32_t*>(malloc(n * sizeof(uint32_t)));
        if (!p)
            return false;
        items = p;
        cap = n;
        return true;
    }
    bool push(uint32_t v)
    {
        if (top == cap) {
            // The test is made only when the stack is full. From a reserve of 256 the cap doubles
            // 16 times to reach 2^24 entries, and the next push on a full stack fails.
            if (cap >= STACK_LIMIT)
                return false;
            uint32_t* p = static_cast<uint32_t*>(realloc(items, 2 * cap * sizeof(uint32_t)));
            // When realloc fails the old block is still held by items, so the destructor can free
            // it.
            if (!p)
                return false;
            items = p;
            cap *= 2;
        }
        items[top++] = v;
        return true;
    }
};

// State of one relocation walk. data[0] stands for guest address base, and link is the address the
// stored pointers were made for. result stays 0 until something fails, and the loops and push stop
// on any other value: -2 for a read outside the buffer, -3 for no memory.
struct reloc_state {
    uint8_t* data;
    size_t length;
    uint32_t link;
    uint32_t base;
    uint16_t shift;
    node_stack stack;
    int result;
};

uint32_t get32(reloc_state& s, uint64_t off)
{
    if (!fits(s.length, off, 4)) {
        // The caller carries on with a 0, which as a count means no turns and as a pointer means
        // not set. The failure itself is seen through result.
        s.result = -2;
        return 0;
    }
    return le32(s.data + off);
}

uint8_t get8(reloc_state& s, uint64_t off)
{
    if (!fits(s.length, off, 1)) {
        s.result = -2;
        return 0;
    }
    return s.data[off];
}

// Reads, rebases and writes back the pointer at off.
uint32_t rebase(reloc_state& s, uint64_t off)
{
    if (!fits(s.length, off, 4)) {
        s.result = -2;
        return 0;
    }
    // This changes the pointer in place, so doing it twice would move it by the difference of the
    // bases twice. The node marks set in walk guard against that where a node is shared.
    const uint32_t v = dpc_reloc(le32(s.data + off), s.link, s.base);
    put_le32(s.data + off, v);
    return v;
}

void push(reloc_state& s, uint32_t node)
{
    // rebase returns 0 after a failed read. Testing result first keeps that 0 off the stack and
    // keeps the first error from being replaced by -3.
    if (s.result == 0 && !s.stack.push(node))
        s.result = -3;
}

void rebase_list(reloc_state& s, uint64_t list, uint64_t count)
{
    // Each list entry is rewritten before its node is visited, so the stack holds new addresses
    // only.
    for (uint64_t i = 0; i < count && s.result == 0; i++)
        push(s, rebase(s, list + 4 * i));
}

void rebase_if_set(reloc_state& s, uint64_t off)
{
    // A null pointer has to be left alone: with link 0x1000 and base 0x5000, rebasing 0 would give
    // 0x4000, which no longer reads as null.
    if (get32(s, off) != 0)
        rebase(s, off);
}

// Rewrites the pointers of one node and pushes its children, without descending itself. walk has
// checked only the node's first 16 bytes, so fields beyond them go through the checked helpers.
// Pointers passed to rebase or rebase_if_set alone are moved but their targets are not walked.
void relocate_node(reloc_state& s, uint32_t address, uint64_t off)
{
    uint8_t* d = s.data;
    switch (d[off + DN_KIND]) {
    case DK_MESH:
        rebase(s, off + DM_VERTS);
        rebase(s, off + DM_SECOND);
        rebase(s, off + DM_POLYS);
        // The polygon pointer must be rebased by now, since dpc_shift_tex_pages reads it back from
        // the mesh and takes it as an address relative to base.
        if (s.result == 0 && s.shift != 0)
            s.result = dpc_shift_tex_pages(d, s.length, s.base, address, s.shift);
        break;
    case DK_GROUP:
        rebase_list(s, off + DG_LIST, get8(s, off + DG_COUNT));
        break;
    case DK_RANGE: {
        // The count is signed here, so a negative one gives no turns.
        const int32_t count = int32_t(get32(s, off + DR_COUNT));
        for (int64_t i = 0; i < count && s.result == 0; i++) {
            // The list names range entries, not nodes. Each entry's address is turned back into a
            // buffer offset, and the child pointer inside the entry is then rebased and pushed.
            const uint64_t entry = uint32_t(rebase(s, off + DR_LIST + 4 * uint64_t(i)) - s.base);
            if (s.result == 0 && !fits(s.length, entry, DRE_SIZE))
                s.result = -2;
            if (s.result == 0)
                push(s, rebase(s, entry + DRE_CHILD));
        }
        break;
    }
    case DK_ANIM:
        rebase_list(s, off + DA_LIST, d[off + DA_COUNT]);
        rebase_if_set(s, off + DA_TARGET);
        break;
    case DK_OFFSET:
        rebase_list(s, off + DO_LIST, get8(s, off + DO_COUNT));
        break;
    case DK_TRANSFORM:
        rebase_list(s, off + DT_LIST, get8(s, off + DT_COUNT));
        break;
    case DK_LINKED:
    case DK_VOLUME:
        rebase_if_set(s, off + DV_PTR);
        break;
    case DK_STEP:
        rebase_list(s, off + DS_LIST, d[off + DS_COUNT]);
        rebase_if_set(s, off + DS_TARGET);
        break;
    case DK_REGION: {
        const uint32_t outside = rebase(s, off + DRG_OUTSIDE);
        const uint32_t inside = rebase(s, off + DRG_INSIDE);
        // The pointers of this list are rebased but not pushed. Only the outside and inside
        // children are walked, and inside comes off the stack first.
        for (uint64_t i = 0; i < d[off + DRG_COUNT] && s.result == 0; i++)
            rebase(s, off + DRG_LIST + 4 * i);
        push(s, outside);
        push(s, inside);
        break;
    }
    case DK_SCALE:
        rebase_list(s, off + DSC_LIST, le16(d + off + DSC_COUNT));
        break;
    case DK_MARKER:
        rebase_if_set(s, off + DMK_PTR);
        break;
    case DK_LIST:
        rebase(s, off + DLG_PTR);
        rebase_list(s, off + DLG_LIST, d[off + DLG_COUNT]);
        break;
    default: // plain records carry nothing to rebase
        break;
    }
}

void walk(reloc_state& s)
{
    while (s.result == 0 && s.stack.top > 0) {
        const uint32_t address = s.stack.items[--s.stack.top];
        if (address == 0)
            continue;
        // An address below base wraps to a large unsigned offset, which the bounds test then
        // rejects.
        const uint64_t off = uint32_t(address - s.base);
        if (!fits(s.length, off, 16)) {
            s.result = -2;
            return;
        }
        uint8_t* d = s.data;
        const uint8_t kind = d[off + DN_KIND];
        if (kind > 15)
            continue;
        // This stands before the mark test, so it is applied even on reaching a volume that is
        // already marked.
        if (kind == DK_VOLUME && le16(d + off + DN_ID) == DV_ID_CLEARED)
            put_le16(d + off + DN_ID, 0);
        // A node shared by several parents is relocated at the first visit only. A second pass
        // would move its pointers again and, for a mesh, add the texture shift again.
        if (d[off + DN_MARK] == DPC_MARK)
            continue;
        relocate_node(s, address, off);
        // The mark is set before the children just pushed are popped, so a path leading back to
        // this node stops here. Kinds 6, 10 and 14 stay unmarked and go through relocate_node at
        // each visit.
        if (s.result == 0 && kind != 6 && kind != 10 && kind != 14)
            d[off + DN_MARK] = DPC_MARK;
    }
}

int walk_from(uint8_t* data, size_t length, uint32_t base, uint32_t link, uint32_t node, uint16_t shift)
{
    reloc_state s{data, length, link, base, shift, {}, 0};
    if (!s.stack.reserve(256))
        return -3;
    // This push needs no check, since 256 places have just been reserved.
    s.stack.push(node);
    walk(s);
    return s.result;
}

} // namespace

// The length is tested before any field is read. On -1, out is left as it was.
int dpc_read_header(const uint8_t* data, size_t length, dpc_header* out)
{
    using head = level_tree_head;
    if (!data || length < head::size || head::magic_field(data) != DPC_MAGIC ||
        head::version_field(data) != DPC_VERSION)
        return -1;
    out->link_base = head::file_base_field(data);
    out->shift = head::shift_field(data);
    out->roots = head::object_list_field(data);
    return 0;
}

uint32_t dpc_reloc(uint32_t pointer, uint32_t link_base, uint32_t new_base)
{
    // The signed distance from the link base is cut towards zero to a multiple of 4. With link
    // 0x1000 and base 0x5000, pointer 0x1007 is 7 away, becomes 4 and gives 0x5004. A distance of
    // -6 becomes -4. A new_base of 0 turns a pointer into a file offset.
    const int32_t d = int32_t(pointer - link_base);
    return uint32_t(d - d % 4) + new_base;
}

// Relocates the whole container in place and returns the number of roots done, or a negative
// error. It is meant for one run on a buffer: the root table carries no marks, so a second run
// would move its entries again. After an error the roots already handled stay relocated.
int dpc_relocate(uint8_t* data, size_t length, uint32_t new_base, uint16_t tex_shift)
{
    dpc_header h;
    if (dpc_read_header(data, length, &h) != 0)
        return -1;
    const uint64_t table = dpc_reloc(h.roots, h.link_base, 0);
    if (!fits(length, table, 4))
        return -2;
    const uint32_t count = le32(data + table);
    // The count is the table's first word, so the roots are entries 1 to count.
    for (uint64_t i = 1; i <= count; i++) {
        const uint64_t entry = table + 4 * i;
        if (!fits(length, entry, 4))
            return -2;
        const uint32_t root = dpc_reloc(le32(data + entry), h.link_base, new_base);
        put_le32(data + entry, root);
        // The relocated value is tested, after it is written back. A zero at entry 3 ends the list
        // and returns 2.
        if (root == 0)
            return int(i - 1);
        const int r = walk_from(data, length, new_base, h.link_base, root, tex_shift);
        if (r != 0)
            return r;
    }
    return int(count);
}

int dpc_relocate_tree(uint8_t* data, size_t length, uint32_t new_base, uint32_t link_base, uint32_t node,
                      uint16_t tex_shift)
{
    // node is an address already in new_base terms, as the stack expects. The result is 0 or the
    // walk's -2 or -3; no header is looked at.
    return walk_from(data, length, new_base, link_base, node, tex_shift);
}

// Adds tex_shift to the page number of each textured polygon of one mesh. window_base is the
// address of data[0], and the mesh's polygon pointer must already be relocated to it.
int dpc_shift_tex_pages(uint8_t* data, size_t length, uint32_t window_base, uint32_t mesh, uint16_t tex_shift)
{
    const uint64_t m = uint32_t(mesh - window_base);
    if (!fits(length, m, 20))
        return -2;
    const uint32_t count = le32(data + m + DM_POLY_COUNT);
    if (count == 0)
        return 0;
    if (!fits(length, m + DM_POLYS, 4))
        return -2;
    uint64_t p = uint32_t(le32(data + m + DM_POLYS) - window_base);
    for (uint32_t i = 0; i < count; i++) {
        if (!fits(length, p, 24))
            return -2;
        const uint32_t entries = data[p + DP_ENTRIES] & 0x7f;
        const uint32_t colours = (le32(data + p + DP_FLAGS) >> 28) & 7;
        if (entries > 0) {
            // The page word follows the colours and the texture entries, both 4 bytes each, so its
            // place differs from record to record.
            const uint64_t t = p + DP_COLOURS + 4 * colours + 4 * entries;
            if (!fits(length, t, 2))
                return -2;
            const uint16_t w = le16(data + t);
            // Only the low 9 bits change, and they wrap at 512. A word of 0x31fe with a shift of 5
            // has page 510, which becomes 3, giving 0x3003 with the upper bits kept.
            put_le16(data + t, uint16_t((w & 0xfe00) | ((w + tex_shift) & 0x1ff)));
        }
        // A record of no length would take the shift again and again.
        if (data[p + DP_WORDS] == 0)
            return -2;
        // The record states its own length in 4-byte words, which leads to the next one.
        p += 4 * uint64_t(data[p + DP_WORDS]);
    }
    return 0;
}

// Decodes one polygon record without changing it. out is written only at the end, so a refused
// record leaves it alone.
int dpc_poly_decode(const uint8_t* data, size_t length, size_t offset, dpc_decoded_poly* out)
{
    if (!fits(length, offset, 24))
        return -1;
    const uint8_t* p = data + offset;
    const uint32_t flags = le32(p + DP_FLAGS);
    const uint32_t entries = p[DP_ENTRIES] & 0x7f;
    const uint32_t colours = (flags >> 28) & 7;
    const uint32_t kind = (flags >> 16) & 7;
    // Seven-bit and three-bit fields can hold more than the four entries and colours the loops
    // below are meant for. The kinds let through are 0, 1, 3 and 4.
    if (entries > 4 || colours > 4 || kind == 2 || kind > 4)
        return -1;
    // The 2 is the page word, present only with texture entries. Three colours and three entries
    // need 24 + 12 + 12 + 2 = 50 bytes, so the record must claim at least 13 words.
    const uint64_t need = 24 + 4 * colours + 4 * entries + (entries ? 2 : 0);
    if (!fits(length, offset, need) || 4 * uint64_t(p[DP_WORDS]) < need)
        return -1;
    dpc_decoded_poly r{};
    r.corner_kind = uint8_t(kind);
    r.shading = p[DP_SHADING];
    r.textured = entries != 0;
    r.colour_count = uint8_t(colours);
    for (int i = 0; i < 4; i++)
        r.corners[i] = le16(p + DP_CORNERS + 2 * i);
    r.nx = int16_t(le16(p + DP_NX));
    r.ny = int16_t(le16(p + DP_NY));
    r.flags_low = uint16_t(flags);
    // The whole low half has to equal 8192; that bit together with any other gives false.
    r.no_backface = r.flags_low == 8192;
    r.fog_factor = (p[DP_FOG] >> 1) & 0x3f;
    // These are the same bytes as corners[1] and corners[2], with the second read as signed.
    r.size1 = le16(p + DP_CORNERS + 2);
    r.size2 = int16_t(le16(p + DP_CORNERS + 4));
    for (uint32_t i = 0; i < colours; i++)
        r.colours[i] = le32(p + DP_COLOURS + 4 * i);
    r.entry_count = uint8_t(entries);
    const uint32_t uv = DP_COLOURS + 4 * colours;
    for (uint32_t i = 0; i < entries; i++) {
        r.u[i] = le16(p + uv + 4 * i);
        r.v[i] = int16_t(le16(p + uv + 4 * i + 2));
    }
    if (entries) {
        const uint16_t t = le16(p + uv + 4 * entries);
        // These are the 9 bits that dpc_shift_tex_pages alters; the blend bits above them survive
        // the shift. Without entries both fields stay 0.
        r.tex_page = t & 0x1ff;
        r.blend = (t >> 12) & 3;
    }
    r.words = p[DP_WORDS];
    *out = r;
    return 0;
}

namespace {

// State of a walk over a file that is not relocated and must not be written. The stack holds file
// offsets, and seen does the work of the marks. seen is freed by hand, while the stack frees
// itself.
struct mesh_walk {
    const uint8_t* data;
    size_t length;
    uint32_t link;
    node_stack stack;
    uint8_t* seen; // one byte per 4-byte word of the file
    int failed;
};

// A child pointer of the unrelocated file as a file offset.
void push_child(mesh_walk& w, uint64_t at)
{
    if (!fits(w.length, at, 4)) {
        w.failed = 1;
        return;
    }
    if (!w.stack.push(dpc_reloc(le32(w.data + at), w.link, 0)))
        w.failed = 1;
}

void push_children(mesh_walk& w, uint64_t list, uint64_t count)
{
    // Counts that come from a single byte stop at 255, so this limit bears only on DK_SCALE, whose
    // count has 16 bits.
    if (count > 256)
        count = 256;
    for (uint64_t i = 0; i < count && !w.failed; i++)
        push_child(w, list + 4 * i);
}

} // namespace

// Calls fn once for each distinct mesh reached and returns how many there were, or -1. A failure
// can come after some calls have been made, so the caller should not rely on what fn gathered
// until the result is known. Pointers are read as relative to link_base, so the file must not have
// been relocated yet.
int dpc_for_each_mesh(const uint8_t* data, size_t length, uint32_t link_base, dpc_mesh_fn fn, void* user)
{
    dpc_header h;
    if (dpc_read_header(data, length, &h) != 0)
        return -1;
    mesh_walk w{data, length, link_base, {}, nullptr, 0};
    // A node offset is a multiple of 4 with at least 16 bytes after it, so off / 4 stays inside
    // this array.
    w.seen = static_cast<uint8_t*>(calloc(length / 4 + 1, 1));
    if (!w.seen || !w.stack.reserve(1024)) {
        free(w.seen);
        return -1;
    }
    const uint64_t table = dpc_reloc(h.roots, link_base, 0);
    if (fits(length, table, 4)) {
        const uint32_t count = le32(data + table);
        for (uint64_t i = 1; i <= count && !w.failed; i++) {
            if (!fits(length, table + 4 * i, 4)) {
                w.failed = 1;
                break;
            }
            const uint32_t root = dpc_reloc(le32(data + table + 4 * i), link_base, 0);
            if (root == 0)
                break;
            // All roots go on the stack before any is walked, so the last root's tree is visited
            // first.
            if (!w.stack.push(root))
                w.failed = 1;
        }
    } else {
        w.failed = 1;
    }
    int meshes = 0;
    while (!w.failed && w.stack.top > 0) {
        const uint64_t off = w.stack.items[--w.stack.top];
        if ((off & 3) || !fits(length, off, 16)) {
            w.failed = 1;
            break;
        }
        if (w.seen[off / 4])
            continue;
        // Setting this before the children are pushed ends cycles and keeps a shared mesh from
        // being reported twice.
        w.seen[off / 4] = 1;
        const uint8_t kind = data[off + DN_KIND];
        auto byte_at = [&](uint64_t at) -> uint64_t {
            if (!fits(length, at, 1)) {
                // The 0 returned makes push_children do nothing, and the loop then ends on failed.
                w.failed = 1;
                return 0;
            }
            return data[at];
        };
        switch (kind) {
        case DK_MESH: {
            if (!fits(length, off, DM_POLY_COUNT + 4)) {
                w.failed = 1;
                break;
            }
            dpc_mesh_info m;
            m.offset = uint32_t(off);
            m.id = le16(data + off + DN_ID);
            // Plain subtraction, without dpc_reloc's rounding. A null pointer becomes 0 -
            // link_base, the value dpc_file_whole compares against.
            m.verts = le32(data + off + DM_VERTS) - link_base;
            m.second = le32(data + off + DM_SECOND) - link_base;
            m.polys = le32(data + off + DM_POLYS) - link_base;
            m.poly_count = le32(data + off + DM_POLY_COUNT);
            fn(user, data, &m);
            meshes++;
            break;
        }
        case DK_GROUP:
            push_children(w, off + DG_LIST, byte_at(off + DG_COUNT));
            break;
        case DK_ANIM:
            push_children(w, off + DA_LIST, byte_at(off + DA_COUNT));
            break;
        case DK_OFFSET:
            push_children(w, off + DO_LIST, byte_at(off + DO_COUNT));
            break;
        case DK_TRANSFORM:
            push_children(w, off + DT_LIST, byte_at(off + DT_COUNT));
            break;
        case DK_STEP:
            push_children(w, off + DS_LIST, byte_at(off + DS_COUNT));
            break;
        case DK_SCALE:
            push_children(w, off + DSC_LIST, le16(data + off + DSC_COUNT));
            break;
        case DK_LIST:
            push_children(w, off + DLG_LIST, byte_at(off + DLG_COUNT));
            break;
        case DK_RANGE: {
            if (!fits(length, off + DR_COUNT, 4)) {
                w.failed = 1;
                break;
            }
            int64_t count = int32_t(le32(data + off + DR_COUNT));
            if (count > 256)
                count = 256;
            for (int64_t i = 0; i < count && !w.failed; i++) {
                if (!fits(length, off + DR_LIST + 4 * uint64_t(i), 4)) {
                    w.failed = 1;
                    break;
                }
                // As in relocate_node, the list points to entries that in turn hold the child
                // pointer, so there are two steps and two bounds tests.
                const uint64_t entry = dpc_reloc(le32(data + off + DR_LIST + 4 * uint64_t(i)), link_base, 0);
                if (!fits(length, entry, DRE_SIZE)) {
                    w.failed = 1;
                    break;
                }
                push_child(w, entry + DRE_CHILD);
            }
            break;
        }
        case DK_REGION:
            push_child(w, off + DRG_OUTSIDE);
            push_child(w, off + DRG_INSIDE);
            break;
        default:
            break;
        }
    }
    free(w.seen);
    return w.failed ? -1 : meshes;
}

// Tells whether the tree of the file loaded at m can be walked to its end with the mesh arrays
// starting inside it. It reads pointers by the header's link base, so it has to run before
// relocation.
bool dpc_file_whole(uint32_t m)
{
    rt_file_block b;
    // A file missing or empty has been told of by its load.
    if (!rt_file_block_at(m, &b) || b.at != m || !b.opened || b.bytes == 0)
        return true;
    const std::span<uint8_t> file = g_span(m, b.bytes);
    dpc_header h;
    if (dpc_read_header(file.data(), file.size(), &h) != 0)
        return false;
    // Each mesh's arrays start inside the file too (a flat sprite has no vertices).
    struct arrays {
        size_t length;
        uint32_t none; // a null pointer's offset
        bool outside;
    } a{file.size(), 0u - h.link_base, false};
    const auto check = [](void* user, const uint8_t*, const dpc_mesh_info* mesh) {
        auto* in = static_cast<arrays*>(user);
        // A mesh without polygons is passed whatever its pointers hold. Only the vertex pointer
        // may be null; a polygon array is required once the count is not 0. The starts are
        // compared, not the lengths of the arrays.
        if (mesh->poly_count != 0 &&
            ((mesh->verts != in->none && mesh->verts >= in->length) || mesh->polys >= in->length))
            in->outside = true;
    };
    return dpc_for_each_mesh(file.data(), file.size(), h.link_base, check, &a) >= 0 && !a.outside;
}

// The container at M from the end of its header's checks on: the game's
// loader hands a container that is whole in guest memory.
void dpc_load_relocate(uint32_t m, uint32_t tex_shift)
{
    const rt_file_reader reading(m);
    const std::span<uint8_t> file = g_span(m, g_room(m));
    const uint8_t* d = file.data();
    // A bad file goes no further than the shutdown dispatch, which in the
    // game does not come back.
    auto refuse = [&]() { game_call(gf::shutdown_dispatch, uint32_t(-1), m, 0); };
    using head = level_tree_head;
    if (!fits(file.size(), 0, head::size) || head::magic_field(d) != DPC_MAGIC || head::version_field(d) != DPC_VERSION)
        return refuse();
    // Told after the load, which the game goes on with, whatever lies there.
    const bool whole = dpc_file_whole(m);
    // This shift comes from the header and goes to the scene and the scan. tex_shift is a separate
    // value, used for the texture pages in the relocation.
    const uint32_t shift = head::shift_field(d);
    const uint32_t link = head::file_base_field(d);
    game_call(gf::scene_set_shift, shift, m, 0);
    // Relocating to m and taking m off again gives the table's offset in the span.
    const uint64_t table = uint32_t(dpc_reloc(head::object_list_field(d), link, m) - m);
    if (!fits(file.size(), table, 4))
        return refuse();
    const uint32_t count = le32(d + table);
    // An entry past the end of the span just ends the loop, where dpc_relocate would return -2.
    for (uint64_t i = 1; i <= count && fits(file.size(), table + 4 * i, 4); i++) {
        const uint32_t root = dpc_reloc(le32(d + table + 4 * i), link, m);
        put_le32(file.data() + table + 4 * i, root);
        if (root == 0)
            break;
        // The root is relocated before the scan is given it, and both are done for one root before
        // the next is read.
        game_call(gf::dpc_relocate_tree, root, link, tex_shift);
        game_call(gf::dbscan_hierarchy, root, shift, DPC_LOAD_OBJECT);
    }
    if (!whole)
        rt_file_unread_at(m, RT_FILE_DAMAGED);
    // The hook is optional and comes last, when the roots have been relocated and scanned.
    if (qolc_model_loaded)
        qolc_model_loaded(m);
}
