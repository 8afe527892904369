#include "engine/svc/svc_dialogs.h"

#include "engine/svc/svc_missing.h"

void refresh_screen() {
    svc_not_built("refresh_screen");
}
void mark_dialogs_dirty() {
    svc_not_built("mark_dialogs_dirty");
}
