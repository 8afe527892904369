#include "base/library_language.h"

uint16_t               library_language_id = kDefaultLanguageId;
const PortPeResources* library_resources   = nullptr;

int set_ime_for_language(int on) {
    (void)on;
    // Korean composition needs a system input method that this platform does not offer, so the switch
    // itself does nothing here.
    return library_language_id;
}
