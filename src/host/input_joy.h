// The controller back end: the host's game controllers and joysticks.
#pragma once

// The number of opened joysticks (0..16). Weak until the back end is built:
// callers treat a null address as no controllers attached.
int joy_count() __attribute__((weak));
