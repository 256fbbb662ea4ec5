/*
 * Turns a flat list of resources into the three-level tree of a PE resource section and serialises
 * it. build() first groups and sorts the resources, then adds up the size of each region, and
 * finally fills a buffer of that size through one cursor per region. The sizing and writing passes
 * must agree on sizes and padding, since the cursors are not checked against the region ends.
 * add_to() hands the finished bytes to a pe_builder.
 */
#include "mkgame/pe_resources.h"

#include <algorithm>
#include <cctype>

namespace mkgame {

namespace {

using res_id = pe_resources::res_id;

// A text never equals a number. Texts match regardless of case, in line with before(), so grouped
// siblings are never equal when sorted.
bool same(const res_id& a, const res_id& b)
{
    if (a.name.empty() != b.name.empty())
        return false;
    if (a.name.empty())
        return a.id == b.id;
    return std::equal(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                      [](char x, char y) { return toupper((unsigned char)x) == toupper((unsigned char)y); });
}

// The order of a resource directory: named entries first, then ids.
bool before(const res_id& a, const res_id& b)
{
    if (a.name.empty() != b.name.empty())
        return !a.name.empty();
    if (a.name.empty())
        return a.id < b.id;
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
        [](char x, char y) { return toupper((unsigned char)x) < toupper((unsigned char)y); });
}

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    put16(out, at, v);
    put16(out, at + 2, v >> 16);
}

size_t align(size_t v, size_t to)
{
    return (v + to - 1) / to * to;
}

// Borrows the data from the resources list, which stays unchanged while build() runs, to avoid
// copying it.
struct lang_node {
    uint16_t language;
    const std::vector<uint8_t>* data;
};
struct name_node {
    res_id name;
    std::vector<lang_node> langs;
};
struct type_node {
    res_id type;
    std::vector<name_node> names;
};

} // namespace

pe_resources& pe_resources::add(res_id type, res_id name, uint16_t language, std::vector<uint8_t> data)
{
    resources.push_back({std::move(type), std::move(name), language, std::move(data)});
    return *this;
}

pe_resources& pe_resources::add(res_id type, res_id name, uint16_t language, const std::string& data)
{
    return add(std::move(type), std::move(name), language, std::vector<uint8_t>(data.begin(), data.end()));
}

std::vector<uint8_t> pe_resources::build(uint32_t va, uint32_t base) const
{
    std::vector<type_node> types;
    // Groups by linear search. The first spelling of a text is the one kept: adding "Menu" and
    // then "MENU" gives one node, written as "Menu".
    for (const resource& r : resources) {
        auto t = std::find_if(types.begin(), types.end(), [&](const type_node& x) { return same(x.type, r.type); });
        if (t == types.end())
            t = types.insert(types.end(), {r.type, {}});
        auto n = std::find_if(t->names.begin(), t->names.end(),
                              [&](const name_node& x) { return same(x.name, r.name); });
        if (n == t->names.end())
            n = t->names.insert(t->names.end(), {r.name, {}});
        n->langs.push_back({r.language, &r.data});
    }
    std::sort(types.begin(), types.end(), [](const type_node& a, const type_node& b) { return before(a.type, b.type); });
    for (type_node& t : types) {
        std::sort(t.names.begin(), t.names.end(),
                  [](const name_node& a, const name_node& b) { return before(a.name, b.name); });
        // Stable, because the same language may be added twice; such duplicates keep the order of
        // the add() calls.
        for (name_node& n : t.names)
            std::stable_sort(n.langs.begin(), n.langs.end(),
                             [](const lang_node& a, const lang_node& b) { return a.language < b.language; });
    }

    // Sizes of each part, in layout order.
    size_t dirs = 16 + 8 * types.size(), leaves = 0, strings = 0;
    for (const type_node& t : types) {
        dirs += 16 + 8 * t.names.size();
        strings += t.type.name.empty() ? 0 : 2 + 2 * t.type.name.size();
        for (const name_node& n : t.names) {
            dirs += 16 + 8 * n.langs.size();
            strings += n.name.name.empty() ? 0 : 2 + 2 * n.name.name.size();
            leaves += n.langs.size();
        }
    }
    // One resource with numbers for type and name has three directories of 24 bytes, so its data
    // entry is at 72 and its data at 88. A four-letter name adds 2 + 8 string bytes and moves the
    // data to 104.
    size_t data_entries = dirs, string_at = data_entries + 16 * leaves;
    size_t data_at = align(string_at + strings, 8);
    size_t total = data_at;
    // This runs in the order of adding while the data is written in sorted order. The total is the
    // same, as each item is rounded up to 8 on its own.
    for (const resource& r : resources)
        total = align(total + r.data.size(), 8);
    std::vector<uint8_t> out(total);

    size_t next_dir = 0, next_leaf = data_entries, next_string = string_at, next_data = data_at;
    // Reserves a 16-byte header with its entries and returns its offset; the caller fills the
    // entries. Header fields other than the two counts stay zero.
    auto directory = [&](size_t named, size_t ids) {
        size_t at = next_dir;
        put16(out, at + 12, uint32_t(named));
        put16(out, at + 14, uint32_t(ids));
        next_dir += 16 + 8 * (named + ids);
        return at;
    };
    // Gives the first word of a directory entry. A number is used as it is; a text is stored as a
    // 16-bit length and 16-bit characters with no ending zero, and its offset is returned with the
    // top bit set. Call it once per node, since each call takes string space. The unsigned char
    // cast keeps bytes above 0x7f from being sign-extended.
    auto id_word = [&](const res_id& id) {
        if (id.name.empty())
            return id.id;
        size_t at = next_string;
        put16(out, at, uint32_t(id.name.size()));
        for (size_t i = 0; i < id.name.size(); i++)
            put16(out, at + 2 + 2 * i, (unsigned char)id.name[i]);
        next_string += 2 + 2 * id.name.size();
        return uint32_t(at) | 0x80000000;
    };
    auto named = [](const auto& ids) {
        return size_t(std::count_if(ids.begin(), ids.end(), [](const res_id* id) { return !id->name.empty(); }));
    };

    // Directories breadth first: the root, every type, every name.
    std::vector<const res_id*> type_ids;
    for (const type_node& t : types)
        type_ids.push_back(&t.type);
    size_t root = directory(named(type_ids), types.size() - named(type_ids));
    // Kept for the second loop: all type directories must be reserved before the first language
    // directory to get the breadth-first order.
    std::vector<size_t> type_dirs;
    for (size_t i = 0; i < types.size(); i++) {
        const type_node& t = types[i];
        std::vector<const res_id*> name_ids;
        for (const name_node& n : t.names)
            name_ids.push_back(&n.name);
        type_dirs.push_back(directory(named(name_ids), t.names.size() - named(name_ids)));
        put32(out, root + 16 + 8 * i, id_word(t.type));
        // The top bit says that the offset leads to another directory; the language entries below
        // leave it clear to point at a data entry.
        put32(out, root + 16 + 8 * i + 4, uint32_t(type_dirs.back()) | 0x80000000);
    }
    for (size_t i = 0; i < types.size(); i++) {
        for (size_t j = 0; j < types[i].names.size(); j++) {
            const name_node& n = types[i].names[j];
            size_t lang_dir = directory(0, n.langs.size());
            put32(out, type_dirs[i] + 16 + 8 * j, id_word(n.name));
            put32(out, type_dirs[i] + 16 + 8 * j + 4, uint32_t(lang_dir) | 0x80000000);
            for (size_t k = 0; k < n.langs.size(); k++) {
                size_t leaf = next_leaf;
                next_leaf += 16;
                put32(out, lang_dir + 16 + 8 * k, n.langs[k].language);
                put32(out, lang_dir + 16 + 8 * k + 4, uint32_t(leaf));
                const std::vector<uint8_t>& data = *n.langs[k].data;
                std::copy(data.begin(), data.end(), out.begin() + long(next_data));
                // Unlike the other offsets, which count from the section's start, this is an RVA:
                // va 0x4f0000, base 0x400000 and offset 88 give 0xf0058.
                put32(out, leaf, uint32_t(va - base + next_data));
                put32(out, leaf + 4, uint32_t(data.size()));
                next_data = align(next_data + data.size(), 8);
            }
        }
    }
    return out;
}

// Takes a snapshot: resources added later are not included, and pe.base is read now, so
// image_base() must be called before this.
void pe_resources::add_to(pe_builder& pe, uint32_t va) const
{
    std::vector<uint8_t> bytes = build(va, pe.base);
    // Read before the move below empties bytes.
    uint32_t size = uint32_t(bytes.size());
    pe.section(".rsrc", va, size, std::move(bytes));
    pe.data_directory(2, va, size);
}

} // namespace mkgame
