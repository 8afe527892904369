#include "svc/svc_ai.h"

#include "svc/svc_missing.h"

int players_per_team() {
    svc_not_built("players_per_team");
    return 0;
}
