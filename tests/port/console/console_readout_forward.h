// The HUD handing a mouse move on to a console dialog, for the console's tests: in a file of its own, as the
// HUD's headers and the engine's dialog headers each have a font slot count of the same name.
#pragma once

struct DialogControl;

namespace readout_forward {

// forward_move: a mouse move to the screen point (x, y) fed to the dialog as the HUD feeds it.
void forward_move(DialogControl* dialog, int x, int y);

}  // namespace readout_forward
