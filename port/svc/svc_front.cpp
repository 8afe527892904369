// The front end is not built yet, so it never asks to be returned to.
#include "port/svc/svc_front.h"

bool take_front_return() {
    return false;
}
