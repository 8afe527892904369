#include "base/player_messages.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<PlayerMessageGiven, PlayerMessageGivenPlace> player_message_given;
