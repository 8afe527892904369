#include "port/port_first_start.h"

#include "port/svc/svc_not_built.h"

int run_first_start_window() {
    report_not_built("the first-start window");
    return 2;
}
