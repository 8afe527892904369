// The file layer's side of the locales' table: each entry the routine of the same name.
#include "port/base/port_locale_calls.h"

#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"

namespace {

bool reads_vividset() {
    return get_data_source() != kDataClassic;
}

}  // namespace

// Constant-initialised: the entries are in place before the first language is chosen, start-up included.
constinit const LocaleCalls locale_calls = {
    .reads_vividset           = reads_vividset,
    .casc_available           = casc_available,
    .casc_install_text_locale = casc_install_text_locale,
    .casc_speech_locale       = casc_speech_locale,
    .casc_load_file           = casc_load_file,
    .casc_free                = casc_free,
};
