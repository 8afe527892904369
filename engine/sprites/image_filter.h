// The image draw filters: tests that other parts of the program register to keep some kinds of images off
// the screen (the selection circles, the team circles, the health bars). Only what is drawn changes; the game
// state never reads these answers.
#pragma once

#include <cstdint>

// The kinds of images a filter judges.
enum ImageFilterKind : int32_t {
    kImageFilterSelectionCircle = 0,  // image ids 561..570
    kImageFilterTeamCircle      = 1,  // image ids 571..580
    kImageFilterHealthBar       = 2,  // any image drawn with draw function 11
};

inline constexpr int kMaxImageDrawFilters = 16;

// ImageDrawFilter: a named test. `test` gets the kind, the sprite's player and the answer of the filters
// registered before it (true for the first) and gives the new answer.
struct ImageDrawFilter {
    const char* name;
    bool (*test)(int32_t kind, int player, bool allowed);
};

// add_image_draw_filter: appends the filter (kept by address, so it must live as long as the program); false,
// with the list unchanged and one line on standard error, when 16 are registered already. Filters register
// once, from static initialisers too (the list is a constant-initialised array), and stay.
bool                   add_image_draw_filter(const ImageDrawFilter* filter);
int                    image_draw_filter_count();
const ImageDrawFilter* image_draw_filter_at(int index);
// Empties the list (tests, which give it back afterwards).
void clear_image_draw_filters();
// image_draw_filter: whether an image of this id and draw function may be drawn for the sprite's player.
// Images of no filtered kind are always drawn; the others go through every registered filter in order.
bool image_draw_filter(int image_id, int draw_function, int player);
