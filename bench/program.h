// The program started on the engine's synthetic image with every product table
// bound, for the benchmarks that call through the dispatcher; the scrubbed
// environment keeps the developer's settings out of it. Each benchmark's
// program binds afresh, so that several can run in one process.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/loader.h"
#include "kit/engine.h"
#include "kit/env.h"

#include <string>

struct bench_program {
    kit::test_env env;
    kit::temp_dir data;

    bench_program()
    {
        env.set("KX5_DATA", data.path.c_str());
        const std::string exe = data.file("KX5.EXE");
        en_test::engine_image().write(exe);
        mkgame::write_sintab(data.file("SINTAB.DAT"));
        if (rt_init(exe.c_str()) == 0) {
            rt_binds_clear();
            rt_bind_all();
        }
    }
};
