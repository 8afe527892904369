// Script values handed back to the program as JSON: the records and run that a generate function returns,
// and the tables of the readouts and mode functions. One fixed conversion, so that the same table gives the
// same JSON bytes on every machine and in every run: a plain list becomes an array, any other table an object
// whose member names are sorted as bytes, and a value that is no data is refused with a reason.
#pragma once

#include <string>
#include <string_view>

#include "luau/VM.h"

struct PortJson;

// The deepest a value may lie: the value handed in is at depth 0, a table's elements one deeper.
inline constexpr int kScriptJsonDepth = 16;

// The refusals, which callers prefix with their own context.
inline constexpr const char* kScriptJsonTooDeep   = "a table inside a table more than sixteen deep";
inline constexpr const char* kScriptJsonNotNumber = "a number that is not a number";
inline constexpr const char* kScriptJsonBadKey    = "a table whose key is neither a name nor a number";

/*
==========
scripts_table_to_json

The value at stack place `index` as JSON into `out` (the first call passes depth 0): nil (or no value) null,
booleans and numbers as they are (NaN and numbers beyond plus or minus 1e300 refused), texts up to their first
zero byte, tables whose keys are exactly 1 to their length arrays, other tables objects with number keys named
by "%.17g" (the same text in every locale) and all names in byte order, anything else refused as
"a TYPE, which is not data". False with the reason in `error`; `out` then holds what was built so far.

It charges the state's step budgets by its work (one step a pair walked, an object's sort by its count times
the count's logarithm, one step for each 256 bytes of text), so a table too large for the budget stops the
run as a script's own loop would: it must run inside a protected call, like any C function a script calls.
The stack is as it was when it returns. `passed_over`, when given, is a text key of the outermost table that
is converted as if it were nil (generate's records without their run).
==========
*/
bool scripts_table_to_json(Luau::lua_State* L, int index, PortJson& out, int depth, std::string* error,
                           std::string_view passed_over = {});
