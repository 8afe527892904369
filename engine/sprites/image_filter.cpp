/*
 * Holds the registered filters in a fixed array, filled from the front, and asks them whether an
 * image may be drawn. A request is first sorted into a kind by its draw function and image id; an
 * image of no kind passes at once. The answer then travels through the tests in order of
 * registration, so the last filter with a test has the final word.
 */
#include "sprites/image_filter.h"

#include <cstdio>

namespace {

const ImageDrawFilter* filters[kMaxImageDrawFilters] = {};
int                    filter_count                  = 0;

constexpr int kDrawFunctionBar     = 11;
constexpr int kFirstSelectionImage = 561;
constexpr int kLastSelectionImage  = 570;
constexpr int kFirstTeamImage      = 571;
constexpr int kLastTeamImage       = 580;

}  // namespace

bool add_image_draw_filter(const ImageDrawFilter* filter) {
    if (filter == nullptr) {
        return false;
    }
    if (filter_count >= kMaxImageDrawFilters) {
        // Filters register before the entry, when no log is open yet: standard error always is.
        std::fprintf(stderr, "image draw filters: the list is full (%d); \"%s\" is left out\n",
                     kMaxImageDrawFilters, filter->name != nullptr ? filter->name : "");
        return false;
    }
    filters[filter_count++] = filter;
    return true;
}

int image_draw_filter_count() {
    return filter_count;
}

const ImageDrawFilter* image_draw_filter_at(int index) {
    return index >= 0 && index < filter_count ? filters[index] : nullptr;
}

void clear_image_draw_filters() {
    // The old pointers stay in the array, but the readers stop at the count.
    filter_count = 0;
}

bool image_draw_filter(int image_id, int draw_function, int player) {
    int32_t kind = 0;
    // The draw function outranks the id: image 565 drawn with function 11 is judged as a health
    // bar.
    if (draw_function == kDrawFunctionBar) {
        kind = kImageFilterHealthBar;
    } else if (image_id >= kFirstSelectionImage && image_id <= kLastSelectionImage) {
        kind = kImageFilterSelectionCircle;
    } else if (image_id >= kFirstTeamImage && image_id <= kLastTeamImage) {
        kind = kImageFilterTeamCircle;
    } else {
        return true;
    }
    bool allowed = true;
    // The count is read again after each test: a test may register another filter.
    for (int i = 0; i < filter_count; ++i) {
        if (filters[i]->test != nullptr) {
            allowed = filters[i]->test(kind, player, allowed);
        }
    }
    return allowed;
}
