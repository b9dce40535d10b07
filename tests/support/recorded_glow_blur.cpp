/*
 * Picks the glow blur's taps out of the recorded quads by blend state, colour writes and vertex
 * count, then groups them four at a time, in drawing order, into passes. Each pass's spreads come
 * from the first tap's lower-left texture coordinates compared with the second and third taps',
 * divided by the area's extent.
 */
#include "support/recorded_glow_blur.h"

std::vector<RecordedBlurPass> recordedBlurPasses(const std::vector<RecordedDraw>& quads, float maxU, float maxV) {
  std::vector<const RecordedDraw*> taps;
  for (const RecordedDraw& q : quads) {
    const bool tapBlend = q.state.blendSource == GL_SRC_ALPHA && q.state.blendDestination == GL_ONE;
    if (q.state.blend && tapBlend && q.state.colourWrites[0] && q.vertices.size() == 4) taps.push_back(&q);
  }
  std::vector<RecordedBlurPass> passes;
  // Leftover taps beyond a multiple of four produce no pass.
  for (size_t first = 0; first + 4 <= taps.size(); first += 4) {
    // Corners: lower left, lower right, upper right, upper left.
    const RecordedVertex& lowerLeft = taps[first]->vertices[0];
    const RecordedVertex& upperRight = taps[first]->vertices[2];
    RecordedBlurPass pass;
    // For example, a u difference of 0.1 with maxU 0.5 gives spreadX 0.2.
    pass.spreadX = (taps[first + 1]->vertices[0].u - lowerLeft.u) / maxU;
    pass.spreadY = (taps[first + 2]->vertices[0].v - lowerLeft.v) / maxV;
    // A tap 0.4 wide with maxU 0.5 gives an inset of 0.05 on each side.
    pass.inset = (maxU - (upperRight.u - lowerLeft.u)) / 2;
    pass.input = taps[first]->state.texture;
    for (int c = 0; c < 4; ++c) pass.colour[c] = lowerLeft.colour[c];
    passes.push_back(pass);
  }
  return passes;
}
