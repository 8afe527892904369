// The home screen's planet: the parameter block of PSPlanet (the front end's world fills it every frame)
// and its pass into the planet texture at the front end's planet scale.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

// PSPlanet's uniform block, 45 float4 in std140 order (720 bytes); the planet is the unit sphere at the
// origin.
struct PlanetParams {
    float gRes[4];       // width, height, time, fade
    float gCamPos[4];    // camera position, w the field-of-view scale
    float gCamFwd[4];    // forward, w the spin phase (the clouds drift by it)
    float gCamRight[4];  // right, w the sun's visibility past the planet (its glare)
    float gCamUp[4];     // up, w the brightness
    float gSun[4];       // towards the sun, w the second light's visibility past the planet
    float gSun2[4];      // towards the second star, w the scars' gloss
    float gStar2[4];     // the second star's colour (black: none), w the city lights
    float gSpin0[4];     // rows of the planet's rotation
    float gSpin1[4];
    float gSpin2[4];
    float gSunScreen[4];  // the sun in window pixels (from the bottom), z the terrain frequency
    float gSeedV[4];      // the noise's offset
    float gSea[4];        // sea level, aridity, ice, strata
    float gDeep[4];
    float gShallow[4];
    float gL0[4];  // land colours from low to high
    float gL1[4];
    float gL2[4];
    float gL3[4];
    float gA0[4];  // arid colours, low and high
    float gA1[4];
    float gIceCol[4];   // w the craters' strength
    float gRelief[4];   // relief shading, cities, scars, creep
    float gCityAt[4];   // the cities' centre on the sphere, w their reach (0: everywhere)
    float gCityCol[4];  // night lights
    float gCityDay[4];  // cities by day
    float gScarCol[4];
    float gCreepCol[4];
    float gCreepGlow[4];
    float gLavaCol[4];  // w the lava's amount
    float gCloud[4];    // amount, stretch, atmosphere, sun intensity
    float gCloudCol[4];
    float gHaze[4];  // w the haze's amount
    float gAtmo[4];
    float gStar[4];  // the sun's colour
    float gNebA[4];
    float gNebB[4];
    float gMoon[3][4];     // centre, w the radius (0: no moon)
    float gMoonCol[3][4];  // colour, w the craters' strength
    float gMoonGas[4];     // moon i is a gas body when its component is above 0.5
};
static_assert(sizeof(PlanetParams) == 720);

// planet_params_for_texture: the caller's block for a planet texture of pw x ph in a frame of w x h: gRes.xy
// the texture's size and the sun's window position scaled into it.
PlanetParams planet_params_for_texture(const PlanetParams& params, int32_t pw, int32_t ph, int32_t w,
                                       int32_t h);
// planet_texture_size: the planet texture for a frame of w x h at a planet scale, at least 1 x 1.
void planet_texture_size(int32_t w, int32_t h, float scale, int32_t* pw, int32_t* ph);
// create_front_shader: a shader compiled into the program from port/front/shaders, by its entry name; none
// without the presenter's device or the shader.
plat::gpu::Shader* create_front_shader(const char* entry, plat::gpu::ShaderStage stage, uint32_t samplers,
                                       uint32_t storage_buffers, uint32_t uniform_buffers);
// create_planet_pipeline: VSFull (the presenter's full-screen triangle) with PSPlanet for a target format,
// without blending; none without the presenter's device or when a shader is missing (*missing_vertex and
// *missing_fragment then say which).
plat::gpu::GraphicsPipeline* create_planet_pipeline(plat::gpu::TextureFormat target, bool* missing_vertex,
                                                    bool* missing_fragment);
// draw_planet: the planet pass into the target (its whole size, load DONT_CARE, cycling).
void draw_planet(plat::gpu::CommandBuffer* cb, plat::gpu::GraphicsPipeline* pipeline,
                 plat::gpu::Texture* target, const PlanetParams& params);
