// The film grain laid over every frame: the 256 x 256 texture "dynamicNoise" of faint, random deep
// blue translucency, regenerated each frame from a seed derived from the music time, so the same time
// always shows the same grain.
//
// The image lives in MainDemo::noiseBuffer (kNoiseSize x kNoiseSize texels of red, green, blue,
// alpha bytes). Filling it reseeds and draws from the process-wide generator (engine/random.h).
#pragma once

class MainDemo;

// The image made at creation: black texels with alpha trunc(r * 0.5 * 255) (0 .. 127) from the
// generator seeded with 123456. Never shown: the first frame's update replaces it.
void fillCreationNoise(unsigned char* buffer);

// The image of the frame at music time demoTimeMs: texels (8, 16, 255, trunc(r * r * 0.125 * 255)),
// alpha 0 .. 31, from the generator seeded with demoTimeMs + 123456.
void fillGrainNoise(unsigned char* buffer, int demoTimeMs);

// Allocates demo.noiseBuffer (when not yet there), fills it with the creation image and registers it
// as "dynamicNoise" (internal format 4) in the demo's texture registry. Leaves that texture bound.
void createNoiseTexture(MainDemo& demo);

// Refills demo.noiseBuffer for music time demoTimeMs (without the rewind offset) and uploads it into
// "dynamicNoise". Does nothing before createNoiseTexture.
void updateNoiseTexture(MainDemo& demo, int demoTimeMs);

// Draws "dynamicNoise" over the current viewport: one quad at z = -1 under the current projection,
// with the modelview pushed, set to identity and popped again, repeated twice the window size over
// 256 times across and up. Leaves lighting, colour material and culling off, GL_TEXTURE_2D on with
// the texture bound (wrap GL_REPEAT, filters GL_NEAREST, environment GL_MODULATE), blending on with
// (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) and the colour (1, 1, 1, 1). The projection is not touched.
void drawNoiseOverlay(MainDemo& demo);
