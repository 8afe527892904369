#include "video/screen_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<ScreenLayersDrawn, ScreenLayersDrawnPlace> screen_layers_drawn;
constinit EventList<BitmapCopied, BitmapCopiedPlace>           bitmap_copied;
constinit EventList<LineFilled, LineFilledPlace>               line_filled;
constinit EventList<FontGlyphDrawn, FontGlyphDrawnPlace>       font_glyph_drawn;
