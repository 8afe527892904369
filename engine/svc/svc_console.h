// The subtitles option, not built yet: it reports once that it is not built and reads as on (the classic
// default).
#pragma once

bool subtitles_enabled();
