#include "port/start/port_record_run.h"

#include "engine/svc/svc_missing.h"
#include "port/start/port_launch_options.h"

void finish_record_run() {
    const LaunchOptions& o = get_launch_options();
    if (!o.record.empty() || !o.record_orders.empty()) {
        svc_not_built("the recording runs (--record)");
    }
}
