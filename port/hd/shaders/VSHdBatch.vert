#version 450
// A batch of HD items drawn as instances: instance i is record gBatchFirst + i, whose quad is placed as
// VSHdQuad places one item's. The record's colour values go to the fragments as flat values, read once a
// vertex instead of once a fragment.
struct HdSpriteRec {
    vec4 dst;
    vec4 uv;
    vec4 team;
    vec4 flags;
    vec4 remap[3];
    vec4 effect;
};
layout(std430, set = 0, binding = 0) readonly buffer Records { HdSpriteRec gRecords[]; };
layout(std140, set = 1, binding = 0) readonly buffer BatchQuad {
    uint gBatchFirst;
    uint gBatchUnused;
    vec2 gBatchTarget;
};
layout(location = 0) out vec2 vUv;
layout(location = 1) flat out uint vRecord;
layout(location = 2) flat out vec4 vTeam;
layout(location = 3) flat out vec4 vFlags;
layout(location = 4) flat out vec4 vRemap0;
layout(location = 5) flat out vec4 vRemap1;
layout(location = 6) flat out vec4 vRemap2;
layout(location = 7) flat out vec4 vEffect;

void main() {
    const int   corners[6] = int[6](0, 1, 2, 2, 1, 3);
    int         c          = corners[gl_VertexIndex];
    vec2        k          = vec2(float(c & 1), float(c >> 1));
    uint        r          = gBatchFirst + uint(gl_InstanceIndex);
    HdSpriteRec rec        = gRecords[r];
    gl_Position = vec4(((rec.dst.xy + k * rec.dst.zw) / gBatchTarget) * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
    vUv         = rec.uv.xy + k * rec.uv.zw;
    vRecord     = r;
    vTeam       = rec.team;
    vFlags      = rec.flags;
    vRemap0     = rec.remap[0];
    vRemap1     = rec.remap[1];
    vRemap2     = rec.remap[2];
    vEffect     = rec.effect;
}
