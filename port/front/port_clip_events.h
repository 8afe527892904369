// What the release notes and the campaign cards tell the video player above them: a clip or a movie they
// opened is dropped (its page or card left, or its size refused), so the player closes it and frees what it
// holds. The player places its listeners where it fills the hooks that open and step them.
#pragma once

#include "engine/base/event_list.h"

// The notes are done with a clip the player opened for them; it is not used again.
struct NotesClipDropped {
    void* clip = nullptr;
};
enum class NotesClipDroppedPlace {
    video,  // the player closes the clip's movie and frees it
    count
};
extern EventList<NotesClipDropped, NotesClipDroppedPlace> notes_clip_dropped;

// A campaign card is done with a movie the player opened for it; it is not used again.
struct CardMovieDropped {
    void* movie = nullptr;
};
enum class CardMovieDroppedPlace {
    video,  // the player closes the movie and frees it
    count
};
extern EventList<CardMovieDropped, CardMovieDroppedPlace> card_movie_dropped;
