/*
 * Hands the arguments to the platform layer, prints a notice and returns 0.
 */
#include "port/port_main.h"

#include <cstdio>

#include "platform/process.h"

int port_main(int argc, char** argv) {
    plat::set_process_arguments(argc, argv);
    std::fprintf(stderr, "vantrell: the start-up sequence is not built yet; nothing to run\n");
    return 0;
}
