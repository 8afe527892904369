// Number conversions that do not depend on the process's locale.
//
// File formats (JSON, "settings.json") always use a point as the decimal mark, whatever locale a library
// of the process may have set with setlocale.
#pragma once

namespace plat {

// strtod in the classic "C" locale: the same forms (decimal, hexadecimal, exponents, overflow to
// infinity, underflow to zero) and the same end pointer, never a comma as the decimal mark.
double strtod_classic(const char* text, char** end);

}  // namespace plat
