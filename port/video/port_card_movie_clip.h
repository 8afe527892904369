// The campaign cards' movies: the game's own Smacker files, or their video-file form, played for the
// episode cards. The cards live in the front end's folder, below the video player; the front end's shell
// hands them this player.
#pragma once

// use_card_movie_clips: the cards' chosen movies, game files, play through the Smacker player.
void use_card_movie_clips();
