#include "video/game_view_record.h"

// Constant-initialised: the classic view's values before the modern view changes any of them.
constinit GameViewRecord game_view_record;
