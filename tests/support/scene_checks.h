// Checks shared by the timeline scenes' tests: picture measures (mean level, edge energy, changed
// pixels, a band of rows), what a scene holds after construction (for comparing two builds), and the
// fifteen parameters every scene registers.
#pragma once

#include <string>
#include <vector>

#include "engine/vec3.h"
#include "framework/main_demo.h"
#include "support/gl_test_window.h"
#include "support/scene_harness.h"

class RecipeScene;
class Scene;

// Mean of the colour channels over the whole image (0 .. 255).
double meanLevel(const TestImage& image);

// Mean of each colour channel (red, green, blue) over the whole image.
Vec3 channelMeans(const TestImage& image);

// Mean absolute difference of neighbouring pixels (right and down), over the colour channels.
double edgeEnergy(const TestImage& image);

// Pixels whose colour differs between two images of the same size.
int differingPixels(const TestImage& a, const TestImage& b);

// How far a picture is from flat: the image is cut into 8 x 6 blocks, and the result is the mean
// level of the brightest block minus that of the darkest (0 .. 255). The grain overlay evens out
// within a block, so a black or evenly filled picture gives about 0 whatever grain lies over it.
double blockContrast(const TestImage& image);

// Rows `top` .. top + height - 1 (counted from the top) of an image.
TestImage rowBand(const TestImage& image, int top, int height);

// The brightest colour channel within the w x h rectangle at (x, y) (y counted from the top).
int maxChannel(const TestImage& image, int x, int y, int w, int h);

// What a scene holds after construction, field by field: every object's position, rotation, scale
// and both materials' colours and layer-0 texture offsets; every billboard's position, size, colour,
// alpha, glow spacing, glow flag and texture.
std::vector<float> sceneState(RecipeScene& scene);

// The eight camera and seven glow parameters in their order, with their steps and defaults, bound
// to the scene's camera and glow fields (GoogleTest expectations).
void expectRecipeParameters(RecipeScene& scene);

// The letterboxed band of the window, written as a test picture under `name`. The file is opaque
// (the window's alpha, which the screen does not show, set to 255), so it looks as the screen does.
TestImage writtenBand(SceneHarness& harness, const std::string& name);

// Schedules `scene` (built on the harness's demo) on the demo's span of `key`; for harnesses built
// with no scene of their own ("-") to which a test adds a subclass of a scene.
void scheduleOnSpan(SceneHarness& harness, Scene* scene, const std::string& key);

template <class SceneClass>
SceneClass& addSceneOnSpan(SceneHarness& harness, const std::string& key) {
  auto* scene = new SceneClass(&harness.demo(), key);
  scheduleOnSpan(harness, scene, key);
  return *scene;
}

// A scene class with its render hooks in a test's reach and its overlays switchable.
template <class SceneClass>
class SceneProbe : public SceneClass {
 public:
  using SceneClass::SceneClass;
  using SceneClass::animateCamera;
  using SceneClass::animateGrid;
  using SceneClass::animateHalos;
  using SceneClass::animateParticle;
  using SceneClass::blurAmount;
  bool overlays = true;

  void drawOverlays() override {
    if (overlays) SceneClass::drawOverlays();
  }
};

// The frame at scene time `sceneMs` of a probe scheduled on a span that starts at `spanStartMs`, at
// the demo time of a straight run, with the overlays on; written under `name` and returned as the
// letterboxed band.
template <class Probe>
TestImage frameAtSceneTime(SceneHarness& harness, Probe& probe, int spanStartMs, int sceneMs,
                           const std::string& name) {
  probe.overlays = true;
  probe.time = sceneMs - 40;
  harness.frame(spanStartMs + sceneMs, 40);
  return writtenBand(harness, name);
}

// The last frame again without the overlays: no time passes, so only the overlays differ.
template <class Probe>
TestImage sameFrameWithoutOverlays(SceneHarness& harness, Probe& probe, const std::string& name) {
  probe.overlays = false;
  harness.frame(harness.demo().previousTimeMs, 0);
  probe.overlays = true;
  return writtenBand(harness, name);
}

// Cross-process determinism. A test program defines a child test that calls printFrameDigest
// (skipped unless kDigestChildVariable is set) and a test that calls expectSameDigestInTwoProcesses
// with the child test's full name.
inline constexpr const char* kDigestChildVariable = "VELMORA_SCENE_DIGEST_CHILD";
// True in the child run.
bool isDigestChild();
// Builds the scene of `key` and draws `frames`, once as it is and once with velmora.scr read, as the
// program shows it; prints the digest lines "digest=" and "scriptDigest=" of the two windows, and
// writes the second picture as "<key>_with_script".
void printFrameDigest(const std::string& key, const std::vector<SceneFrame>& frames);
// Prints "<name>=" with the digest of the harness's window and "contrast=" with the block contrast
// of its letterboxed band.
void printWindowDigest(SceneHarness& harness, const char* name = "digest");
// Runs `childTest` of this program in two fresh processes and expects the same digests from both
// ("digest", and "scriptDigest" where the child prints it), each of a picture that is neither black
// nor flat (a repeatable black frame proves nothing), and the picture with the script to differ from
// the one without.
void expectSameDigestInTwoProcesses(const std::string& childTest);
