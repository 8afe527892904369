#include "port/base/port_rules.h"

uint8_t mod_rules_on = 0;
