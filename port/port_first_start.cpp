/*
 * Reports the window as not built; 2 means none was shown.
 */
#include "port/port_first_start.h"

#include "engine/svc/svc_missing.h"

int run_first_start_window() {
    svc_not_built("the first-start window");
    return 2;
}
