#include "host/runtime/loader.h"

int main(int argc, char** argv)
{
    // Before SDL starts, which then leaves these signals to us; tests that
    // run pellvane_main in their own process keep their own signals.
    rt_watch_signals();
    return pellvane_main(argc, argv);
}
