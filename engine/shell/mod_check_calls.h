// The mod checker's calls into the game's tables, the decoders and the mods' data summary, which the
// checker's own folder sits below.
#pragma once

// install_mod_check_calls: hands the checker this build's loaders and decoders.
void install_mod_check_calls();
