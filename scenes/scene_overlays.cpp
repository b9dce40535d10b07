/*
 * Holds the immediate-mode GL steps of the scenes' 2D overlays. openOverlayFrame saves the
 * projection and modelview matrices and sets the overlay state, the tint and image helpers draw
 * inside that frame, and closeOverlayFrame pops both matrices, so every open needs exactly one
 * close. drawWholeViewTint pushes its own pair of matrices and closes it itself. drawSmearedImage
 * leaves its state changes for the surrounding frame's close.
 */
#include "scenes/scene_overlays.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/gradient_noise.h"
#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "scenes/scene_recipe.h"

void openOverlayFrame(const OverlayFrameOptions& options) {
  glDisable(GL_LIGHTING);
  // The projection is only pushed, not reset, so the camera's projection stays in force and the
  // quads at z = -1 land in its view.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  if (options.zShift != 0.0f) glTranslatef(0.0f, 0.0f, options.zShift);
  glEnable(GL_BLEND);
  // Without alphaBlend, the blend function stays as the caller last set it.
  if (options.alphaBlend) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  glDisable(GL_COLOR_MATERIAL);
  if (options.texturing) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

void closeOverlayFrame() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void drawTintQuad(float c, float a) {
  glColor4f(c, c, c, a);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(1.0f, 1.0f, -1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-1.0f, 1.0f, -1.0f);
  glEnd();
}

void drawFullViewTint(float c, float a) {
  // Returning before the frame opens leaves every GL state untouched.
  if (a == 0.0f) return;
  OverlayFrameOptions frame;
  frame.zShift = 0.5f;
  frame.alphaBlend = true;
  openOverlayFrame(frame);
  drawTintQuad(c, a);
  // The frame was opened with texturing off, so 2D texturing is turned back on before the matrices
  // are popped.
  glEnable(GL_TEXTURE_2D);
  closeOverlayFrame();
}

void drawWholeViewTint(float c, float a) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, 1.0f);  // the quad's z = -1 onto the middle of the depth range
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // With an identity projection, the corners at +-1 are the viewport's corners, whatever the
  // camera's field of view or the picture's aspect.
  glLoadIdentity();
  drawTintQuad(c, a);
  // Pops the modelview and projection matrices pushed above, so the caller's own frame still needs
  // its own close.
  closeOverlayFrame();
}

void drawImageQuad(float half) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-half, -half, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(half, -half, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(half, half, -1.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-half, half, -1.0f);
  glEnd();
}

SmearedImage titleImage(float visibility, float zoom, float smear) {
  SmearedImage title;
  title.image = "zephb";
  title.visibility = visibility;
  title.zoom = zoom;
  title.smear = smear;
  title.timeOrigin = 0.0f;
  title.sign = 1.0f;
  title.verticalGain = 2.2f;
  title.tint = Vec3(0.22f, 0.3f, 0.5f);
  title.tintAlpha = 0.5f;
  title.blendSource = GL_SRC_ALPHA;
  // SRC_ALPHA with ONE adds the streaks onto the picture instead of blending them over it.
  title.blendDestination = GL_ONE;
  return title;
}

void drawSmearedImage(RecipeScene& scene, const SmearedImage& m) {
  glEnable(GL_TEXTURE_2D);
  // The zoom shift lands on the frame's modelview and is undone only by the frame's close. Zoom 0
  // moves the image 0.1 away from the eye; zoom 1 moves it 0.05 towards it.
  glTranslatef(0.0f, 0.0f, 0.15f * m.zoom - 0.1f);
  glBindTexture(GL_TEXTURE_2D, scene.app->textures->textureId(m.image));
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBlendFunc(m.blendSource, m.blendDestination);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);

  // At visibility 0 every layer has alpha 0, and a source factor of SRC_ALPHA then leaves every
  // pixel as it was: the 50 screen-filling quads are skipped, with the colour they would leave.
  if (m.visibility == 0.0f && m.blendSource == GL_SRC_ALPHA) {
    glColor4f(0.02f, 0.02f, 0.02f, 0.0f);
    return;
  }

  const float elapsed = scene.sceneTime - m.timeOrigin;
  for (int i = 0; i < 25; ++i) {
    glPushMatrix();
    const Vec3 a(0.11f * i + 0.1f * elapsed, 1.53f, 4.3f);
    const Vec3 b(0.88f * elapsed, 0.5f, 0.1234f * i + 0.5f);
    const float nb = scene.noise2->noise(b);
    const float na = scene.noise0->noise(a);
    // Layer i's width factor is (sign 0.2 na + i / 25) smear 10.5 + 1. At smear 0 every layer is
    // the plain image. At smear 1 with na = 0, layer 24 is 0.96 * 10.5 + 1 = 11.08 times as wide,
    // which makes the streaks.
    glScalef((m.sign * 0.2f * na + i / 25.0f) * m.smear * 10.5f + 1.0f,
             m.verticalGain * nb * m.smear + 1.0f, 1.0f);
    // The tinted quad at 1.05 is drawn first and the dark quad at 1.0 over it, both with alpha
    // scaled by visibility.
    glColor4f(m.tint.x, m.tint.y, m.tint.z, m.tintAlpha * m.visibility);
    drawImageQuad(1.05f);
    glColor4f(0.02f, 0.02f, 0.02f, 0.75f * m.visibility);
    drawImageQuad(1.0f);
    glPopMatrix();
  }
}
