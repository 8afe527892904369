#include "port/window/port_presenter_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<GpuPresenterStarted, GpuPresenterStartedPlace>     gpu_presenter_started;
constinit EventList<PresenterSizeReleased, PresenterSizeReleasedPlace> presenter_size_released;
constinit EventList<GpuPresenterStopping, GpuPresenterStoppingPlace>   gpu_presenter_stopping;
constinit EventList<PresentFrameSized, PresentFrameSizedPlace>         present_frame_sized;
constinit EventList<PostEffectsDue, PostEffectsDuePlace>               post_effects_due;
constinit EventList<PostFrameDue, PostFrameDuePlace>                   post_frame_due;
constinit EventList<PostShotDue, PostShotDuePlace>                     post_shot_due;
