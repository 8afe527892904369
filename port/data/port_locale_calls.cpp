// The file layer's side of the locales' table: each entry the routine of the same name.
#include "port/base/port_locale_calls.h"

#include "port/data/port_casc.h"
#include "port/data/port_data_links.h"
#include "port/data/port_datasource.h"

namespace {

bool reads_vividset() {
    return get_data_source() != kDataClassic;
}

}  // namespace

// Constant-initialised: the entries are in place before the first language is chosen, start-up included.
constinit const LocaleCalls locale_calls = {
    .setting_text             = data_links::setting_text,
    .reads_vividset           = reads_vividset,
    .casc_available           = casc_available,
    .casc_install_text_locale = casc_install_text_locale,
    .casc_speech_locale       = casc_speech_locale,
    .casc_load_file           = casc_load_file,
    .casc_free                = casc_free,
    .log_startup_step         = data_links::log_startup_step,
    .note_system_fact         = data_links::note_system_fact,
};
