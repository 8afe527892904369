// The scale passes' uniform block (ScaleParams in port_present_view.h: PSScale reads it, VSScaleFlat hands
// PSScaleFlat what it needs of it) and their sampling of pixel art.
layout(std140, set = SCALE_PARAMS_SET, binding = 0) readonly buffer ScaleParams {
    vec4  gDst;
    vec2  gTexSize;
    float gHasCover;
    float gCoverScale;
    float gMoved;
    float gHudShift;
    float gHudAlpha;
    float gHasGround;
    vec4  gMapAt;
    vec4  gFrameAt;
    float gHasHud;
    float gArtSoft;
    vec2  gScaleUnused;
};
