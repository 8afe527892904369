// The plain report of a neighbour service that is not built yet: one line on stderr the first time each
// service is asked, so that a missing behaviour is never mistaken for a result.
#pragma once

void svc_not_built(const char* service);
