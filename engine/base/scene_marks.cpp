#include "base/scene_marks.h"

constinit SceneMarks scene_marks;
