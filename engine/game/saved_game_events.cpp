#include "game/saved_game_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<SavedGameStep, SavedGameStepPlace> saved_game_step;
SavedSectionsRefusal                                   saved_sections_refusal;

bool raise_saved_game_step(SavedGameStep::Stage stage, FILE* file) {
    saved_sections_refusal = {};
    saved_game_step.raise({stage, file});
    return !saved_sections_refusal.refused;
}
