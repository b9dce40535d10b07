// What the pool's passes send to OpenGL, call by call: the glow blur's taps (texture coordinates,
// colour, input texture) pass by pass, and the strip-wise and crossfading blurs' quads. Expected
// values are worked out by hand from the operations' formulas, for a pool whose picture area is
// smaller than its textures, so the texture-coordinate maxima show in every coordinate.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render_target_pool.h"
#include "gl/render_target_test_helpers.h"
#include "support/gl_call_recorder.h"

using namespace rt_test;

namespace {

// Area 200 x 150 of 256 x 256 textures: maxima 200 / 256 and 150 / 256.
const float kMaxU = 0.78125f;
const float kMaxV = 0.5859375f;
const float kCoordTolerance = 1e-6f;

// The four corners' texture coordinates (lower left, lower right, upper right, upper left) and
// positions of a quad match.
void expectQuad(const RecordedDraw& quad, float u0, float v0, float u1, float v1, float hx, float hy,
                const std::string& what) {
  ASSERT_EQ(quad.vertices.size(), 4u) << what;
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  const float xs[4] = {-hx, hx, hx, -hx};
  const float ys[4] = {-hy, -hy, hy, hy};
  for (int c = 0; c < 4; ++c) {
    const RecordedVertex& p = quad.vertices[c];
    EXPECT_NEAR(p.u, us[c], kCoordTolerance) << what << ", corner " << c;
    EXPECT_NEAR(p.v, vs[c], kCoordTolerance) << what << ", corner " << c;
    EXPECT_FLOAT_EQ(p.x, xs[c]) << what << ", corner " << c;
    EXPECT_FLOAT_EQ(p.y, ys[c]) << what << ", corner " << c;
    EXPECT_FLOAT_EQ(p.z, -1.0f) << what << ", corner " << c;
  }
}

void expectColour(const RecordedDraw& quad, float r, float g, float b, float a, const std::string& what) {
  const float want[4] = {r, g, b, a};
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(quad.vertices[0].colour[c], want[c], 1e-6f) << what << ", channel " << c;
}

bool isIdentity(const float* m) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

// One glow blur call and what each of its passes must look like.
struct GlowPassExpectation {
  float spreadX, spreadY;  // the tap offsets' spread, in parts of the area
  float inset;             // radial inset W
};
struct GlowCase {
  std::string name;
  bool lowRes;
  float amount;
  int passes;
  float spreadX, spreadY, alphaScale, red, green, blue, fadeOut, zoom;
  float tapAlpha;          // (1 - b f) ((1 - b) + b e) 1.015625 / 4
  float colour[3];         // b (red, green, blue)
  std::vector<GlowPassExpectation> pass;
};

// Worked out by hand:
// - amount 0.6, 3 passes, spread (0.1, 0.2): pass k of 3 spreads 0.6 * (0.1, 0.2) * k / 3 =
//   (0.02, 0.04), (0.04, 0.08), (0.06, 0.12); zoom 0.01234 truncates to 0.0123, inset i * 0.0123 /
//   1.5^i = 0, 0.0082, 0.0246 / 2.25; tap alpha (1 - 0.6 * 0.3) (0.4 + 0.6 * 0.5) 0.25390625 =
//   0.82 * 0.7 * 0.25390625; colour 0.6 * (0.2, 0.4, 0.6).
// - the scenes' call: amount 0.45, 2 passes, spread (0.1, 0.1), no zoom: 0.0225 then 0.045; tap
//   alpha 1.015625 / 4.
const GlowCase kGlowCases[] = {
    {"full_zoomed", false, 0.6f, 3, 0.1f, 0.2f, 0.5f, 0.2f, 0.4f, 0.6f, 0.3f, 0.01234f,
     0.82f * 0.7f * 0.25390625f, {0.12f, 0.24f, 0.36f},
     {{0.02f, 0.04f, 0.0f}, {0.04f, 0.08f, 0.0082f}, {0.06f, 0.12f, 0.0246f / 2.25f}}},
    {"low_scene_call", true, 0.45f, 2, 0.1f, 0.1f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25390625f,
     {0, 0, 0}, {{0.0225f, 0.0225f, 0.0f}, {0.045f, 0.045f, 0.0f}}},
};

class GlowGeometryTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(256, 256));
    framebuffers = std::get<0>(GetParam());
    separate = std::get<1>(GetParam());
    if (framebuffers && !glewIsSupported("GL_EXT_framebuffer_object")) GTEST_SKIP() << "no framebuffer objects";
    flags = std::make_unique<FlagScope>(framebuffers, separate);
    pool = std::make_unique<RenderTargetPool>(256, 256, 128, 128, 200, 150, 100, 75, 6);
  }
  void TearDown() override {
    pool.reset();
    flags.reset();
  }
  bool framebuffers = false;
  bool separate = true;
  std::unique_ptr<FlagScope> flags;
  std::unique_ptr<RenderTargetPool> pool;
};

TEST_P(GlowGeometryTest, EveryPassDrawsFourTapsSpreadAndInsetByItsNumber) {
  ASSERT_FLOAT_EQ(pool->texMaxU, kMaxU);
  ASSERT_FLOAT_EQ(pool->texMaxV, kMaxV);
  const int source = 2;
  for (const GlowCase& c : kGlowCases) {
    SCOPED_TRACE(c.name);
    pool->lowRes = c.lowRes ? 1 : 0;
    const GLuint* second = c.lowRes ? pool->textureD : pool->textureB;
    const GLuint image = c.lowRes ? pool->textureC[source] : pool->textureA[source];
    const int copySize = c.lowRes ? 128 : 256;
    std::vector<RecordedDraw> quads;
    std::vector<RecordedCall> copies, clears;
    {
      GlCallRecorder recorder;
      pool->glowBlur(source, c.amount, c.passes, c.spreadX, c.spreadY, c.alphaScale, c.red, c.green,
                     c.blue, c.fadeOut, 0, true, c.zoom, 1.5f, 1.0f);
      quads = recorder.quadsIn(RecordedPhase::BeforeScene);
      copies = recorder.callsIn(RecordedPhase::BeforeScene, RecordedCall::CopyTexSubImage);
      clears = recorder.callsIn(RecordedPhase::BeforeScene, RecordedCall::Clear);
    }
    pool->lowRes = 0;

    // Taps add their colour with source alpha; without separate blending each tap is drawn twice,
    // colour (two thirds of the alpha) then alpha alone with (ONE, ONE).
    std::vector<RecordedDraw> colourTaps, alphaTaps, copiesOfInput;
    for (const RecordedDraw& q : quads) {
      if (q.state.blendSource == GL_ONE && q.state.blendDestination == GL_ZERO) {
        copiesOfInput.push_back(q);
      } else if (q.state.colourWrites[0]) {
        colourTaps.push_back(q);
      } else {
        alphaTaps.push_back(q);
      }
    }
    ASSERT_EQ(colourTaps.size(), 4u * c.passes);
    EXPECT_EQ(alphaTaps.size(), separate ? 0u : 4u * c.passes);
    for (int i = 0; i < c.passes; ++i) {
      const GlowPassExpectation& e = c.pass[i];
      // Pass 0 reads the source image, pass i > 0 the second texture of slot source + i mod 2.
      const GLuint input = i == 0 ? image : second[source + i % 2];
      for (int t = 0; t < 4; ++t) {
        const int xx = t % 2, yy = t / 2;
        const std::string what = "pass " + std::to_string(i) + ", tap " + std::to_string(t);
        const float ox = (xx * e.spreadX - e.spreadX / 2) * kMaxU;
        const float oy = (yy * e.spreadY - e.spreadY / 2) * kMaxV;
        const float w = e.inset;
        const RecordedDraw& tap = colourTaps[4 * i + t];
        expectQuad(tap, ox + w, oy + w, ox + kMaxU - w, oy + kMaxV - w, 1, 1, what);
        EXPECT_EQ(tap.state.texture, input) << what;
        EXPECT_TRUE(tap.state.blend) << what;
        EXPECT_EQ(tap.state.blendSource, GLenum(GL_SRC_ALPHA)) << what;
        EXPECT_EQ(tap.state.blendDestination, GLenum(GL_ONE)) << what;
        EXPECT_TRUE(isIdentity(tap.state.modelview) && isIdentity(tap.state.projection)) << what;
        if (separate) {
          EXPECT_EQ(tap.state.blendSourceAlpha, GLenum(GL_ONE)) << what;
          EXPECT_EQ(tap.state.blendDestinationAlpha, GLenum(GL_ONE)) << what;
          expectColour(tap, c.colour[0], c.colour[1], c.colour[2], c.tapAlpha, what);
        } else {
          EXPECT_FALSE(tap.state.colourWrites[3]) << what;
          expectColour(tap, c.colour[0], c.colour[1], c.colour[2], c.tapAlpha * 0.666667f, what);
          const RecordedDraw& alpha = alphaTaps[4 * i + t];
          expectQuad(alpha, ox + w, oy + w, ox + kMaxU - w, oy + kMaxV - w, 1, 1, what + " (alpha)");
          EXPECT_EQ(alpha.state.blendSource, GLenum(GL_ONE)) << what;
          EXPECT_EQ(alpha.state.blendDestination, GLenum(GL_ONE)) << what;
          EXPECT_TRUE(alpha.state.colourWrites[3] && !alpha.state.colourWrites[0]) << what;
          expectColour(alpha, 0, 0, 0, c.tapAlpha, what + " (alpha)");
        }
      }
    }

    // Where each pass starts. A pass before the last starts cleared when the quantised zoom is 0,
    // and in framebuffer mode the first one always; otherwise copy mode keeps what the back buffer
    // holds, while framebuffer mode first copies the pass's input over its target, as it does for
    // the last pass whatever the zoom.
    const bool zoomed = c.zoom >= 0.0001f;
    size_t expectedClears = 0;
    std::vector<int> copiedBefore;
    for (int i = 0; i < c.passes; ++i) {
      const bool last = i == c.passes - 1;
      if (!last && (!zoomed || (framebuffers && i == 0))) {
        ++expectedClears;
      } else if (framebuffers) {
        copiedBefore.push_back(i);
      }
    }
    EXPECT_EQ(clears.size(), expectedClears);
    ASSERT_EQ(copiesOfInput.size(), copiedBefore.size());
    for (size_t j = 0; j < copiedBefore.size(); ++j) {
      const int i = copiedBefore[j];
      const std::string what = "input copied before pass " + std::to_string(i);
      expectQuad(copiesOfInput[j], 0, 0, kMaxU, kMaxV, 1, 1, what);
      expectColour(copiesOfInput[j], 0, 0, 0, 1, what);
      EXPECT_EQ(copiesOfInput[j].state.texture, i == 0 ? image : second[source + i % 2]) << what;
    }
    // Copy mode copies each pass before the last into the second texture of slot source + k mod 2,
    // at the texture size of the resolution in use.
    if (framebuffers) {
      EXPECT_TRUE(copies.empty());
    } else {
      ASSERT_EQ(copies.size(), size_t(c.passes - 1));
      for (int i = 0; i + 1 < c.passes; ++i) {
        EXPECT_EQ(copies[i].texture, second[source + (i + 1) % 2]) << "pass " << i;
        EXPECT_EQ(copies[i].values[0], copySize);
        EXPECT_EQ(copies[i].values[1], copySize);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndBlendPaths, GlowGeometryTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
      return modeName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_separate" : "_combined");
    });

}  // namespace

namespace {

// The further effects draw pixel quads: half-sizes 128 (full) or 64 (low) for this pool.
class EffectGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(256, 256));
    flags = std::make_unique<FlagScope>(false, true);
    pool = std::make_unique<RenderTargetPool>(256, 256, 128, 128, 200, 150, 100, 75, 4);
  }
  void TearDown() override {
    pool.reset();
    flags.reset();
  }
  std::unique_ptr<FlagScope> flags;
  std::unique_ptr<RenderTargetPool> pool;
};

// The quad among `quads` whose first corner has texture coordinates (u, v), or null.
const RecordedDraw* quadStartingAt(const std::vector<RecordedDraw>& quads, float u, float v) {
  for (const RecordedDraw& q : quads)
    if (std::fabs(q.vertices[0].u - u) < kCoordTolerance && std::fabs(q.vertices[0].v - v) < kCoordTolerance)
      return &q;
  return nullptr;
}

// Strips 3 with weights (1, 0.5, 2), spread (2, 0.5), 2 passes: boundary j of pass k is displaced by
// dx = 128 / 1024 * 2 * w_j * k / 2 and dy = 128 / 512 * 0.5 * w_j * k / 2, that is
// dx = (0.125, 0.0625, 0.25) k and dy = (0.0625, 0.03125, 0.125) k, at heights -128, 0, 128. Tap
// (r, c) shifts boundary j to u = c dx - dx / 2, v = j / 2 + r dy - dy / 2; a strip spans two
// boundaries, from u to u + 1 across.
TEST_F(EffectGeometryTest, StripBlurDisplacesEachBoundaryByItsWeight) {
  const float weights[3] = {1, 0.5f, 2};
  const float dx1[3] = {0.125f, 0.0625f, 0.25f};
  const float dy1[3] = {0.0625f, 0.03125f, 0.125f};
  const float height[3] = {-128, 0, 128};
  std::vector<RecordedDraw> draws, quads;
  std::vector<RecordedCall> copies, clears;
  {
    GlCallRecorder recorder;
    pool->stripBlur(1, 2, 2.0f, 0.5f, 0, 0.1f, 0.2f, 0.3f, 3, weights);
    draws = recorder.draws();
    quads = recorder.quadsIn(RecordedPhase::BeforeScene);
    copies = recorder.callsIn(RecordedPhase::BeforeScene, RecordedCall::CopyTexSubImage);
    clears = recorder.callsIn(RecordedPhase::BeforeScene, RecordedCall::Clear);
  }
  // Each tap is one batch of two strips; four taps per pass.
  ASSERT_EQ(draws.size(), 8u);
  ASSERT_EQ(quads.size(), 16u);
  EXPECT_EQ(clears.size(), 2u);
  ASSERT_EQ(copies.size(), 1u);  // after every pass but the last, into the second texture
  EXPECT_EQ(copies[0].texture, pool->textureB[1]);
  for (int pass = 0; pass < 2; ++pass) {
    const float k = pass + 1.0f;
    const std::vector<RecordedDraw> ofPass(quads.begin() + 8 * pass, quads.begin() + 8 * pass + 8);
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        float u[3], v[3];
        for (int j = 0; j < 3; ++j) {
          const float dx = dx1[j] * k, dy = dy1[j] * k;
          u[j] = c * dx - dx / 2;
          v[j] = j / 2.0f + r * dy - dy / 2;
        }
        for (int j = 0; j < 2; ++j) {
          const std::string what = "pass " + std::to_string(pass) + ", tap (" + std::to_string(r) + ", " +
                                   std::to_string(c) + "), strip " + std::to_string(j);
          const RecordedDraw* strip = quadStartingAt(ofPass, u[j], v[j]);
          ASSERT_NE(strip, nullptr) << what;
          const float want[4][4] = {{-128, height[j], u[j], v[j]},
                                    {128, height[j], u[j] + 1, v[j]},
                                    {128, height[j + 1], u[j + 1] + 1, v[j + 1]},
                                    {-128, height[j + 1], u[j + 1], v[j + 1]}};
          for (int corner = 0; corner < 4; ++corner) {
            const RecordedVertex& p = strip->vertices[corner];
            EXPECT_FLOAT_EQ(p.x, want[corner][0]) << what << ", corner " << corner;
            EXPECT_FLOAT_EQ(p.y, want[corner][1]) << what << ", corner " << corner;
            EXPECT_NEAR(p.u, want[corner][2], kCoordTolerance) << what << ", corner " << corner;
            EXPECT_NEAR(p.v, want[corner][3], kCoordTolerance) << what << ", corner " << corner;
          }
          expectColour(*strip, 0.1f, 0.2f, 0.3f, 0.25390625f, what);
          EXPECT_EQ(strip->state.texture, pass == 0 ? pool->textureA[1] : pool->textureB[1]) << what;
          EXPECT_EQ(strip->state.blendSource, GLenum(GL_SRC_ALPHA)) << what;
          EXPECT_EQ(strip->state.blendDestination, GLenum(GL_DST_ALPHA)) << what;
        }
      }
    }
  }

  // Low size: one undisplaced low pixel quad per tap, on the low textures.
  pool->lowRes = 1;
  {
    GlCallRecorder recorder;
    pool->stripBlur(1, 2, 2.0f, 0.5f, 0, 0.1f, 0.2f, 0.3f, 3, weights);
    quads = recorder.quadsIn(RecordedPhase::BeforeScene);
  }
  pool->lowRes = 0;
  ASSERT_EQ(quads.size(), 8u);
  for (size_t t = 0; t < quads.size(); ++t) {
    expectQuad(quads[t], 0, 0, 1, 1, 64, 64, "low tap " + std::to_string(t));
    EXPECT_EQ(quads[t].state.texture, t < 4 ? pool->textureC[1] : pool->textureD[1]);
  }
}

// blurCrossfade (x, A, B): seven passes over each slot, pass p with shift s = (p + 1) 0.2 / 7
// scaled by x for A and 1 - x for B, four taps (du, dv) = ((c s - s / 2), (r s - s / 2)) times that
// scale over the pixel quad, each pass copied into the slot's second texture; then B's blur in
// alpha x, A's in 1 - x, and B's sharp image in w = clamp((x - 0.95) 20, 0, 1): at x = 0.975,
// w = 0.5.
TEST_F(EffectGeometryTest, BlurCrossfadeShiftsEachSlotsTapsByItsShareOfTheFade) {
  const float x = 0.975f;
  std::vector<RecordedDraw> quads;
  std::vector<RecordedCall> copies;
  {
    GlCallRecorder recorder;
    pool->blurCrossfade(x, 1, 2);
    quads = recorder.quadsIn(RecordedPhase::BeforeScene);
    copies = recorder.callsIn(RecordedPhase::BeforeScene, RecordedCall::CopyTexSubImage);
  }
  ASSERT_EQ(quads.size(), 2u * 7 * 4 + 3);
  ASSERT_EQ(copies.size(), 14u);
  const int slots[2] = {1, 2};
  const float scales[2] = {x, 1 - x};
  for (int b = 0; b < 2; ++b) {
    for (int p = 0; p < 7; ++p) {
      const float s = (p + 1) * 0.2f / 7;
      const std::vector<RecordedDraw> taps(quads.begin() + 28 * b + 4 * p, quads.begin() + 28 * b + 4 * p + 4);
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
          const float du = (c * s - s / 2) * scales[b], dv = (r * s - s / 2) * scales[b];
          const std::string what = "slot " + std::to_string(slots[b]) + ", pass " + std::to_string(p) +
                                   ", tap (" + std::to_string(r) + ", " + std::to_string(c) + ")";
          const RecordedDraw* tap = quadStartingAt(taps, du, dv);
          ASSERT_NE(tap, nullptr) << what;
          expectQuad(*tap, du, dv, 1 + du, 1 + dv, 128, 128, what);
          expectColour(*tap, 0, 0, 0, 0.25390625f, what);
          EXPECT_EQ(tap->state.texture, p == 0 ? pool->textureA[slots[b]] : pool->textureB[slots[b]]) << what;
        }
      }
      EXPECT_EQ(copies[7 * b + p].texture, pool->textureB[slots[b]]);
    }
  }
  struct Final {
    GLuint texture;
    float alpha;
    GLenum destination;
  };
  const Final finals[3] = {{pool->textureB[2], x, GL_DST_ALPHA},
                           {pool->textureB[1], 1 - x, GL_DST_ALPHA},
                           {pool->textureA[2], 0.5f, GL_ONE_MINUS_SRC_ALPHA}};
  for (int f = 0; f < 3; ++f) {
    const RecordedDraw& q = quads[56 + f];
    const std::string what = "final quad " + std::to_string(f);
    expectQuad(q, 0, 0, 1, 1, 128, 128, what);
    EXPECT_EQ(q.state.texture, finals[f].texture) << what;
    EXPECT_NEAR(q.vertices[0].colour[3], finals[f].alpha, 1e-6f) << what;
    EXPECT_EQ(q.state.blendSource, GLenum(GL_SRC_ALPHA)) << what;
    EXPECT_EQ(q.state.blendDestination, finals[f].destination) << what;
  }
}

}  // namespace
