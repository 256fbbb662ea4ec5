// One guest process per test: a scrubbed environment, every table of host
// state as a fresh process has it, guest memory reserved, and the ways a test
// loads a synthetic image, starts up and binds tables. Tests therefore pass
// in one process as well as one process per test.
#pragma once
#include "host/runtime/bind.h"
#include "kit/env.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>

namespace kit {

using mkgame::pe_builder;

// Maps a built image into the reserved guest memory as start-up does,
// recording its imports; 0, or -1 when the loader refuses it.
int load_image(const pe_builder& pe);

// Puts every table of host state back as a fresh process has it: the audio
// device and CD player, COM objects, the presenter, dialog records and the
// overlay, windows, the message queue, GDI objects, handles, heaps, the guest
// lock, the registry, settings, bindings, imports, the game library's files,
// heaps and tables, the rasterizer, and SDL itself. Guest memory is left as
// it is; the COM objects are destroyed through it while it is there.
void reset_host();

// A test fixture (or a base of one): the environment is scrubbed and every
// table reset before the test, guest memory reserved; afterwards every table
// is reset again and guest memory released. A test waits for the game
// threads it started: one still running at its end fails it.
// A row a binding table is expected to hold: its guest address, the game
// function's name and the words the game passes (-1: not stated).
struct bound_row {
    uint32_t address;
    const char* name;
    int arity = -1;
};
// The tables bound now hold exactly these rows.
void expect_bound_rows(std::span<const bound_row> rows);

struct guest_process : testing::Test {
    test_env env;
    temp_dir data; // the data folder start_program() fills

    guest_process();
    ~guest_process() override;

    // Maps the image into guest memory, recording its imports, as the loader
    // does; fails the test when the loader refuses it.
    void load(const pe_builder& pe);
    // The program's own start-up on a data folder: KX5.EXE (the image) and
    // SINTAB.DAT in `data`, KX5_DATA naming it, then rt_init: guest memory,
    // the image and the math tables.
    void start_program(const pe_builder& pe);
    // Only the data folder's files and KX5_DATA, for tests that start the
    // program their own way; the executable's path.
    std::string write_data(const pe_builder& pe);
    // The start-up step after the load: the kernel's clock origin, the import
    // slots and the guest lock, taken by the calling thread.
    void start_up();
    // Drops every binding, then binds these tables in order, or every table
    // the program registers.
    void bind(std::initializer_list<rt_table_fn> tables);
    void bind_all();
};

} // namespace kit
