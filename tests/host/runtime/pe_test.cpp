/*
 * Builds small PE images in memory with pe_builder, spoils or shortens the byte vector where a
 * case calls for it, and checks what the reader makes of the result. pe_open gives 0 or -1 and
 * fills a pe_image, through which pe_at turns guest addresses into pointers, while pe_read_headers
 * and pe_section_at answer with finer status codes. The image points into the caller's bytes, so
 * the vector has to stay alive and unmoved while the pe_image is in use.
 */
#include "host/runtime/pe.h"

#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

namespace pe_test {
namespace {

using bytes = std::vector<uint8_t>;
using mkgame::pe_builder;

// Stores v low byte first, as PE fields are laid out: 0x8664 becomes 64 86. The offset is not
// checked, so at + 1 must lie inside b.
void put16(bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Byte i takes bits 8 * i and up, so 0x201 becomes 01 02 00 00. at + 3 must lie inside b.
void put32(bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The values wrap at 256, so a byte tells its offset only modulo 0x100. Starting the sections at
// different values tells their bytes apart at equal offsets.
bytes counting(size_t n, uint8_t first)
{
    bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = uint8_t(first + i);
    return b;
}

// Two sections back to back, each with 0x200 bytes of raw data, the second
// with a virtual size beyond its raw data.
pe_builder two_sections()
{
    pe_builder pe;
    pe.section(".text", 0x401000, 0x200, counting(0x200, 0));
    pe.section(".data", 0x401200, 0x1000, counting(0x200, 0x80));
    return pe;
}

TEST(pe_reader, reads_sections_of_a_built_image)
{
    // Guest addresses are the image base plus each VirtualAddress, whatever the base.
    pe_builder pe;
    pe.image_base(0x10000000);
    pe.section(".text", 0x10001000, 0x200, counting(0x200, 0));
    pe.section(".data", 0x10001200, 0x1000, counting(0x200, 0x80));
    bytes file = pe.build();
    pe_image img;
    ASSERT_EQ(pe_open(&img, file.data(), file.size()), 0);
    EXPECT_EQ(img.data, file.data());
    EXPECT_EQ(img.image_base, 0x10000000u);
    ASSERT_EQ(img.nsections, 2);
    EXPECT_EQ(img.sections[0].va, 0x10001000u);
    EXPECT_EQ(img.sections[0].raw_size, 0x200u);
    // The headers take up the first 0x200 bytes of the file, .text the next 0x200, and so .data
    // starts at 0x400.
    EXPECT_EQ(img.sections[0].file_offset, 0x200u);
    EXPECT_EQ(img.sections[1].va, 0x10001200u);
    EXPECT_EQ(img.sections[1].file_offset, 0x400u);
    // The address is 0x10 into .data, whose bytes count up from 0x80, so the first one is 0x90 and
    // the fourth 0x93.
    const uint8_t* p = pe_at(&img, 0x10001210, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0x90);
    EXPECT_EQ(p[3], 0x93);
}

TEST(pe_reader, ranges_must_lie_in_one_section_s_raw_data)
{
    bytes file = two_sections().build();
    pe_image img;
    ASSERT_EQ(pe_open(&img, file.data(), file.size()), 0);
    struct range {
        uint32_t va;
        uint64_t len;
        int byte; // expected first byte, -1 for null
    } cases[] = {
        {0x401000, 0x200, 0x00},      // a whole section
        {0x4011ff, 1, 0xff},          // its last byte
        {0x4011ff, 2, -1},            // runs into the next section, which follows at once
        {0x401200, 0, 0x80},          // a length of 0 inside
        {0x401400, 0, -1},            // a length of 0 just past the raw data
        {0x401400, 1, -1},            // the zero-filled tail of the virtual size
        {0x400fff, 1, -1},            // below every section
        {0x401000, 1ull << 32, -1},   // a 64-bit length no 32-bit cut makes small
        {0xffffffff, 1, -1},
    };
    // The two last rows guard against wrapping: 1 << 32 cut to 32 bits would be a length of 0,
    // which is accepted inside a section, and 0xffffffff + 1 would come out as address 0.
    for (const range& c : cases) {
        const uint8_t* p = pe_at(&img, c.va, c.len);
        if (c.byte < 0) {
            EXPECT_EQ(p, nullptr) << std::hex << c.va << " " << c.len;
        } else {
            ASSERT_NE(p, nullptr) << std::hex << c.va;
            EXPECT_EQ(*p, c.byte) << std::hex << c.va;
        }
    }
}

TEST(pe_reader, a_section_without_raw_data_yields_nothing)
{
    // PointerToRawData 0 with a SizeOfRawData that would otherwise reach the bytes.
    bytes file = two_sections().raw_override(1, 0, 0x200).build();
    pe_image img;
    ASSERT_EQ(pe_open(&img, file.data(), file.size()), 0);
    // The reader reports the size as 0 although the header says 0x200. That keeps pe_at from
    // handing out the file's first bytes, the headers, as section contents.
    EXPECT_EQ(img.sections[1].raw_size, 0u);
    for (uint32_t va : {0x401200u, 0x401300u, 0x4013ffu})
        EXPECT_EQ(pe_at(&img, va, 1), nullptr) << std::hex << va;
    EXPECT_NE(pe_at(&img, 0x401000, 1), nullptr);
}

TEST(pe_reader, sixteen_sections_are_accepted_and_seventeen_refused)
{
    // Sixteen sections are the most a pe_image takes; one more makes pe_open fail rather than drop
    // the surplus. Section i is filled with the value i, so reading 15 at 0x410000 shows that the
    // last row was kept in its place.
    for (int n : {16, 17}) {
        pe_builder pe;
        for (int i = 0; i < n; i++)
            pe.section(".s" + std::to_string(i), 0x401000 + 0x1000 * i, 0x10, bytes(0x10, uint8_t(i)));
        bytes file = pe.build();
        pe_image img;
        EXPECT_EQ(pe_open(&img, file.data(), file.size()), n == 16 ? 0 : -1) << n;
        if (n == 16) {
            const uint8_t* p = pe_at(&img, 0x401000 + 0x1000 * 15, 0x10);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(*p, 15);
        }
    }
}

TEST(pe_headers, are_read_as_far_as_the_bytes_go)
{
    pe_builder pe = two_sections();
    // Directory entry 1 is the import directory. The builder takes a guest address, and the header
    // holds it relative to the base: 0x401100 - 0x400000 = 0x1100.
    pe.data_directory(1, 0x401100, 0x28);
    bytes file = pe.build();
    const uint32_t nt = pe_builder::lfanew;
    // ImageBase lies 52 bytes after the signature's start (4 of signature, 20 of file header, 28
    // into the optional header) and takes 4 bytes. So nt + 56 bytes are just enough and nt + 55
    // cut it. Wrong contents give PE_NOT_PE, while bytes that end too early after the DOS header
    // give PE_CUT_SHORT.
    struct cut {
        const char* what;
        std::function<void(bytes&)> spoil;
        int status;
    } cases[] = {
        {"whole", [](bytes&) {}, PE_OK},
        {"shorter than a DOS header", [](bytes& b) { b.resize(63); }, PE_NOT_PE},
        {"no MZ", [](bytes& b) { b[0] = 'X'; }, PE_NOT_PE},
        {"no PE signature", [](bytes& b) { b[nt + 3] = 1; }, PE_NOT_PE},
        {"signature cut", [](bytes& b) { b.resize(nt + 3); }, PE_CUT_SHORT},
        {"e_lfanew near 4 GB", [](bytes& b) { put32(b, 0x3c, 0xfffffffeu); }, PE_CUT_SHORT},
        {"ImageBase cut", [](bytes& b) { b.resize(nt + 55); }, PE_CUT_SHORT},
        {"up to ImageBase", [](bytes& b) { b.resize(nt + 56); }, PE_OK},
        {"not i386, which is the caller's to judge", [](bytes& b) { put16(b, pe_builder::off_machine, 0x8664); },
         PE_OK},
    };
    for (const cut& c : cases) {
        // Each row spoils its own copy, so no damage carries over to the next one.
        bytes b = file;
        c.spoil(b);
        pe_headers h;
        EXPECT_EQ(pe_read_headers(&h, b.data(), b.size()), c.status) << c.what;
    }

    pe_headers h;
    ASSERT_EQ(pe_read_headers(&h, file.data(), file.size()), PE_OK);
    EXPECT_EQ(h.nt, nt);
    EXPECT_EQ(h.machine, PE_MACHINE_I386);
    EXPECT_EQ(h.nsections, 2);
    EXPECT_EQ(h.sections, pe_builder::off_sections);
    EXPECT_EQ(h.table_end, pe_builder::off_sections + 80);
    EXPECT_EQ(h.image_base, 0x400000u);
    EXPECT_EQ(h.import_rva, 0x1100u);
    // The import directory's address is 0 when the bytes end before it.
    ASSERT_EQ(pe_read_headers(&h, file.data(), nt + 0x83), PE_OK);
    // The import entry starts at nt + 0x80: 24 bytes of signature and file header, 96 of optional
    // header and 8 of export entry. nt + 0x83 bytes therefore lack the last byte of its address,
    // which still counts as PE_OK.
    EXPECT_EQ(h.import_rva, 0u);
}

TEST(pe_headers, section_rows_by_index)
{
    bytes file = two_sections().build();
    pe_headers h;
    ASSERT_EQ(pe_read_headers(&h, file.data(), file.size()), PE_OK);
    pe_section_header s;
    ASSERT_EQ(pe_section_at(&h, 1, &s), PE_OK);
    EXPECT_EQ(s.virtual_size, 0x1000u);
    EXPECT_EQ(s.rva, 0x1200u);
    EXPECT_EQ(s.raw_size, 0x200u);
    EXPECT_EQ(s.raw_offset, 0x400u);
    EXPECT_EQ(pe_section_at(&h, 2, &s), PE_NO_SECTION);
    // The index has to be compared with the section count before it is multiplied by the row size
    // of 40, as the product would wrap in 32 bits.
    EXPECT_EQ(pe_section_at(&h, 0xffffffffu, &s), PE_NO_SECTION);

    // A row ending with the bytes is there; one byte fewer cuts it.
    ASSERT_EQ(pe_read_headers(&h, file.data(), pe_builder::off_sections + 80), PE_OK);
    EXPECT_EQ(pe_section_at(&h, 1, &s), PE_OK);
    ASSERT_EQ(pe_read_headers(&h, file.data(), pe_builder::off_sections + 79), PE_OK);
    EXPECT_EQ(pe_section_at(&h, 0, &s), PE_OK);
    EXPECT_EQ(pe_section_at(&h, 1, &s), PE_CUT_SHORT);
}

struct malformed {
    const char* what;
    std::function<void(bytes&)> spoil;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// malformed. Without it a failing case would be shown as raw bytes.
void PrintTo(const malformed& m, std::ostream* os)
{
    *os << m.what;
}

class pe_reader_refuses : public ::testing::TestWithParam<malformed> {};

TEST_P(pe_reader_refuses, and_leaves_nothing_readable)
{
    bytes file = two_sections().build();
    GetParam().spoil(file);
    pe_image img;
    // The garbage makes sure that the section count of 0 checked below was written by pe_open and
    // was not there by chance. The size is filled in on failure too.
    std::memset(&img, 0xa5, sizeof img);
    EXPECT_EQ(pe_open(&img, file.data(), file.size()), -1);
    EXPECT_EQ(img.nsections, 0);
    EXPECT_EQ(img.size, file.size());
    EXPECT_EQ(pe_at(&img, 0x401000, 1), nullptr);
}

const uint32_t hdr1 = pe_builder::off_sections + 40; // the second section header

// Some rows sit right at a limit. size - 23 leaves one byte too few for the 24 of signature and
// file header; an optional header of 31 bytes ends inside ImageBase, which takes bytes 28 to 31;
// and 0x201 bytes from 0x400 pass the end at 0x600 by one. 0xffffff00 + 0x200 would wrap to 0x100
// in 32 bits and seem to fit.
INSTANTIATE_TEST_SUITE_P(
    cases, pe_reader_refuses,
    ::testing::Values(
        malformed{"shorter than a DOS header", [](bytes& b) { b.resize(63); }},
        malformed{"no MZ", [](bytes& b) { b[1] = 'X'; }},
        malformed{"e_lfanew past the end", [](bytes& b) { put32(b, 0x3c, uint32_t(b.size() - 23)); }},
        malformed{"e_lfanew near 4 GB", [](bytes& b) { put32(b, 0x3c, 0xfffffff0u); }},
        malformed{"no PE signature", [](bytes& b) { b[pe_builder::lfanew + 2] = 1; }},
        malformed{"not i386", [](bytes& b) { put16(b, pe_builder::off_machine, 0x8664); }},
        malformed{"optional header under 32 bytes", [](bytes& b) { put16(b, pe_builder::off_opt_size, 31); }},
        malformed{"optional header past the end", [](bytes& b) { put16(b, pe_builder::off_opt_size, 0xffff); }},
        malformed{"section header past the end",
                  [](bytes& b) {
                      // With its raw data gone the first section cannot be the reason for the
                      // refusal, which leaves the last byte missing from the second header.
                      put32(b, pe_builder::off_sections + 20, 0); // the first without raw data
                      b.resize(hdr1 + 39);
                  }},
        malformed{"raw data past the end", [](bytes& b) { put32(b, hdr1 + 16, 0x201); }},
        malformed{"raw data offset near 4 GB", [](bytes& b) { put32(b, hdr1 + 20, 0xffffff00u); }}),
    [](const ::testing::TestParamInfo<malformed>& info) {
        // googletest allows only letters, digits and underscores in these names, and they must be
        // unique. "no MZ" becomes no_MZ. The cast keeps a negative char away from isalnum, where
        // it would be undefined.
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(uint8_t(c)))
                c = '_';
        return n;
    });

TEST(pe_reader, headers_and_raw_data_may_end_exactly_at_the_file_end)
{
    // The second section's raw data ends the file; cutting its last byte fails.
    bytes file = two_sections().build();
    pe_image img;
    ASSERT_EQ(pe_open(&img, file.data(), file.size()), 0);
    EXPECT_NE(pe_at(&img, 0x4013ff, 1), nullptr);
    EXPECT_EQ(pe_open(&img, file.data(), file.size() - 1), -1);

    // A file that ends right after its last section header, which has no raw data.
    pe_builder pe;
    pe.section(".bss", 0x401000, 0x1000);
    bytes small = pe.build();
    // Cuts off whatever the builder put after the single 40-byte section header, so that the table
    // itself ends the file.
    small.resize(pe_builder::off_sections + 40);
    EXPECT_EQ(pe_open(&img, small.data(), small.size()), 0);
    EXPECT_EQ(img.nsections, 1);
}

} // namespace
} // namespace pe_test
