/*
 * Holds the one definition of each clip and movie event list; constinit makes them initialise at
 * compile time, so a static initialiser elsewhere finds them ready.
 */
#include "port/front/port_clip_events.h"

constinit EventList<NotesClipChosen, NotesClipChosenPlace>   notes_clip_chosen;
constinit EventList<NotesClipLaidOut, NotesClipLaidOutPlace> notes_clip_laid_out;
constinit EventList<NotesClipDropped, NotesClipDroppedPlace> notes_clip_dropped;
constinit EventList<CardMovieChosen, CardMovieChosenPlace>   card_movie_chosen;
constinit EventList<CardMovieStepped, CardMovieSteppedPlace> card_movie_stepped;
constinit EventList<CardMovieDropped, CardMovieDroppedPlace> card_movie_dropped;
