// What the release notes and the campaign cards tell the video player above them: which game file's clip
// the notes chose, that it is laid out in a frame, and that a clip or a movie they had is dropped (its page
// or card left, or its size refused), so the player closes it and frees what it holds. The player answers
// through the notes' own calls (port_notes.h) and places its listeners at the front end's start.
#pragma once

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

// A campaign card is done with a movie the player opened for it; it is not used again.
struct CardMovieDropped {
    void* movie = nullptr;
};
enum class CardMovieDroppedPlace {
    video,  // the player closes the movie and frees it
    count
};
extern EventList<CardMovieDropped, CardMovieDroppedPlace> card_movie_dropped;
