#include "port/front/port_clip_events.h"

constinit EventList<CardMovieDropped, CardMovieDroppedPlace> card_movie_dropped;
