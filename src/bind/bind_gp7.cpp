// The round set-up table of the human cars; rows come with the functions they bind.
#include "bind/car_adapter.h"

RT_BIND_TABLE(gp7) {}
