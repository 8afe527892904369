/*
 * Answers -1 for every table and name, since neither argument is read.
 */
#include "port/svc/svc_mod_tables.h"

#include "engine/svc/svc_missing.h"

int type_id_by_name(const char*, const char*) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(17), "type_id_by_name (the names of data table rows)");
    return -1;
}
