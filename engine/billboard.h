// Camera-facing textured quads: the halos around a scene's light and its drifting particles.
//
// A world draws all its billboards in one bracket: `begin` on the first billboard, `draw` for each,
// `end`. `begin` takes the current modelview matrix (the camera's view), keeps a copy of it and
// loads it again with its rotation removed; each `draw` then translates by the camera's rotation
// applied to the billboard's position, so the quad's centre lands where the full modelview matrix
// puts `position` while the quad stays parallel to the screen. Brackets must not nest.
//
// Ownership: the creator (a scene) allocates billboards and never frees them; the world only holds
// pointers. A billboard owns its two matrix buffers.
#pragma once

#include "engine/vec3.h"

class Camera;

class Billboard {
 public:
  unsigned int texture = 0;  // GL texture of the quad (the creator sets it)
  Vec3 colour;               // modulates the texture
  float alpha = 1.0f;
  float* matrixA = nullptr;  // scratch of `begin` (16 floats): view without rotation
  float* matrixB = nullptr;  // scratch of `begin` (16 floats): the full view
  Camera* camera = nullptr;  // stored only
  Vec3 position;             // centre in world coordinates
  Vec3 size;                 // x half width, y half height (z not read)
  // 0: (SRC_ALPHA, ONE) additive; 1: (SRC_ALPHA, ONE_MINUS_SRC_ALPHA); other: blend unchanged.
  int blendMode = 0;
  bool depthWrite = false;   // drawn into shadow maps (pass 1) with depth writes and alpha test
  float time = 0.0f;         // written by the scenes; read by no billboard operation
  float timeStep = 0.0f;
  bool glow = false;         // nine offset copies at 0.75 alpha instead of one quad
  float glowSpread = 0.0f;   // spacing of the glow copies

  // With allocateMatrices the two matrix buffers are allocated; otherwise `begin` allocates them
  // on the first billboard of a bracket when needed.
  Billboard(Camera* camera, bool allocateMatrices);
  ~Billboard();
  Billboard(const Billboard&) = delete;
  Billboard& operator=(const Billboard&) = delete;

  // Starts a bracket: pushes the modelview matrix (GL_MODELVIEW selected), enables depth test,
  // 2D texturing and blending, disables culling and colour material, and loads the view without
  // its rotation.
  static void begin(Billboard& first);
  // Draws one billboard inside a bracket. pass 1 is the shadow-map pass: only there does a
  // billboard with depthWrite write depth (with alpha test GREATER 0.01); otherwise depth writes
  // are off. Texture environment MODULATE; blend function by blendMode. The state and the colour
  // are set in every case; the quads of a billboard that lies wholly outside the clip volume of the
  // bracket's matrices are not sent (the GL would clip them away whole, so no pixel changes).
  static void draw(Billboard& billboard, Billboard& first, int pass);
  // Ends the bracket: pops the modelview matrix; alpha test off; depth test and colour material on;
  // depth writes on; texture environment ADD; blend (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
  static void end(Billboard& first);
};
