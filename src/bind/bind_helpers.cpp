// The car helpers' table; rows come with the functions they bind.
#include "bind/car_adapter.h"

RT_BIND_TABLE(helpers) {}
