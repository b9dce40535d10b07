/*
 * Builds, refreshes and draws a kNoiseSize-square RGBA grain texture kept in the demo's noise
 * buffer. createNoiseTexture must run first: it allocates the buffer and registers "dynamicNoise".
 * updateNoiseTexture then refills and uploads that texture each frame, and drawNoiseOverlay binds
 * it on a full-view blended quad. Both fill functions reseed the process-wide generator, so
 * anything drawing from it afterwards gets a sequence set by these seeds.
 */
#include "framework/noise_overlay.h"

#include <GL/glew.h>

#include "engine/random.h"
#include "engine/texture_manager.h"
#include "framework/main_demo.h"

namespace {

// Each texel takes four bytes, so every buffer passed to the fill functions must hold kTexels * 4
// bytes.
constexpr int kTexels = kNoiseSize * kNoiseSize;
constexpr unsigned int kNoiseSeed = 123456;

}  // namespace

void fillCreationNoise(unsigned char* buffer) {
  engineSrand(kNoiseSeed);
  for (int i = 0; i < kTexels; ++i) {
    float r = randomUnit();
    unsigned char* texel = buffer + i * 4;
    texel[0] = texel[1] = texel[2] = 0;
    // Truncation of r * 0.5 * 255: r = 0.5 gives 63.75, stored as 63.
    texel[3] = static_cast<unsigned char>(r * 0.5f * 255);
  }
}

void fillGrainNoise(unsigned char* buffer, int demoTimeMs) {
  // Unsigned arithmetic: any time, even a negative one, gives a well-defined seed.
  engineSrand(static_cast<unsigned int>(demoTimeMs) + kNoiseSeed);
  for (int i = 0; i < kTexels; ++i) {
    float r = randomUnit();
    unsigned char* texel = buffer + i * 4;
    texel[0] = 8;
    texel[1] = 16;
    texel[2] = 255;
    // Squaring r pushes most texels toward faint: r = 0.5 gives 0.25 * 0.125 * 255 = 7.97, stored
    // as 7.
    texel[3] = static_cast<unsigned char>(r * r * 0.125f * 255);
  }
}

void createNoiseTexture(MainDemo& demo) {
  // The buffer is kept across calls, so a second creation reuses it instead of allocating again.
  if (!demo.noiseBuffer) demo.noiseBuffer = new unsigned char[kTexels * 4];
  fillCreationNoise(demo.noiseBuffer);
  demo.textures->createFromMemory(demo.noiseBuffer, "dynamicNoise", kNoiseSize, kNoiseSize, 4);
}

void updateNoiseTexture(MainDemo& demo, int demoTimeMs) {
  if (!demo.noiseBuffer || !demo.textures) return;
  fillGrainNoise(demo.noiseBuffer, demoTimeMs);
  demo.textures->update(demo.noiseBuffer, "dynamicNoise");
}

void drawNoiseOverlay(MainDemo& demo) {
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  glEnable(GL_TEXTURE_2D);
  // Without a texture registry, texture 0 is bound instead.
  glBindTexture(GL_TEXTURE_2D, demo.textures ? demo.textures->textureId("dynamicNoise") : 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // GL_MODULATE with the white colour set below leaves the texel colour and alpha unchanged.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);

  // The texture repeats at about one texel per pixel.
  const float u = 2.0f * demo.windowWidth * 0.00390625f;
  // 0.00390625 is 1/256, so an 800-pixel-wide window gives u = 2 * 800 / 256 = 6.25 repeats
  // across.
  const float v = 2.0f * demo.windowHeight * 0.00390625f;
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(-1, -1, -1);
  glTexCoord2f(u, 0);
  glVertex3f(1, -1, -1);
  glTexCoord2f(u, v);
  glVertex3f(1, 1, -1);
  glTexCoord2f(0, v);
  glVertex3f(-1, 1, -1);
  glEnd();

  // Only the modelview matrix is restored; the texture, blend and enable state set above stays in
  // effect for whatever draws next.
  glPopMatrix();
}
