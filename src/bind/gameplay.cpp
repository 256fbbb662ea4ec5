// The first gameplay table: its modules' rows come with the modules.
#include "host/runtime/bind.h"

RT_BIND_TABLE(gameplay) {}
