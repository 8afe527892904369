// The file layer's side of the locales' table: each entry the routine of the same name.
#include "port/base/port_locale_calls.h"

#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"

namespace {

bool reads_vividset() {
    return get_data_source() != kDataClassic;
}

bool casc_holds_file(const char* name) {
    uint64_t size  = 0;
    void*    bytes = casc_load_file(name, &size);
    if (bytes == nullptr) {
        return false;
    }
    casc_free(bytes);
    return true;
}

}  // namespace

// Constant-initialised: the entries are in place before the first language is chosen, start-up included.
constinit const LocaleCalls locale_calls = {
    .reads_vividset           = reads_vividset,
    .casc_available           = casc_available,
    .casc_install_text_locale = casc_install_text_locale,
    .casc_speech_locale       = casc_speech_locale,
    .casc_holds_file          = casc_holds_file,
};
