/*
 * Runs the engine only when the port's start calls for it.
 */
#include "engine/shell/engine_main.h"
#include "port/start/port_main.h"

int main(int argc, char** argv) {
    const PortStart start = port_main(argc, argv);
    if (!start.engine_runs) {
        return start.exit_code;
    }
    // start must outlive this call, which borrows its command_tail.
    return port_end_engine_run(engine_main(nullptr, 0, start.command_tail.c_str(), 10));
}
