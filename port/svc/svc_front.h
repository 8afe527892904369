// What the engine uses of the front end.
#pragma once

// front_home_screen_built: whether the front end's home screen has its content. Until it has, the new front
// end opens only when VANTRELL_FRONT=1 asks for it, so that a player never meets an empty one.
bool front_home_screen_built();
