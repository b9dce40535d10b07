// The passes of a glow blur, read back from the quads it drew (RenderTargetPool::glowBlur): each
// pass draws four taps with the blend (GL_SRC_ALPHA, GL_ONE), xx running faster than yy, tap (xx, yy)
// covering the area shifted by (xx sx - sx / 2, yy sy - sy / 2) parts of it and inset by w on every
// side. Without separate blend functions each tap is drawn twice, the second time for alpha alone;
// only the first, with colour writes on, counts.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "support/gl_call_recorder.h"

struct RecordedBlurPass {
  float spreadX = 0, spreadY = 0;  // sx, sy: the shift between the taps, in parts of the area
  float inset = 0;                 // w, in texture coordinates (0 without a zoom)
  GLuint input = 0;                // the texture the taps read
  float colour[4] = {};            // the first tap's colour and alpha
};

// The blur passes among `quads` in drawing order, for a pool whose area reaches the texture
// coordinates (maxU, maxV). Taps that do not make up a whole pass of four are left out, so a caller
// that counts the passes sees them missing.
std::vector<RecordedBlurPass> recordedBlurPasses(const std::vector<RecordedDraw>& quads, float maxU, float maxV);
