// Sound data that a real tool makes for the bank tests: sox's tones as raw
// PCM. The bank format itself is written by mkgame/bank.h.
#pragma once
#include "mkgame/bank.h"

#include <cstdint>
#include <vector>

namespace kit {

// sox: `frames` frames of a sine tone at rate, as raw PCM of the bits given
// (8: unsigned, 16: signed little-endian) and channels; empty when sox failed.
std::vector<uint8_t> sox_pcm(uint32_t rate, int bits, int channels, int frames, int tone = 440);

} // namespace kit
