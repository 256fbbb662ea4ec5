// The MCI functions of WINMM: the cdaudio device by command over the CD
// player and the disc image, command strings for the movie device, and the
// texts of the MCI error numbers.
#pragma once
#include "host/media/media_service.h"

#include <cstdint>

// Closes the device and drops pending notices; the image is the CD player's.
void mci_reset();

// (device id, command, flags, parameter block) -> 0 or an MCI error number.
uint64_t mci_SendCommandA(const uint32_t* w, int n);
// (command text, return buffer, its length, callback window) -> 0 or an error.
uint64_t mci_SendStringA(const uint32_t* w, int n);
// (error, buffer, length) -> 1 with the error's text in the buffer, else 0.
uint64_t mci_GetErrorStringA(const uint32_t* w, int n);

// The text of an MCI error number.
const char* mci_error_text(uint32_t error);
