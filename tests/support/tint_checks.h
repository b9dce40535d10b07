// Checks of full-view tints (fades and flashes) in scene pictures: each picture with its overlays
// must be the same picture without them seen through a quad of grey level c and alpha a, and must be
// unchanged where a is 0 (no overlay drawn).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/picture_measures.h"
#include "support/scene_probe.h"

struct TintCase {
  int sceneMs;
  float c, a;  // worked out by the test from the scene's envelopes
  // The picture's alpha after the overlays: a^2 + (1 - a) when the quad is the last thing drawn
  // with alpha; 1 where later additive layers fill it up again.
  float pictureAlpha;
};
inline TintCase tintQuadLast(int sceneMs, float c, float a) { return {sceneMs, c, a, a * a + 1.0f - a}; }

// For each case the picture at the case's scene time with and without the overlays, written as
// `name`_<sceneMs>; the mean residual of tintResidual over `region` at most `tolerance` + 10 a
// levels (the film grain, laid over both pictures after the tint, departs from the model by up to
// about 10 levels times a).
template <class SceneClass>
void expectTints(ScenePictures<SceneClass>& probe, const std::vector<TintCase>& cases, const PictureRegion& region,
                 double tolerance, const std::string& name) {
  for (const TintCase& t : cases) {
    SCOPED_TRACE("scene ms " + std::to_string(t.sceneMs));
    const auto pair = probe.withAndWithoutOverlays(t.sceneMs, name + "_" + std::to_string(t.sceneMs));
    if (t.a == 0.0f) {
      EXPECT_EQ(differingPixels(pair.with, pair.without), 0);
    } else {
      EXPECT_LE(tintResidual(pair.with, pair.without, t.c, t.a, t.pictureAlpha, region), tolerance + 10.0 * t.a) << "c " << t.c << " a " << t.a;
    }
  }
}
