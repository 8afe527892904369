// The unit step's state between frames: its stagger counters, the creep retry, and the flags of the frame
// being stepped. The step (units/orders) owns and defines it; the movement and the computer players read
// the frame's flags, the saved games and replays keep the counters, so it is declared with the unit record.
#pragma once

#include <cstdint>

struct UnitStepState {
    int32_t order_stagger;      // frames to the next order-timer stagger pass
    int32_t detection_stagger;  // frames to the next detection-timer stagger pass
    int32_t creep_retry;        // a removed building asks the creep layer on every 4th call
    bool    frame_alert;        // a hangar child alerted the computer players this frame
    bool    vision_frame;       // units refresh their vision (every 100th frame)
    uint8_t flash_mask;         // the frame's damage-flash mask
};

extern UnitStepState unit_step_state;

// The frame step's clearing walk of area-effect marks runs only while this is set (units/orders keeps it);
// a unit made from its saved form sets it, since it may come back marked.
extern bool area_effect_marks_possible;
