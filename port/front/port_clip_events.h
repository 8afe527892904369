// What the release notes and the campaign cards tell the video player above them: which game file's clip
// or movie they chose, that it is laid out or stepped in a frame, and that a clip or a movie they had is
// dropped (its page or card left, or its size refused), so the player closes it and frees what it holds. The
// player answers through the notes' and the cards' own calls (port_notes.h, port_front_campaign_movies.h) and
// places its listeners at the front end's start.
#pragma once

#include <cstdint>

#include "engine/base/event_list.h"

// The notes' media box shows a game file's clip: the player opens it and tells the notes its size
// (notes_clip_opened) or why it does not play (notes_clip_refused).
struct NotesClipChosen {
    const char* file = "";
};
enum class NotesClipChosenPlace {
    video,  // the player opens the clip, the notes' only one
    count
};
extern EventList<NotesClipChosen, NotesClipChosenPlace> notes_clip_chosen;

// The notes' open clip is laid out in this frame (shown: a frame of it already stands in its picture slot).
struct NotesClipLaidOut {
    bool shown = false;
};
enum class NotesClipLaidOutPlace {
    video,  // when the next frame is due, or none is shown yet, the player decodes it into the notes
    count
};
extern EventList<NotesClipLaidOut, NotesClipLaidOutPlace> notes_clip_laid_out;

// The notes are done with the clip the player opened for them; it is not used again.
struct NotesClipDropped {};
enum class NotesClipDroppedPlace {
    video,  // the player closes the clip's movie and frees it
    count
};
extern EventList<NotesClipDropped, NotesClipDroppedPlace> notes_clip_dropped;

// A campaign card's movie slot (port_front_campaign_movies.h) shows a game file's movie: the player opens it,
// or its video form, and tells the cards its size (card_movie_opened) or that neither is there
// (card_movie_not_found); a movie there that cannot be shown is told neither way.
struct CardMovieChosen {
    int32_t     slot = 0;
    const char* name = "";
};
enum class CardMovieChosenPlace {
    video,  // the player opens the slot's movie
    count
};
extern EventList<CardMovieChosen, CardMovieChosenPlace> card_movie_chosen;

// A card's open movie is stepped in this frame (shown: a frame of it already stands in its picture slot).
struct CardMovieStepped {
    int32_t slot  = 0;
    bool    shown = false;
};
enum class CardMovieSteppedPlace {
    video,  // when the next frame is due, or none is shown yet, the player decodes it into the card
    count
};
extern EventList<CardMovieStepped, CardMovieSteppedPlace> card_movie_stepped;

// A campaign card is done with the movie the player opened in that slot; it is not used again.
struct CardMovieDropped {
    int32_t slot = 0;
};
enum class CardMovieDroppedPlace {
    video,  // the player closes the movie and frees it
    count
};
extern EventList<CardMovieDropped, CardMovieDroppedPlace> card_movie_dropped;
