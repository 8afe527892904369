// The release notes' clips: the game's own Smacker files played into the notes' media box. The notes live
// in the front end's folder, below the video player; the front end's shell hands them this player.
#pragma once

// use_notes_clips: the notes' chosen clips, game files, play through the Smacker player.
void use_notes_clips();
