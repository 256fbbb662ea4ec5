// The MCI movie device (the avivideo device over AVI files): the command
// strings the MCI interface hands it and its idle step, which the message
// pump runs while the main thread waits.
#pragma once
#include <cstdint>

// 0 when the string is not for this device; 1 when it took the string, with
// the MCI result in *result. Answers go to the guest return buffer when it
// and its length are both given.
int mci_avi_string(const char* command, uint32_t buffer, uint32_t length, uint32_t window, uint32_t* result);
// Advances a playing movie and delivers its queued notifications.
void mci_avi_idle();

// Closes the movie and the device and forgets every setting and queued
// notification, as at start; for tests that run one after another.
void mci_avi_reset();
