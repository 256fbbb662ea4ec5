#include "host/runtime/loader.h"

int main(int argc, char** argv)
{
    return pellvane_main(argc, argv);
}
