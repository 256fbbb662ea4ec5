// The synthetic game's folder: the same bytes every time, small, and no datum
// of KX5.EXE running into another (each text keeps the room the game gives
// it); a datum written again whole at its own address replaces the first.
#include "mkgame/game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace game_test {
namespace {

TEST(SyntheticGame, IsTheSameOnEveryRunAndSmall)
{
    const std::vector<mkgame::game_file> a = mkgame::game_files(), b = mkgame::game_files();
    ASSERT_EQ(a.size(), b.size());
    size_t total = 0;
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].path, b[i].path);
        EXPECT_TRUE(a[i].bytes == b[i].bytes) << a[i].path;
        total += a[i].bytes.size();
    }
    EXPECT_EQ(a.front().path, "KX5.EXE");
    // Every whole-program run writes this folder: the bound keeps it from
    // growing by accident. It rose from 16 MB when the movies, the attract
    // demo and the armoury's models came in, the full-screen pictures being
    // most of it.
    EXPECT_LT(total, 24u << 20);
}

TEST(SyntheticGame, NoDatumOfTheExecutableOverwritesAnother)
{
    const mkgame::pe_builder pe = mkgame::game_exe();
    std::map<uint32_t, std::pair<uint8_t, size_t>> written; // address -> byte, poke index
    for (size_t i = 0; i < pe.pokes.size(); i++) {
        const auto& [at, bytes] = pe.pokes[i];
        for (size_t k = 0; k < bytes.size(); k++) {
            const uint32_t a = at + uint32_t(k);
            auto it = written.find(a);
            if (it != written.end() && it->second.first != bytes[k] && pe.pokes[it->second.second].first != at) {
                char where[64];
                snprintf(where, sizeof where, "0x%08x (written at 0x%08x, then at 0x%08x)", a,
                         pe.pokes[it->second.second].first, at);
                ADD_FAILURE() << "two data overlap at " << where;
                break;
            }
            written[a] = {bytes[k], i};
        }
    }
}

} // namespace
} // namespace game_test
