#include "port/svc/svc_hud_designs.h"

#include "engine/svc/svc_missing.h"

int run_hud_check(const std::vector<std::string>& words) {
    (void)words;
    svc_not_built_asked(NOT_BUILT(14), "the HUD design checker (--hud-check)");
    return 1;
}

namespace {
bool (*hud_decision_for_test)() = nullptr;
}  // namespace

bool prepare_game_hud() {
    return hud_decision_for_test != nullptr && hud_decision_for_test();
}

void set_hud_decision_for_test(bool (*decision)()) {
    hud_decision_for_test = decision;
}
