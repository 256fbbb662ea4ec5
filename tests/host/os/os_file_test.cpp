#include "host/os/os_file.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace os_file_test {
namespace {

// The data folder beside the program is found from this folder, as it was
// from SDL's base path.
TEST(OsFile, ProgramFolderIsSdlsBasePath)
{
    char dir[4096];
    ASSERT_EQ(os_program_dir(dir, sizeof dir), 0);
    char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::string(dir), std::string(base));
    SDL_free(base);
    size_t len = std::string(dir).size();
    EXPECT_EQ(os_program_dir(dir, len), -1); // no room for the terminator
    EXPECT_STREQ(dir, "");
    EXPECT_EQ(os_program_dir(dir, len + 1), 0);
}

} // namespace
} // namespace os_file_test
