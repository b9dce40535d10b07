/*
 * Measures rendered test pictures and records scene state for the timeline scenes' tests. The
 * picture measures walk a TestImage's RGBA bytes four at a time and ignore alpha. sceneState
 * flattens a RecipeScene's objects and billboards into one float vector, so two builds can be
 * compared element by element. The digest helpers work with SceneHarness. printFrameDigest runs in
 * a child process, draws a scene with and without the script, and prints digest lines.
 * expectSameDigestInTwoProcesses launches that child twice and compares the lines it parses from
 * each.
 */
#include "support/scene_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "framework/main_demo.h"
#include "scenes/scene_recipe.h"

double meanLevel(const TestImage& image) {
  // An empty image returns 0 instead of dividing by zero. The divisor uses width and height, so
  // rgba is expected to hold width * height * 4 bytes.
  if (image.width == 0 || image.height == 0) return 0;
  double sum = 0;
  // Steps four bytes per pixel and adds red, green and blue; alpha at offset 3 is skipped.
  for (size_t i = 0; i < image.rgba.size(); i += 4) sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
  return sum / (3.0 * image.width * image.height);
}

double edgeEnergy(const TestImage& image) {
  double sum = 0;
  long n = 0;
  // Stops one short of the last row and column so each visited pixel has a right and a lower
  // neighbour.
  for (int y = 0; y + 1 < image.height; ++y) {
    for (int x = 0; x + 1 < image.width; ++x) {
      const uint8_t* p = image.at(x, y);
      const uint8_t* r = image.at(x + 1, y);
      const uint8_t* d = image.at(x, y + 1);
      for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - r[c]) + std::abs(p[c] - d[c]);
      ++n;
    }
  }
  // An image one pixel wide or high visits nothing, so n stays 0 and the result is 0. A 2 x 2
  // image visits only (0, 0), so n = 1 and the result is the sum of its six channel differences.
  return n ? sum / n : 0;
}

int differingPixels(const TestImage& a, const TestImage& b) {
  int n = 0;
  // Both bounds are tested, so images of different sizes are compared only over the shorter
  // buffer. Differences in alpha alone are not counted.
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
    if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2]) ++n;
  return n;
}

int maxChannel(const TestImage& image, int x, int y, int w, int h) {
  int most = 0;
  // The rectangle is clipped to the image, so parts outside add nothing, and a rectangle wholly
  // outside returns 0.
  for (int j = std::max(0, y); j < std::min(image.height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(image.width, x + w); ++i)
      for (int c = 0; c < 3; ++c) most = std::max(most, static_cast<int>(image.at(i, j)[c]));
  return most;
}

double blockContrast(const TestImage& image) {
  constexpr int kColumns = 8, kRows = 6;
  // With fewer pixels than blocks some blocks would be empty and the mean would divide by zero, so
  // such images give 0.
  if (image.width < kColumns || image.height < kRows) return 0;
  double darkest = 255, brightest = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // Integer division spreads the remainder. An 800-wide image gives blocks of exactly 100
      // columns; 803 wide gives edges 0, 100, 200, 301, …, so each pixel falls in exactly one
      // block.
      const int x0 = column * image.width / kColumns, x1 = (column + 1) * image.width / kColumns;
      const int y0 = row * image.height / kRows, y1 = (row + 1) * image.height / kRows;
      double sum = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += image.at(x, y)[0] + image.at(x, y)[1] + image.at(x, y)[2];
      // The block's mean level, 0 .. 255, over all three colour channels.
      const double level = sum / (3.0 * (x1 - x0) * (y1 - y0));
      darkest = std::min(darkest, level);
      brightest = std::max(brightest, level);
    }
  }
  return brightest - darkest;
}

TestImage rowBand(const TestImage& image, int top, int height) {
  TestImage band;
  band.width = image.width;
  band.height = height;
  const size_t row = static_cast<size_t>(image.width) * 4;
  // The caller must keep top + height within image.height. Rows are contiguous, width * 4 bytes
  // each, so one range copy takes the whole band.
  band.rgba.assign(image.rgba.begin() + top * row, image.rgba.begin() + (top + height) * row);
  return band;
}

Vec3 channelMeans(const TestImage& image) {
  double sum[3] = {0, 0, 0};
  for (size_t i = 0; i < image.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum[c] += image.rgba[i + c];
  // At least 1, so an empty image gives means of 0 instead of dividing by zero.
  const double n = std::max(1, image.width * image.height);
  return Vec3(static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n));
}

std::vector<float> sceneState(RecipeScene& s) {
  std::vector<float> v;
  // Appends x, y and z in that order; the vector's layout is the comparison's only key.
  auto add = [&v](const Vec3& x) { v.insert(v.end(), {x.x, x.y, x.z}); };
  for (Object3D* o : s.world.objects) {
    add(o->position);
    add(o->rotation);
    add(o->scale);
    // Both material slots are read for every object, and only texture layer 0's offsets and U
    // scale are kept. That makes 27 floats per object.
    for (int slot = 0; slot < 2; ++slot) {
      const Material& m = o->materials[slot];
      add(m.colourScale);
      add(m.colourOffset);
      v.insert(v.end(), {m.texOffsetU[0], m.texOffsetV[0], m.texScaleU[0]});
    }
  }
  for (Billboard* b : s.world.billboards) {
    add(b->position);
    add(b->size);
    add(b->colour);
    // The glow flag becomes 1 or 0 and the texture is converted to float, so each billboard adds
    // 13 floats.
    v.insert(v.end(), {b->alpha, b->glowSpread, b->glow ? 1.0f : 0.0f, static_cast<float>(b->texture)});
  }
  return v;
}

void expectRecipeParameters(RecipeScene& scene) {
  struct Expected {
    const char* name;
    float step;
    float defaultValue;
  };
  // Order matters: the entries are compared position by position with the scene's parameter list.
  const Expected expected[] = {
      {"cameraZoom", 0.0025f, 0.0f},     {"cameraFOV", 0.25f, 75.0f},
      {"cameraRoll", 0.5f, 0.0f},        {"cameraPitch", 0.5f, 0.0f},
      {"cameraYaw", 0.5f, 0.0f},         {"cameraLookAtRoll", 0.5f, 0.0f},
      {"cameraLookAtPitch", 0.5f, 0.0f}, {"cameraLookAtYaw", 0.5f, 0.0f},
      {"glowFadeOut", 0.001f, 0.0f},     {"glowBlurAmount", 0.01f, 0.45f},
      {"glowBlurMode", 1.0f, 0.0f},      {"glowBlurZoom", 0.005f, 0.0f},
      {"glowBlurZoomPowBase", 0.005f, 1.5f}, {"glowBlurZoomPow", 0.005f, 1.0f},
      {"glowBlurAlpha", 0.005f, 1.0f},
  };
  // ASSERT stops the test here when the counts differ, so the iterator below never walks past the
  // end.
  ASSERT_EQ(scene.parameters.size(), std::size(expected));
  auto it = scene.parameters.begin();
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(it->name, e.name);
    EXPECT_FLOAT_EQ(it->step, e.step);
    EXPECT_FLOAT_EQ(it->defaultValue, e.defaultValue);
    ++it;
  }
  // Checks by pointer identity that four of the parameters are bound to the matching camera and
  // scene fields.
  EXPECT_EQ(scene.findParameter("cameraZoom")->target, &scene.camera->zoom);
  EXPECT_EQ(scene.findParameter("cameraRoll")->target, &scene.camera->roll);
  EXPECT_EQ(scene.findParameter("glowBlurAmount")->target, &scene.glowBlurAmount);
  EXPECT_EQ(scene.findParameter("glowBlurAlpha")->target, &scene.glowBlurAlpha);
}

TestImage writtenBand(SceneHarness& harness, const std::string& name) {
  TestImage band = letterboxBand(harness.window());
  // Only the written copy is made opaque; the returned band keeps the window's alpha.
  TestImage opaque = band;
  for (size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  writeTestPicture(name, opaque);
  return band;
}

void scheduleOnSpan(SceneHarness& harness, Scene* scene, const std::string& key) {
  MainDemo& demo = harness.demo();
  const SpanMs span = demoSpanOf(key);
  demo.scheduleScene(demo.addScene(scene), span.startMs, span.endMs);
}

bool isDigestChild() { return std::getenv(kDigestChildVariable) != nullptr; }

void printFrameDigest(const std::string& key, const std::vector<SceneFrame>& frames) {
  // Draws the same frames twice, each in its own harness: first without the script, then with it.
  for (bool script : {false, true}) {
    SceneHarness h(key);
    if (script) h.useScript();
    h.frames(frames);
    printWindowDigest(h, script ? "scriptDigest" : "digest");
    // What the viewer sees of this scene, for looking at.
    if (script) writtenBand(h, key + "_with_script");
  }
}

void printWindowDigest(SceneHarness& harness, const char* name) {
  const TestImage window = harness.window();
  // The digest covers the whole window, including alpha, while the contrast is measured on the
  // letterbox band only.
  std::printf("%s=%s contrast=%.1f\n", name, pictureDigest(window).c_str(), blockContrast(letterboxBand(window)));
}

void expectSameDigestInTwoProcesses(const std::string& childTest) {
  // Below this the picture is black or one even colour under the grain; a scene's frame shows far
  // more than that between its lit and its dark parts.
  constexpr double kFlatContrast = 8;
  // Both children get this variable, so isDigestChild is true in each and their child test runs.
  const std::vector<std::string> env = {std::string(kDigestChildVariable) + "=1"};
  struct Line {
    // 17 bytes hold 16 hex digits and the terminator; %16s limits the scan to that.
    char digest[17] = "";
    // -1 marks a line that was not found or not parsed, so the ASSERT_GE checks below fail on it.
    double contrast = -1;
  };
  // The line "<name>=<digest> contrast=<value>" of a child's output.
  auto lineOf = [](const std::string& out, const std::string& name) {
    Line line;
    // The leading newline anchors the name at a line start, so a search for "digest" does not
    // match inside "scriptDigest".
    const std::string head = "\n" + name + "=";
    const size_t at = out.find(head);
    if (at != std::string::npos) std::sscanf(out.c_str() + at + head.size(), "%16s contrast=%lf", line.digest, &line.contrast);
    return line;
  };
  // Two separate processes, so a digest that differs between them shows drawing that depends on
  // more than the frames and the clock.
  const std::string a = runThisTestProgram(childTest, env);
  const std::string b = runThisTestProgram(childTest, env);
  // A scene's child prints both pictures; a child that draws one picture prints "digest" alone.
  const bool withScript = a.find("\nscriptDigest=") != std::string::npos;
  for (const char* name : {"digest", "scriptDigest"}) {
    if (!withScript && std::string(name) == "scriptDigest") continue;
    SCOPED_TRACE(name);
    const Line first = lineOf(a, name), second = lineOf(b, name);
    // On failure the whole child output is printed, to show what the child wrote instead.
    ASSERT_GE(first.contrast, 0) << a;
    ASSERT_GE(second.contrast, 0) << b;
    EXPECT_STREQ(first.digest, second.digest);
    EXPECT_GT(first.contrast, kFlatContrast) << "the picture is black or flat";
  }
  // The script changes what the scene shows (camera zoom, glow values, pulses).
  if (withScript) {
    // Compares the two pictures within the first child's output.
    EXPECT_STRNE(lineOf(a, "digest").digest, lineOf(a, "scriptDigest").digest);
  }
}
