// The mods' picture decoder sits in the data layer, whose mod readers decode pictures as they load; the
// formats' name for it stays for the folders above that reach it here.
#pragma once

#include "port/data/port_picture.h"
