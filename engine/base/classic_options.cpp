/*
 * Defines the single options record the program shares.
 */
#include "base/classic_options.h"

// Starts all zero, so volumes begin at 0, not the unchosen 0xFFFFFFFF.
ClassicOptions classic_options = {};
