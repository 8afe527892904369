#include <gtest/gtest.h>

#include "port/scene/port_scene_window_calls.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"

namespace {

// The scene reaches the window only through this table. It is defined by name, so a missing one fails the
// link; an entry given another routine of the same type (the cover mask emptied in place of the render log
// written) would not, and the GPU scene's pixels would then show where the frame says nothing of them.
// Each entry must be the window's routine of its own name.
TEST(SceneWindowCalls, EachEntryIsTheRoutineOfTheWindowAbove) {
    EXPECT_EQ(scene_window_calls.frame_size, &frame_size);
    EXPECT_EQ(scene_window_calls.set_frame_width, &set_frame_width);
    EXPECT_EQ(scene_window_calls.clear_cover_mask, &clear_cover_mask);
    EXPECT_EQ(scene_window_calls.cover_from_bitmap, &cover_from_bitmap);
    EXPECT_EQ(scene_window_calls.write_render_log, &write_render_log);
}

}  // namespace
