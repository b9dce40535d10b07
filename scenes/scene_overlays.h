// The 2D overlays scenes lay over their composited picture: the overlay frame, tint quads for fades
// and flashes, and the smeared image that arrives as horizontal streaks and settles into the sharp
// picture.
//
// Overlays are drawn within the camera view the composite left in force: the quads lie in the
// camera's eye space in front of the eye. After a depth shift of 0.67 a quad at z = -1 with corners
// at +-1 covers the whole view at the scenes' field of view of 75 degrees.
#pragma once

#include <string>

#include "engine/vec3.h"

class RecipeScene;

struct OverlayFrameOptions {
  float zShift = 0.0f;          // translate by (0, 0, zShift) when not 0
  bool alphaBlend = false;      // set the blend function (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)
  bool texturing = false;       // leave 2D texturing on (scenes that draw only images)
};

// Lighting off, projection and modelview pushed (modelview identity, optionally shifted), blending
// on, texture unit 0 active, cube-map texturing and colour material off, 2D texturing off or on.
void openOverlayFrame(const OverlayFrameOptions& options);
// Pops the modelview and projection matrices and leaves the modelview matrix current.
void closeOverlayFrame();

// One untextured quad at z = -1 with corners at +-1 in colour (c, c, c, a), with the current blend
// function: c = a = 1 - k is a white flash fading as k rises; c = 0 with a = fade is a black fade.
void drawTintQuad(float c, float a);

// A full-view tint (c, c, c, a) over the picture with alpha blending, in its own overlay frame
// shifted 0.5 towards the eye; leaves 2D texturing on. Nothing at all is done when a is 0.
void drawFullViewTint(float c, float a);

// A tint quad over the whole viewport, whatever the camera's field of view and the picture's
// aspect, drawn inside an open overlay frame with identity matrices of its own.
void drawWholeViewTint(float c, float a);

// An upright textured quad at z = -1 with corners at +-half: texture coordinate (0, 1) at the lower
// left corner, so an image stands upright.
void drawImageQuad(float half);

struct SmearedImage {
  std::string image;         // registry texture name
  float visibility = 1.0f;   // v
  float zoom = 0.0f;         // z: zoom ramp, moves the image by 0.15 z - 0.1 in depth
  float smear = 1.0f;        // m: 1 smeared into streaks, 0 the plain image
  float timeOrigin = 0.0f;   // t0 of the streak noise
  float sign = 1.0f;         // horizontal sign of the streaks (+1 or -1)
  float verticalGain = 1.0f; // g
  Vec3 tint{1.0f, 1.0f, 1.0f};
  float tintAlpha = 1.0f;    // alpha factor of the tinted layer
  unsigned int blendSource = 0x0302;       // GL_SRC_ALPHA
  unsigned int blendDestination = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA
};

// The title image "zephb" in blue-grey streaks added onto the picture.
SmearedImage titleImage(float visibility, float zoom, float smear);

// Draws the image as 25 layers, each stretched by its own noise amount, inside an open overlay
// frame; uses the scene's noise0 and noise2 and its scene time. Leaves 2D texturing on, culling
// and the depth test off and the modelview translated by the zoom step (the frame's close pops it).
// At visibility 0 with a SRC_ALPHA source factor it sets that state but draws no layer: they would
// change no pixel.
void drawSmearedImage(RecipeScene& scene, const SmearedImage& smeared);
