#include "port/front/port_clip_events.h"

constinit EventList<NotesClipDropped, NotesClipDroppedPlace> notes_clip_dropped;
constinit EventList<CardMovieDropped, CardMovieDroppedPlace> card_movie_dropped;
