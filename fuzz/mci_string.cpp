// The MCI functions over text and parameter blocks from the game: command
// strings of any bytes, and runs of mciSendCommandA whose commands, flags and
// block words (times in every format, tracks, items) come from the input, on
// the test kit's three-track disc.
#include "host/runtime/guest_mem.h"
#include "host/media/mci.h"
#include "kit/disc.h"
#include "kit/env.h"
#include "no_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t TEXT = 0x200000, BLOCK = 0x210000, REPLY = 0x220000;

void setup()
{
    // The disc's folder is removed with its files when the process ends.
    static kit::temp_dir dir;
    static bool done = [] {
        std::string cue = kit::write_disc(dir.path, false);
        if (cue.empty() || rt_mem_reserve() != 0)
            abort();
        setenv("KX5_CDIMAGE", cue.c_str(), 1);
        fuzz_without_settings();
        return true;
    }();
    (void)done;
}

uint32_t word(const uint8_t*& p, const uint8_t* end)
{
    uint32_t v = 0;
    for (int i = 0; i < 4 && p < end; i++)
        v |= uint32_t(*p++) << (8 * i);
    return v;
}

const uint32_t COMMANDS[] = {MCI_OPEN, MCI_CLOSE,      MCI_PLAY, MCI_SEEK,   MCI_STOP,   MCI_PAUSE,
                             MCI_INFO, MCI_GETDEVCAPS, MCI_SET,  MCI_STATUS, MCI_RESUME, 0x841};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    if (size == 0)
        return 0;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    if (data[0] & 1) {
        // A command string reaching the last bytes of guest memory, unterminated.
        size_t n = size - 1 < 4096 ? size - 1 : 4096;
        uint32_t at = data[0] & 2 ? GUEST_SIZE - uint32_t(n) : TEXT;
        g_write(at, p, n);
        if (at == TEXT)
            g_wr8(TEXT + uint32_t(n), 0);
        const uint32_t w[4] = {at, REPLY, 16, 0};
        mci_SendStringA(w, 4);
        return 0;
    }
    // Open first, so the commands after it reach the device; each step is a
    // command index, flags and four block words.
    g_fill(TEXT, 0, 16);
    g_strput(TEXT, "cdaudio", 16);
    g_fill(BLOCK, 0, 16);
    g_wr32(BLOCK + 8, TEXT);
    const uint32_t open[4] = {0, MCI_OPEN, MCI_OPEN_TYPE, BLOCK};
    mci_SendCommandA(open, 4);
    for (int step = 0; step < 32 && p < end; step++) {
        uint32_t command = COMMANDS[*p++ % (sizeof COMMANDS / sizeof COMMANDS[0])];
        uint32_t flags = word(p, end);
        for (uint32_t i = 0; i < 4; i++)
            g_wr32(BLOCK + 4 * i, word(p, end));
        if (command == MCI_INFO)
            g_wr32(BLOCK + 4, REPLY);
        const uint32_t w[4] = {command == MCI_CLOSE && (flags & 0x80000000) ? 0xFFFFu : 1u, command, flags,
                               flags & 0x40000000 ? 0u : BLOCK};
        mci_SendCommandA(w, 4);
    }
    const uint32_t close[4] = {0xFFFF, MCI_CLOSE, 0, 0};
    mci_SendCommandA(close, 4);
    return 0;
}
