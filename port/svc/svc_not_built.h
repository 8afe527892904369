// The one way a service of a subsystem that is not built yet says so: a start-up log line "not built" (once
// per service) and the same text on standard error, so that a refusal is never silent.
#pragma once

void report_not_built(const char* service);
