/*
 * Reports recording as not built if either record option is set; otherwise does nothing.
 */
#include "port/port_record_run.h"

#include "port/port_launch_options.h"
#include "port/svc/svc_not_built.h"

void finish_record_run() {
    const LaunchOptions& o = get_launch_options();
    if (!o.record.empty() || !o.record_orders.empty()) {
        report_not_built("the recording runs (--record)");
    }
}
