// Texture-page containers ("TCPM", version 67) and the texture-page table
// they fill: 512 pages that polygons, sprites and packets name by number.
#pragma once
#include "game/engine/texture_pages.h"

#include <cstdint>

constexpr uint32_t TPC_MAGIC = 0x4d504354; // "TCPM"
constexpr uint32_t TPC_VERSION = 67;

// Container head, then page records from TPC_RECORDS.
constexpr uint32_t TPC_VERSION_AT = 4, TPC_RESULT_AT = 8, TPC_COUNT_AT = 12, TPC_RECORDS = 16;
// Page record, from its length word.
constexpr uint32_t TPR_LENGTH = 0, TPR_FLAGS = 8, TPR_LINK = 12, TPR_CLUT = 24;
// Page flags.
constexpr uint32_t TPF_DEPTH = 0x3, TPF_OWN_CLUT = 0x8, TPF_TRANSPARENT = 0x10, TPF_KEEP_CLUT = 0x20;

// Words of a table entry (48 bytes each).
enum tpc_word : int {
    TPE_TEXELS,      // guest address of the texels
    TPE_WIDTH,       // in bytes
    TPE_HEIGHT,
    TPE_CLUT,        // guest address of the colour table
    TPE_TRANSPARENT, // flag bit 4
    TPE_BORROWED,    // uses another page's colour table, flag bit 5 clear
    TPE_SHARED,      // flag bit 5 clear; moved to the owner of a borrowed table
    TPE_OWN_CLUT,
    TPE_DEPTH,       // flags & 3; TPC_DEPTH_565 once the table is RGB565
    TPE_OWNER,       // index of the page whose colour table this one uses
    TPE_FLAG40,
    TPE_FLAG80,
    TPE_WORDS
};
constexpr uint32_t TPC_ENTRY_BYTES = 4 * TPE_WORDS;
constexpr uint32_t TPC_DEPTH_565 = 9;
constexpr int TPC_CLUT_BYTES = 512;

// A host copy of the header and the entries.
struct tpc_table {
    uint32_t header[4];
    uint32_t entry[EN_TEXTURE_COUNT][TPE_WORDS];
    // The header word of a field of texture_page_header's view at address 0
    // (there a field's address is its offset).
    uint32_t& head(guest::ref<uint32_t> f) { return header[f.address() / 4]; }
};
static_assert(sizeof(tpc_table::header) == texture_page_header::size);
// The header's view at address 0, naming the words of tpc_table::head.
constexpr texture_page_header TPC_HEADER{};

// Registers the pages of the container (length bytes at guest address
// guest): a new table unless append is set, colour tables turned into RGB565
// when convert is set. The index of the first page when appending, else the
// container's word at +8; -1 bad size, magic or version, -2 too many pages,
// -3 a record, image, colour table or owner out of range.
int32_t tpc_register(tpc_table& table, uint8_t* data, uint64_t length, uint32_t guest, int append, int convert);

// Whether the container's page records, as its header counts them and their
// length words measure them, all lie within length bytes.
bool tpc_whole(const uint8_t* data, uint64_t length);

// A page of one byte per texel as 32-bit colours 0xAARRGGBB (alpha 255 but
// for colour 0), and when alpha is not null one byte per texel holding its
// colour's top bit: 0, or -1 for another depth class, a page without a colour
// table, or texels or colour table outside the data.
int32_t tpc_page_rgba(const uint32_t* entry, const uint8_t* data, uint64_t length, uint32_t guest, uint32_t* colours,
                      uint8_t* alpha);
