// What the engine shell uses of the front end.
#pragma once

// Returns and clears the front end's flag asking to come back to it after a campaign cinematic.
bool take_front_return();
