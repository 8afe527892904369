#include "port/start/port_main.h"

int main(int argc, char** argv) {
    return port_main(argc, argv);
}
