// The fixture kit's PE builder, read back by a real PE tool.
#include "kit/env.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <unistd.h>

namespace pe_builder_test {
namespace {

const char* objdump_path()
{
    static const char* const tools[] = {"/usr/bin/i686-w64-mingw32-objdump", "/usr/bin/x86_64-w64-mingw32-objdump"};
    for (const char* t : tools)
        if (access(t, X_OK) == 0)
            return t;
    return nullptr;
}

std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

struct pe_builder_image : ::testing::Test {
    void SetUp() override
    {
        tool = objdump_path();
        if (!tool)
            GTEST_SKIP() << "mingw objdump is not installed";
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("KERNEL32.dll", 0xc90000, {{"GetTickCount"}, {"Sleep"}});
        pe.imports("WSOCK32.dll", 0xc90100, {{"", 23}, {"sendto"}});
        pe.imports("USER32.dll", 0xc90200, {{"MessageBoxA"}});
        pe.dlls.back().no_lookup = true;
        pe.section(".rsrc", 0x600000, 0x1000, std::vector<uint8_t>(0x20));
        pe.data_directory(2, 0x600000, 0x20);
        pe.poke(0x700010, {0xde, 0xad, 0xbe, 0xef});
        path = dir.file("t.exe");
        ASSERT_TRUE(pe.write(path));
    }
    std::string dump(const std::string& options) { return run(std::string(tool) + " " + options + " " + path); }

    const char* tool = nullptr;
    kit::temp_dir dir;
    std::string path;
};

TEST_F(pe_builder_image, sections_sit_at_their_guest_addresses)
{
    std::string h = dump("-h");
    EXPECT_NE(h.find("file format pei-i386"), std::string::npos) << h;
    // Name, size (the raw size, or the virtual size when smaller), VMA:
    // sections in the order they were made, then the ones pokes and slots
    // needed, then the import section above them all.
    const char* rows[] = {
        R"(0 \.text +00000000 +00401000)", R"(1 \.data +00002800 +004e8000)",
        R"(2 \.rsrc +00000200 +00600000)", R"(3 \.k700000 +00000014 +00700000)",
        R"(4 \.kc90000 +00000208 +00c90000)", R"(5 \.idata +[0-9a-f]{8} +00c91000)",
    };
    for (const char* row : rows)
        EXPECT_TRUE(std::regex_search(h, std::regex(row))) << row << "\n" << h;
}

TEST_F(pe_builder_image, imports_name_their_slots)
{
    std::string p = dump("-p");
    EXPECT_TRUE(std::regex_search(p, std::regex(R"(ImageBase\s+00400000)"))) << p;
    EXPECT_TRUE(std::regex_search(p, std::regex(R"(Entry 1 00891000 00000050 Import Directory)"))) << p;
    EXPECT_TRUE(std::regex_search(p, std::regex(R"(Entry 2 00200000 00000020 Resource Directory)"))) << p;
    // Descriptor rows end with the FirstThunk RVA: the slots as chosen.
    EXPECT_TRUE(std::regex_search(
        p, std::regex(R"(DLL Name: KERNEL32\.dll[^D]*\n\s*[0-9a-f]+\s+0\s+GetTickCount\n\s*[0-9a-f]+\s+0\s+Sleep)")))
        << p;
    EXPECT_TRUE(std::regex_search(
        p, std::regex(R"(DLL Name: WSOCK32\.dll[^D]*\n\s*80000017\s+23\s+<none>\n\s*[0-9a-f]+\s+0\s+sendto)")))
        << p;
    EXPECT_TRUE(std::regex_search(p, std::regex(R"(\s00890000\n\n\s*DLL Name: KERNEL32)"))) << p;
    EXPECT_TRUE(std::regex_search(p, std::regex(R"(\s00890100\n\n\s*DLL Name: WSOCK32)"))) << p;
    // Without a lookup table the descriptor's Hint Table is 0.
    EXPECT_TRUE(std::regex_search(p, std::regex(R"(\s00000000 00000000 00000000 [0-9a-f]{8} 00890200\n\n\s*DLL Name: USER32)")))
        << p;
}

TEST_F(pe_builder_image, pokes_and_tables_land_at_their_addresses)
{
    std::string s = dump("-s --start-address=0x700010 --stop-address=0x700014");
    EXPECT_NE(s.find("700010 deadbeef"), std::string::npos) << s;
    // The arctangent table's first values: 0, 1, 3, 4 (little-endian).
    s = dump("-s --start-address=0x4e8a0c --stop-address=0x4e8a14");
    EXPECT_NE(s.find("4e8a0c 00000100 03000400"), std::string::npos) << s;
    // KERNEL32's thunks hold the RVAs of their hint/name entries until bound.
    s = dump("-s --start-address=0xc90000 --stop-address=0xc9000c");
    EXPECT_TRUE(std::regex_search(s, std::regex(R"(c90000 [0-9a-f]{6}00 [0-9a-f]{6}00 00000000)"))) << s;
}

TEST(pe_builder, tables_have_their_fixed_ends)
{
    std::vector<int32_t> t = mkgame::sintab_values();
    ASSERT_EQ(t.size(), 1024u);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1023], 4096);
    std::vector<uint16_t> a = mkgame::atan_values();
    ASSERT_EQ(a.size(), 513u);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[512], 512);
    for (size_t i = 1; i < a.size(); i++)
        EXPECT_GE(a[i], a[i - 1]);
}

} // namespace
} // namespace pe_builder_test
