#include "port/svc/svc_hud_designs.h"

#include "port/svc/svc_not_built.h"

int run_hud_check(const std::vector<std::string>& words) {
    (void)words;
    report_not_built("the HUD design checker (--hud-check)");
    return 1;
}
