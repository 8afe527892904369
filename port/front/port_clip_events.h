// What the campaign cards tell the video player above them: a movie they opened is dropped (its card
// left), so the player closes it and frees what it holds. The player places its listeners where it fills the
// hooks that open and step them.
#pragma once

#include "engine/base/event_list.h"

// A campaign card is done with a movie the player opened for it; it is not used again.
struct CardMovieDropped {
    void* movie = nullptr;
};
enum class CardMovieDroppedPlace {
    video,  // the player closes the movie and frees it
    count
};
extern EventList<CardMovieDropped, CardMovieDroppedPlace> card_movie_dropped;
