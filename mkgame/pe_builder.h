// Builds small PE32 images of the kind the game executable is: image base
// 0x400000 unless told otherwise, sections at chosen guest addresses, imports
// whose thunk tables lie at chosen guest slot addresses, bytes poked at chosen
// guest addresses, and data directories (a resource directory, say) that a
// caller fills with a section of its own bytes.
//
// Layout of the file: DOS header with e_lfanew = pe_builder::lfanew, the PE
// signature, the COFF header, a PE32 optional header with 16 data directories,
// the section headers in the order the sections were made (sections from
// section() first, then those that pokes and import slots needed, then the
// import section), headers padded to FileAlignment 0x200, then each section's
// raw data in header order. SizeOfRawData is the raw data rounded up to 0x200.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mkgame {

struct pe_builder {
    static constexpr uint32_t lfanew = 0x80;
    static constexpr uint32_t file_align = 0x200;
    static constexpr uint32_t section_align = 0x1000;
    // File offsets of fields that tests of malformed images patch.
    static constexpr uint32_t off_machine = lfanew + 4;
    static constexpr uint32_t off_nsections = lfanew + 6;
    static constexpr uint32_t off_opt_size = lfanew + 20;
    static constexpr uint32_t off_image_base = lfanew + 24 + 28;
    static constexpr uint32_t off_sections = lfanew + 24 + 224; // first section header

    // One import of a DLL: by name, or by ordinal when ordinal >= 0.
    struct import_fn {
        std::string name;
        int ordinal = -1;
    };

    pe_builder();

    pe_builder& image_base(uint32_t base);
    pe_builder& machine(uint16_t machine);
    // A section at guest address va (absolute) of virtual size vsize whose raw
    // data is raw (may be shorter than vsize, or empty for no raw data).
    pe_builder& section(const std::string& name, uint32_t va, uint32_t vsize, std::vector<uint8_t> raw = {});
    // Bytes at a guest address, applied at build time in call order: they land
    // in the section that covers the address (its raw data grows as needed),
    // or in a new one made for them at the start of the address's page.
    pe_builder& poke(uint32_t va, const std::vector<uint8_t>& bytes);
    pe_builder& poke32(uint32_t va, uint32_t value);
    // The imports of one DLL, whose thunk table starts at guest address
    // first_slot (4 bytes a function, then a zero word); descriptors keep the
    // call order. Descriptors, lookup tables, hint/name entries and DLL names
    // go into a section ".idata" of their own above every other section.
    pe_builder& imports(const std::string& dll, uint32_t first_slot, const std::vector<import_fn>& fns);
    // The game's initialiser table at 0x4ea5fc: {priority, routine} entries of
    // 6 bytes, followed by a zero entry.
    pe_builder& initialisers(const std::vector<std::pair<uint8_t, uint32_t>>& entries);
    // Writes SizeOfRawData past the file's end, an out-of-range section and the
    // like: for tests of malformed images. The values go into the header of
    // sections[section_index] as given; its raw bytes are still written.
    pe_builder& raw_override(size_t section_index, uint32_t pointer_to_raw, uint32_t size_of_raw);
    // Data directory index (0..15) pointing at guest address va (absolute) for
    // size bytes, e.g. 2 for a resource directory held in a section().
    pe_builder& data_directory(int index, uint32_t va, uint32_t size);

    std::vector<uint8_t> build() const;
    bool write(const std::string& path) const;

    // Inputs of the build, open for tests that need an unusual image.
    uint32_t base = 0x400000;
    uint16_t machine_ = 0x14c;
    struct section_def {
        std::string name;
        uint32_t va;
        uint32_t vsize;
        std::vector<uint8_t> raw;
        bool override_raw = false;
        uint32_t ptr_raw = 0;
        uint32_t size_raw = 0;
    };
    std::vector<section_def> sections;
    struct dll_def {
        std::string dll;
        uint32_t first_slot;
        std::vector<import_fn> fns;
        // Leave OriginalFirstThunk 0, so readers take the names from the thunks.
        bool no_lookup = false;
    };
    std::vector<dll_def> dlls;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pokes;
    struct directory {
        uint32_t va = 0; // absolute; 0 leaves the directory empty
        uint32_t size = 0;
    };
    directory directories[16];
};

// SINTAB.DAT: 1024 little-endian 32-bit values of a quarter sine wave,
// T[i] = lround(4096 * sin(i * pi / 2046)): T[0] = 0, T[1023] = 4096.
std::vector<int32_t> sintab_values();
// Writes the table's first `bytes` bytes (zeros beyond its 4096).
bool write_sintab(const std::string& path, size_t bytes = 4096);
// The arctangent table: 513 non-decreasing 16-bit values, A[0] = 0, A[512] = 512,
// A[i] = lround(atan(i / 512) * 2048 / pi).
std::vector<uint16_t> atan_values();
// The table as the 1026 little-endian bytes the executable holds.
std::vector<uint8_t> atan_bytes();
// A minimal image that start-up accepts: ".text" 0x401000..0x4e8000 without
// raw data, ".data" 0x4e8000..0x4eb000 with raw data up to 0x4ea800 holding the
// arctangent table at 0x4e8a0c and an empty initialiser table at 0x4ea5fc.
pe_builder game_image();

} // namespace mkgame
