/*
 * Ignores the view and the switch and only reports the views as not built.
 */
#include "port/svc/svc_stats_view.h"

#include "engine/svc/svc_missing.h"

void set_stats_view(int view, bool on) {
    (void)view;
    (void)on;
    svc_not_built(NOT_BUILT(15), "the stats views (the popup at a watch's end)");
}
