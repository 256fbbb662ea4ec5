/*
 * Records sections, byte patches, imports and directories through chained calls and turns them
 * into the bytes of a PE32 file in build(). That method works on a copy of the sections: it
 * applies the pokes in call order, reserves zeroed thunk tables, puts the import section above the
 * rest, and only then fixes file offsets and writes headers. Addresses stay absolute until they
 * are written as RVAs, so image_base() may come before or after the other calls here. The sine and
 * arctangent tables are computed separately, and game_image() pokes the latter into a ready-made
 * builder.
 */
#include "mkgame/pe_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace mkgame {

namespace {

constexpr uint32_t INIT_TABLE = 0x4ea5fc;
constexpr uint32_t ATAN_TABLE = 0x4e8a0c;
constexpr uint32_t OPT_SIZE = 224;

// Works for any non-zero a, not just powers of two. Exact multiples and 0 stay as they are, so
// empty raw data takes no file space.
uint64_t align_up(uint64_t v, uint64_t a)
{
    return (v + a - 1) / a * a;
}

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> le32(uint32_t v)
{
    std::vector<uint8_t> b(4);
    put32(b, 0, v);
    return b;
}

uint64_t extent(const pe_builder::section_def& s)
{
    return std::max<uint64_t>(s.vsize, s.raw.size());
}

// Only the start address picks the section; the first match wins. Its raw data then grows to hold
// the whole run, with zeros filling a gap before it, and vsize is raised to match but never
// lowered.
void apply_poke(std::vector<pe_builder::section_def>& secs, uint32_t va, const std::vector<uint8_t>& bytes)
{
    pe_builder::section_def* home = nullptr;
    for (auto& s : secs) {
        // A section takes pokes up to the end of its last page, as its memory
        // extends that far once mapped.
        if (va >= s.va && va < s.va + align_up(extent(s), pe_builder::section_align)) {
            home = &s;
            break;
        }
    }
    if (!home) {
        char name[16];
        // Prefix and six hex digits fill exactly the 8 name bytes of a section header: 0x4f1234
        // lies in page 0x4f1000, named .k4f1000.
        snprintf(name, sizeof name, ".k%06x", (va >> 12 << 12) & 0xffffffu);
        secs.push_back({name, va >> 12 << 12, 0, {}});
        // Taken only after push_back, which may move the elements.
        home = &secs.back();
    }
    size_t off = va - home->va;
    size_t end = off + bytes.size();
    if (home->raw.size() < end)
        home->raw.resize(end);
    std::copy(bytes.begin(), bytes.end(), home->raw.begin() + off);
    home->vsize = uint32_t(std::max<uint64_t>(home->vsize, end));
}

} // namespace

pe_builder::pe_builder() = default;

pe_builder& pe_builder::image_base(uint32_t b)
{
    base = b;
    return *this;
}

pe_builder& pe_builder::machine(uint16_t m)
{
    machine_ = m;
    return *this;
}

pe_builder& pe_builder::section(const std::string& name, uint32_t va, uint32_t vsize, std::vector<uint8_t> raw)
{
    sections.push_back({name, va, vsize, std::move(raw)});
    return *this;
}

pe_builder& pe_builder::poke(uint32_t va, const std::vector<uint8_t>& bytes)
{
    pokes.push_back({va, bytes});
    return *this;
}

pe_builder& pe_builder::poke32(uint32_t va, uint32_t value)
{
    return poke(va, le32(value));
}

pe_builder& pe_builder::imports(const std::string& dll, uint32_t first_slot, const std::vector<import_fn>& fns)
{
    dlls.push_back({dll, first_slot, fns});
    return *this;
}

// Byte 0 of an entry stays zero, byte 1 is the priority and bytes 2 to 5 the routine. Two entries
// make 18 bytes, the last 6 being the zero entry. As this is a poke, a later call writes over the
// table of an earlier one.
pe_builder& pe_builder::initialisers(const std::vector<std::pair<uint8_t, uint32_t>>& entries)
{
    std::vector<uint8_t> table((entries.size() + 1) * 6);
    for (size_t i = 0; i < entries.size(); i++) {
        table[i * 6 + 1] = entries[i].first;
        put32(table, i * 6 + 2, entries[i].second);
    }
    return poke(INIT_TABLE, table);
}

pe_builder& pe_builder::raw_override(size_t section_index, uint32_t pointer_to_raw, uint32_t size_of_raw)
{
    section_def& s = sections.at(section_index);
    s.override_raw = true;
    s.ptr_raw = pointer_to_raw;
    s.size_raw = size_of_raw;
    return *this;
}

pe_builder& pe_builder::data_directory(int index, uint32_t va, uint32_t size)
{
    directories[index] = {va, size};
    return *this;
}

std::vector<uint8_t> pe_builder::build() const
{
    std::vector<section_def> secs = sections;
    for (const auto& p : pokes)
        apply_poke(secs, p.first, p.second);
    // The thunk tables first, so the import section goes above them too.
    for (const auto& d : dlls)
        apply_poke(secs, d.first_slot, std::vector<uint8_t>(4 * (d.fns.size() + 1)));

    directory dirs[16];
    std::copy(std::begin(directories), std::end(directories), dirs);
    if (!dlls.empty()) {
        uint64_t top = 0;
        for (const auto& s : secs)
            top = std::max(top, s.va + extent(s));
        // Never lower than one page above the base, which leaves the first page to the headers.
        uint32_t iva = uint32_t(align_up(std::max<uint64_t>(top, base + section_align), section_align));

        // Descriptors, then lookup tables, then hint/name entries, then DLL names.
        size_t ndesc = dlls.size() + 1;
        // Each table has one zero entry more than its contents. For two DLLs with 3 and 1
        // functions the descriptors take 60 bytes, the lookup tables start at 60 and 76, and the
        // texts at 84.
        size_t at = ndesc * 20;
        std::vector<size_t> lookup_at;
        for (const auto& d : dlls) {
            lookup_at.push_back(at);
            at += 4 * (d.fns.size() + 1);
        }
        std::vector<std::vector<uint32_t>> words(dlls.size());
        std::vector<uint8_t> idata(at);
        // Appends a zero-ended text behind lead zero bytes and returns the offset of the first of
        // these. The size is even before and after, so hint/name entries start on even offsets.
        // Growing idata may move it, hence offsets instead of pointers.
        auto append_text = [&](const std::string& text, size_t lead) {
            size_t pos = idata.size();
            idata.resize(pos + lead + text.size() + 1);
            std::copy(text.begin(), text.end(), idata.begin() + pos + lead);
            if (idata.size() % 2)
                idata.push_back(0);
            return uint32_t(pos);
        };
        for (size_t i = 0; i < dlls.size(); i++) {
            for (const auto& f : dlls[i].fns) {
                // The top bit marks an import by ordinal: 17 becomes 0x80000011. Otherwise the
                // word is the RVA of a two-byte zero hint and the name.
                if (f.ordinal >= 0)
                    words[i].push_back(0x80000000u | uint32_t(f.ordinal & 0xffff));
                else
                    words[i].push_back(iva - base + append_text(f.name, 2));
            }
        }
        for (size_t i = 0; i < dlls.size(); i++) {
            const dll_def& d = dlls[i];
            uint32_t name_rva = iva - base + append_text(d.dll, 0);
            size_t desc = i * 20;
            if (!d.no_lookup)
                put32(idata, desc + 0, uint32_t(iva - base + lookup_at[i]));
            put32(idata, desc + 12, name_rva);
            put32(idata, desc + 16, d.first_slot - base);
            // Thunks start out equal to the lookup table; a loader replaces them with addresses.
            // Their space was reserved before iva was chosen, so this write adds no section and
            // cannot run into .idata.
            std::vector<uint8_t> thunks(4 * (words[i].size() + 1));
            for (size_t k = 0; k < words[i].size(); k++) {
                put32(idata, lookup_at[i] + 4 * k, words[i][k]);
                put32(thunks, 4 * k, words[i][k]);
            }
            apply_poke(secs, d.first_slot, thunks);
        }
        secs.push_back({".idata", iva, uint32_t(idata.size()), idata});
        dirs[1] = {iva, uint32_t(ndesc * 20)};
    }

    size_t nsec = secs.size();
    // The section list must be complete here. Three sections end the headers at 496, padded to
    // 0x200; a fourth ends them at 536, padded to 0x400.
    uint64_t headers_end = lfanew + 24 + OPT_SIZE + 40 * nsec;
    uint64_t size_of_headers = align_up(headers_end, file_align);
    uint64_t file_size = size_of_headers;
    std::vector<uint64_t> raw_at(nsec), raw_len(nsec);
    for (size_t i = 0; i < nsec; i++) {
        raw_len[i] = align_up(secs[i].raw.size(), file_align);
        raw_at[i] = raw_len[i] ? file_size : 0;
        file_size += raw_len[i];
    }

    std::vector<uint8_t> b(file_size);
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3c, lfanew);
    b[lfanew] = 'P';
    b[lfanew + 1] = 'E';

    size_t coff = lfanew + 4;
    put16(b, coff + 0, machine_);
    put16(b, coff + 2, uint32_t(nsec));
    put16(b, coff + 16, OPT_SIZE);
    put16(b, coff + 18, 0x0103); // relocations stripped, executable, 32-bit

    // SizeOfImage is the highest page end of the sections, and at least one page. For
    // game_image(), .data gives 0xe8000 + 0x3000 = 0xeb000.
    uint64_t image_end = section_align;
    uint32_t code_size = 0, data_size = 0;
    for (size_t i = 0; i < nsec; i++) {
        image_end = std::max(image_end, align_up(uint64_t(secs[i].va - base) + std::max(extent(secs[i]), raw_len[i]),
                                                 section_align));
        (secs[i].name == ".text" ? code_size : data_size) += uint32_t(raw_len[i]);
    }

    size_t opt = coff + 20;
    put16(b, opt + 0, 0x10b);
    b[opt + 2] = 2;
    put32(b, opt + 4, code_size);
    put32(b, opt + 8, data_size);
    // The entry point is the first byte of the first section, so the order of section() calls
    // decides it.
    put32(b, opt + 16, nsec ? secs[0].va - base : 0);
    put32(b, opt + 20, nsec ? secs[0].va - base : 0);
    put32(b, opt + 28, base);
    put32(b, opt + 32, section_align);
    put32(b, opt + 36, file_align);
    put16(b, opt + 40, 4);
    put16(b, opt + 48, 4);
    put32(b, opt + 56, uint32_t(image_end));
    put32(b, opt + 60, uint32_t(size_of_headers));
    put16(b, opt + 68, 2); // Windows GUI
    put32(b, opt + 72, 0x100000);
    put32(b, opt + 76, 0x1000);
    put32(b, opt + 80, 0x100000);
    put32(b, opt + 84, 0x1000);
    put32(b, opt + 92, 16);
    for (int d = 0; d < 16; d++) {
        // Taking the base from 0 would wrap and give an empty directory a bogus RVA.
        if (dirs[d].va == 0)
            continue;
        put32(b, opt + 96 + 8 * d, dirs[d].va - base);
        put32(b, opt + 100 + 8 * d, dirs[d].size);
    }

    for (size_t i = 0; i < nsec; i++) {
        const section_def& s = secs[i];
        size_t h = off_sections + 40 * i;
        std::copy_n(s.name.begin(), std::min<size_t>(8, s.name.size()), b.begin() + h);
        put32(b, h + 8, s.vsize);
        put32(b, h + 12, s.va - base);
        put32(b, h + 16, s.override_raw ? s.size_raw : uint32_t(raw_len[i]));
        put32(b, h + 20, s.override_raw ? s.ptr_raw : uint32_t(raw_at[i]));
        put32(b, h + 36, s.name == ".text" ? 0x60000020u : 0xc0000040u);
        std::copy(s.raw.begin(), s.raw.end(), b.begin() + raw_at[i]);
    }
    return b;
}

bool pe_builder::write(const std::string& path) const
{
    std::vector<uint8_t> b = build();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose stands first so that the file is closed after a short write too; its result counts
    // because buffered bytes may reach the file only then.
    return fclose(f) == 0 && ok;
}

// Dividing by 2046 puts the last index, 1023, at pi / 2. Index 341 is pi / 6 and gives 2048.
std::vector<int32_t> sintab_values()
{
    std::vector<int32_t> t(1024);
    for (int i = 0; i < 1024; i++)
        t[i] = int32_t(std::lround(4096.0 * std::sin(i * std::numbers::pi / 2046.0)));
    return t;
}

bool write_sintab(const std::string& path, size_t bytes)
{
    // Holds the whole table even when fewer bytes are asked for; only the write is cut. Asking for
    // 100 bytes gives the first 25 values.
    std::vector<uint8_t> b(std::max<size_t>(bytes, 4096));
    std::vector<int32_t> t = sintab_values();
    for (size_t i = 0; i < t.size(); i++)
        put32(b, 4 * i, uint32_t(t[i]));
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(b.data(), 1, bytes, f) == bytes;
    return fclose(f) == 0 && ok;
}

// A half turn is 2048 units, so the ratio 1 at index 512 gives 512; index 256, ratio 0.5, gives
// 302.
std::vector<uint16_t> atan_values()
{
    std::vector<uint16_t> a(513);
    for (int i = 0; i <= 512; i++)
        a[i] = uint16_t(std::lround(std::atan(i / 512.0) * 2048.0 / std::numbers::pi));
    return a;
}

std::vector<uint8_t> atan_bytes()
{
    std::vector<uint8_t> b(1026);
    std::vector<uint16_t> a = atan_values();
    for (size_t i = 0; i < a.size(); i++)
        put16(b, 2 * i, a[i]);
    return b;
}

// Both pokes fall inside the 0x2800 raw bytes of .data, ending at offsets 0xe0e and 0x2602, so
// neither grows it or adds a section.
pe_builder game_image()
{
    pe_builder pe;
    pe.section(".text", 0x401000, 0xe7000);
    pe.section(".data", 0x4e8000, 0x3000, std::vector<uint8_t>(0x2800));
    pe.poke(ATAN_TABLE, atan_bytes());
    pe.initialisers({});
    return pe;
}

} // namespace mkgame
