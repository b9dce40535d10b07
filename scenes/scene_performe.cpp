#include "scenes/scene_performe.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/billboard.h"
#include "engine/fade.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "scenes/scene_overlays.h"

namespace {

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  normal.colourOffset = Vec3(0.6f, 0.8f, 1.142f) * 0.75f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.05f;
  normal.alphaOffset = 0.0f;
  normal.colourScale = Vec3(0.56f, 0.74f, 1.1526f) * 5.1f;
  glow.colourScale = Vec3(1.55f, 0.76f, 0.3f) * 1.5f;
  normal.alphaScale = 1.0f;
  normal.layerCount = glow.layerCount = 3;

  normal.layerMode[0] = glow.layerMode[0] = 1;
  normal.layerTexture[0] = textures.textureId("tarvish");
  glow.layerTexture[0] = textures.textureId("solidnoisebump");
  normal.texScaleU[0] = normal.texScaleV[0] = glow.texScaleU[0] = glow.texScaleV[0] = 1.0f;

  normal.layerMode[1] = glow.layerMode[1] = 1;
  normal.layerTexture[1] = glow.layerTexture[1] = textures.textureId("billbig");
  normal.layerIs3D[1] = glow.layerIs3D[1] = 1;

  normal.layerMode[2] = 2;
  glow.layerMode[2] = 1;
  normal.layerTexture[2] = glow.layerTexture[2] = textures.textureId("cubemap.bill");
  normal.layerIsCubeMap[2] = glow.layerIsCubeMap[2] = 1;
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  glow.layerTexture[0] = textures.textureId("tarvish");
  glow.texScaleU[0] = glow.texScaleV[0] = 2.0f;
  normal.colourOffset = Vec3(0.25f, 0.25f, 0.25f) * 0.75f;
  glow.colourOffset = Vec3(0.9f, 1.0f, 1.0f) * 0.0f;
  normal.colourScale = Vec3(0.5f, 0.5f, 0.5f) * 5.1f;
  glow.colourScale = Vec3(0.45f, 0.5f, 0.5f) * 1.0f;
}

float ringRadius() { return 35.0f + 20.0f * randomUnit(); }
float ringHeight() { return 15.0f + 10.0f * randomUnit(); }

Vec3 wallPosition(int, int, int, int k) {
  return Vec3(static_cast<float>(k % 16) - 7.5f, static_cast<float>(k / 16) - 7.5f, 0.0f) * 3.0f;
}

Vec3 boneScale(int r3) {
  const float h = 1.0f + 7.0f * r3 / 32767.0f;
  const float w = 2.0f * (9.0f - h) / 9.0f;
  return Vec3(w, h, w);
}

void darkParticle(Billboard& b, unsigned int) {
  const float k = 0.15f + 0.025f * randomSigned();
  b.size = Vec3(k, k, 1.0f);
  const float a = randomSigned();
  const float bb = randomSigned();
  const float c = randomSigned();
  b.position = Vec3(29.0f * c, 29.0f * bb, 3.0f * a - 5.0f);
  b.alpha = 0.75f;
  b.colour = Vec3(0.0f, 0.0f, 0.0f);
  b.glow = true;
  b.glowSpread = 0.1f * randomUnit();
}

RecipeSlots performeSlots() {
  RecipeSlots s;
  s.className = "ScenePerforme";
  s.indexTableSize = 261;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(8.0f, 8.0f, 1.0f) * 3.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 3.0f);
  s.cubeCount = 256;
  s.noiseLog2Size = 5;
  s.noiseSeeds[0] = 2442;
  s.noiseSeeds[1] = 43243;
  s.noiseSeeds[2] = 5234;
  s.ringCount = 100;
  s.ringRadiusY = ringRadius;
  s.ringRadiusX = ringRadius;
  s.ringZ = 9.0f;
  s.ringTwist = 50.0f;
  s.ringHeight = ringHeight;
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  s.gridLoops = {256, 1, 1};
  s.gridPosition = wallPosition;
  s.gridMesh = "./models/boney.a3d";
  s.rotationSpread = 36.0f;
  s.gridScale = boneScale;
  s.haloCount = 3;
  s.haloReseed = false;
  s.haloSize = Vec3(8.0f, 4.0f, 5.0f);
  s.haloAlpha = 0.7f;
  s.haloBrightness = 0.265f;
  s.particleCount = 400;
  s.particleSetup = darkParticle;
  return s;
}

Fade fadeOf(float start, float outStart, float length, float outLength) {
  Fade f;
  f.start = start;
  f.outStart = outStart;
  f.length = length;
  f.outLength = outLength;
  return f;
}

}  // namespace

ScenePerforme::ScenePerforme(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  glowPassLit = true;
  blurPasses = 7;
  build(performeSlots());
}

ScenePerforme::~ScenePerforme() = default;

float ScenePerforme::logoFade(float s) { return fadeOf(15.8f, 16.2f, 0.1f, 0.1f).smoothInOut(s, 1, 1); }

float ScenePerforme::creditFade(float s) {
  return fadeOf(21.4f, 22.5f, 0.5f, 0.15f).smoothInOut(s, 1, 1);
}

void ScenePerforme::animateGrid() {
  const Vec3 drift(0.33233f * T + 100.0f, 0.12312233f * T + 100.0f, 0.03128523f * T + 100.0f);
  for (int k = 0; k < cubeCount; ++k) {
    Object3D* cube = gridCube(k);
    if (!cube) continue;
    const Vec3 p = cube->position + drift;
    cube->rotation.z = 32.34f * fs(0, p, 5);
    cube->rotation.y = 36.34f * fs(0, p, 6);
  }
}

void ScenePerforme::drawOverlays() {
  const float f1 = logoFade(S);
  const float f2 = creditFade(S);
  if (f1 == 0.0f && f2 == 0.0f) return;

  OverlayFrameOptions frame;
  frame.alphaBlend = true;
  frame.texturing = true;
  openOverlayFrame(frame);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  if (f1 != 0.0f) {
    glTranslatef(0.025f, 0.1f * (S - 15.8f) - 0.5f, -1.25f);
    glRotatef(32.0f, 1.0f, 0.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, app->textures->textureId("corvane"));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  }
  if (f2 != 0.0f) {
    glTranslatef(0.55f - 0.075f * (S - 21.4f), 0.075f * (S - 21.4f) - 0.15f, -1.75f);
    glRotatef(24.0f, 0.2f, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, app->textures->textureId("ek"));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glScalef(1.5f, 0.5f, 1.0f);
  const float f = f1 + f2;
  const float j = static_cast<float>(std::pow(1.0f - f1 - f2, 4.0)) + 0.0025f;
  for (int layer = 0; layer < 15; ++layer) {
    glPushMatrix();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const float a = randomSigned();
    const float b = randomSigned();
    glTranslatef(5.0f * j * b, j * a, 0.0f);
    glColor4f(0.22f, 0.3f, 0.5f, 0.5f * f);
    drawImageQuad(1.05f);
    glColor4f(0.02f, 0.02f, 0.02f, 0.75f * f);
    drawImageQuad(1.0f);
    glPopMatrix();
  }
  closeOverlayFrame();
}
