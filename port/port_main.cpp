#include "port/port_main.h"

#include <cstdio>

int port_main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "vantrell: the start-up sequence is not built yet; nothing to run\n");
    return 0;
}
