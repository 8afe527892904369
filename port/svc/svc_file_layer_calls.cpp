// The services' side of the file layer's table: each entry the routine of the same name.
#include "port/data/port_file_layer_calls.h"

#include "port/data/port_moddata.h"
#include "port/svc/svc_moddata.h"
#include "port/svc/svc_modes.h"

// Constant-initialised: the entries are in place before the first file opens, start-up included.
constinit const FileLayerCalls file_layer_calls = {
    .resolve_mod_path   = resolve_mod_path,
    .is_vqm_path        = is_vqm_path,
    .vqm_compile_cached = vqm_compile_cached,
};
