#include "base/library_language.h"

uint16_t library_language_id = kDefaultLanguageId;
