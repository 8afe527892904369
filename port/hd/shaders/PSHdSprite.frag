#version 450
// One HD item: its diffuse texel, for sprites and cloaking the team colour through the teamcolor layer's
// red and the classic remap's colour fit; shadows as half-dark alpha; translucent items through their
// blend's fit. The output is premultiplied. The fog, the rank test against later classic drawing and the
// lighting of the full renderer read the GPU scene's buffers and come with the HD pass.
layout(set = 2, binding = 0) uniform sampler2D gDiffuse;
layout(set = 2, binding = 1) uniform sampler2D gTeam;
layout(std140, set = 3, binding = 0) uniform SpriteParams {
    vec3  gTeamColor;
    float gMode;
    float gHasTeam;
    float gFogOn;
    float gFogScale;
    float gRank;
    uint  gFogBase;
    uint  gFogStride;
    uint  gMapWidth;
    uint  gMapRows;
    vec4  gRemap[3];
    vec4  gEffect;
    vec4  gBright[8];
    float gThreshold;
    float gMirror;
    uint  gWarpTable;
    uint  gWarpW;
    int   gWarpX;
    int   gWarpY;
    uint  gWarpH;
    uint  gRankAt;
    float gLit;
    float gEmissiveOn;
    float gLightScale;
    uint  gLightCount;
    vec2  gLitTarget;
    float gLightStrength;
    float gLitUnused;
    vec4  gMapAt;
    uint  gRankLayerW;
    uint  gRankStep;
    uvec2 gRankUnused;
};
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

void main() {
    vec4  diffuse = texture(gDiffuse, vUv);
    float alpha   = diffuse.a;
    vec3  rgb     = diffuse.rgb;
    int   mode    = int(gMode + 0.5);
    if (mode == 1) {
        oColour = vec4(0.0, 0.0, 0.0, 0.5 * alpha);
        return;
    }
    if (mode == 0 || mode == 4) {
        if (gHasTeam > 0.5) {
            float mask = texture(gTeam, vUv).r;
            rgb        = mix(rgb, rgb * gTeamColor, mask);
        }
        rgb = clamp(vec3(dot(gRemap[0].xyz, rgb), dot(gRemap[1].xyz, rgb), dot(gRemap[2].xyz, rgb)), 0.0, 1.0);
    }
    if (mode == 2) {
        oColour = vec4(gEffect.rgb * rgb * alpha, alpha * (1.0 - gEffect.w));
    } else {
        oColour = vec4(rgb * alpha, alpha);
    }
}
