#include "console/textbox.h"

#include "console/statbtn.h"
#include "game/game_input.h"
#include "shell/wndproc.h"
#include "svc/svc_dialogs.h"

namespace {

constexpr int kTargetPromptText = 63;
constexpr int kNoTargetType     = 228;
constexpr int kArrowCursor      = 0;
constexpr int kTargetCursor     = 2;

struct Targeting {
    bool active;
    int  unit_order;
    int  ground_order;
    int  other_order;
};
Targeting targeting{};

const char* prompt = nullptr;

}  // namespace

void begin_target_order(int unit_order, int ground_order, int other_order) {
    targeting = Targeting{true, unit_order, ground_order, other_order};
    set_prompt_text(get_network_text(kTargetPromptText));
    set_game_input_handlers();
    set_cursor(kTargetCursor);
    switch_button_set(kSetCancelTarget);
}

void cancel_target_order() {
    targeting.active = false;
    set_prompt_text(nullptr);
    set_game_input_handlers();
    set_cursor(kArrowCursor);
    switch_button_set(kSetNone);
}

int end_target_order(bool unit_hit, int unit_type) {
    cancel_target_order();
    if (unit_hit) {
        return targeting.unit_order;
    }
    return unit_type == kNoTargetType ? targeting.ground_order : targeting.other_order;
}

bool is_targeting() {
    return targeting.active;
}

void clear_targeting() {
    targeting.active = false;
}

void set_prompt_text(const char* text) {
    prompt = text;
}

const char* prompt_text() {
    return prompt;
}
