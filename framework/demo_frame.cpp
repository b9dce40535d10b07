// DemoApp::renderFrame: renders the active scenes into their render-target slots, runs the active
// effects, composes the slots onto the window and shows the result stretched, letterboxed or as drawn.
#include <GL/glew.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <list>
#include <vector>

#include "engine/render_target_pool.h"
#include "framework/demo_app.h"
#include "framework/frame_plan.h"
#include "framework/scene.h"

namespace {

// Position of `id` in `ids`, or -1.
int positionOf(const std::vector<int>& ids, int id) {
  // A linear scan; since slots follow the order of ids, the index found is also a slot number.
  auto it = std::find(ids.begin(), ids.end(), id);
  return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

// The k-th effect parameter (1-based), or `fallback` when the list is shorter.
float parameter(const Effect& effect, int k, float fallback) {
  // With params {3, 0.5}, k = 1 gives 3, k = 2 gives 0.5 and k = 3 gives the fallback.
  if (static_cast<int>(effect.params.size()) < k) return fallback;
  return *std::next(effect.params.begin(), k - 1);
}

// What was refused the last time scenes or effects did not fit, so that a refusal that lasts for
// many frames is reported once.
struct Refusal {
  // -1 never matches real counts, so the first refusal is always printed.
  int scenes = -1, effects = -1, slots = -1;
  bool operator==(const Refusal& o) const {
    return scenes == o.scenes && effects == o.effects && slots == o.slots;
  }
};
Refusal lastRefusal;

void reportRefusal(int activeScenes, int activeEffects, int slotCount, const FrameSlotPlan& plan) {
  // Everything fits, so the last refusal is forgotten and a later identical one is reported again.
  if (plan.scenes == activeScenes && plan.effects == activeEffects) {
    lastRefusal = Refusal();
    return;
  }
  Refusal now{activeScenes, activeEffects, slotCount};
  if (now == lastRefusal) return;
  lastRefusal = now;
  std::cout << "WARNING: " << activeScenes << " active scenes and " << activeEffects
            << " effects do not fit into " << slotCount << " render-target slots; drawing "
            << plan.scenes << " scenes and " << plan.effects << " effects.\n";
}

// glClear obeys the write masks, so both masks are switched on before any clear that uses these
// values.
void clearColourAndDepthForDrawing() {
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

FrameSlotPlan planFrameSlots(int activeScenes, int activeEffects, int slotCount) {
  FrameSlotPlan plan;
  // Scenes must leave kSceneScratchSlots slots free; effects may take whatever the kept scenes
  // leave, scratch slots included.
  int sceneRoom = std::max(0, slotCount - kSceneScratchSlots);
  plan.scenes = std::clamp(activeScenes, 0, sceneRoom);
  plan.effects = std::clamp(activeEffects, 0, std::max(0, slotCount - plan.scenes));
  return plan;
}

float effectFraction(int t, int startMs, int endMs) {
  if (t < startMs) return 0.0f;
  // A zero-length or reversed span jumps to 1 once reached. Example: span 1000 .. 3000 at t 1500
  // gives 0.25.
  if (t > endMs || endMs <= startMs) return 1.0f;
  return static_cast<float>(t - startMs) / static_cast<float>(endMs - startMs);
}

int DemoApp::renderFrame() {
  // Before start nothing is drawn, not even the held frame.
  if (!started) return 1;

  // While paused the reading is frozen, so deltaMs is 0, and the scenes are not rendered again
  // below.
  int t = readClock() + timeOffsetMs;
  deltaMs = t - previousTimeMs;
  timeMs = previousTimeMs = t;

  RenderTargetPool* pool = renderTargets;
  const bool framebuffers = pool && pool->useFramebuffers;

  if (!paused) {
    std::list<Scene*> active = activeRealScenes(t);
    std::list<Effect*> activeFx = activeEffects(t);
    // With no pool there are 0 slots, so plan.scenes is 0 and the branches that use the pool are
    // never reached.
    const int slotCount = pool ? pool->count : 0;
    FrameSlotPlan plan = planFrameSlots(static_cast<int>(active.size()),
                                        static_cast<int>(activeFx.size()), slotCount);
    reportRefusal(static_cast<int>(active.size()), static_cast<int>(activeFx.size()), slotCount, plan);
    // Keeps the first scenes and effects in list order.
    active.resize(plan.scenes);
    activeFx.resize(plan.effects);

    const int n = static_cast<int>(active.size());
    // Effect outputs go to slots n onward, right after the scene slots.
    if (pool) pool->baseSlot = n;
    glViewport(0, 0, areaWidth, areaHeight);

    if (active.empty()) {
      glClearColor(0, 0, 0, 0);
      glClearDepth(1.0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      std::vector<int> ids;
      for (Scene* scene : active) ids.push_back(sceneId(scene));
      // Scenes that an effect takes as input are shown through the effect's output only.
      std::vector<int> consumed;
      for (int id : ids) {
        if (positionOf(consumed, id) >= 0) continue;
        for (Effect* effect : activeFx) {
          if (effect->sceneA == id || effect->sceneB == id) {
            consumed.push_back(id);
            break;
          }
        }
      }

      // Scenes may skip their slots only with framebuffer objects and when no effect takes any of
      // them as input.
      if (framebuffers && consumed.empty()) {
        // Direct path: every scene draws straight onto the window.
        clearColourAndDepthForDrawing();
        // Colour is cleared once and depth before each scene, so later scenes layer over earlier
        // ones without being depth-tested against them.
        glClear(GL_COLOR_BUFFER_BIT);
        for (Scene* scene : active) {
          glClear(GL_DEPTH_BUFFER_BIT);
          scene->render(t, deltaMs);
        }
      } else {
        int slot = 0;
        for (Scene* scene : active) {
          pool->lowRes = 0;
          pool->begin(slot, true, false, true);
          clearColourAndDepthForDrawing();
          glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
          scene->render(t, deltaMs);
          pool->lowRes = 0;
          pool->lowResQuad = 0;
          pool->end();
          // Without framebuffer objects the scene was drawn on screen and is copied into its slot.
          if (!framebuffers) pool->copyFromScreen(slot);
          ++slot;
        }

        glDisable(GL_DEPTH_TEST);
        std::vector<int> outputs;
        for (Effect* effect : activeFx) {
          pool->begin(slot, false, false, true);
          glClearColor(0, 0, 0, 0);
          glClear(GL_COLOR_BUFFER_BIT);
          pool->lowResQuad = 0;
          pool->lowRes = 0;
          int a = positionOf(ids, effect->sceneA);
          int b = positionOf(ids, effect->sceneB);
          // An input scene without a slot reads from slot n, the first effect slot.
          if (a < 0) a = n;
          if (b < 0) b = n;
          float x = effectFraction(t, effect->startMs, effect->endMs);
          if (effect->name == "fade") {
            pool->crossfade(x, a, b);
          } else if (effect->name == "fadeOn" || effect->name == "fadeOff") {
            int mode = static_cast<int>(parameter(*effect, 1, 0.0f));
            // fadeOn rises with x and fadeOff falls; parameter 1 gives the blend mode, 0 by
            // default.
            pool->blendSlot(a, effect->name == "fadeOn" ? x : 1 - x, mode);
          } else if (effect->name == "blur") {
            pool->glowBlur(a, x, static_cast<int>(parameter(*effect, 1, 5.0f)), parameter(*effect, 2, 0.25f),
                           parameter(*effect, 3, 0.25f), parameter(*effect, 4, 1.0f),
                           parameter(*effect, 5, 1.0f), parameter(*effect, 6, 1.0f),
                           parameter(*effect, 7, 1.0f), parameter(*effect, 8, 0.0f), 0, true, 0,
                           1.5f, 1.0f);
          }
          pool->end();
          if (!framebuffers) pool->copyFromScreen(slot);
          // outputs[i] is the virtual scene whose picture lies in slot n + i.
          outputs.push_back(effect->virtualSceneId);
          ++slot;
        }

        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Goes over all active scenes, virtual ones included, and composes each visible one's slot
        // in that order.
        for (Scene* scene : activeScenes(t)) {
          int id = sceneId(scene);
          if (positionOf(consumed, id) >= 0) continue;
          int position = positionOf(ids, id);
          if (position < 0) {
            // A scene that got no slot (refused, or a virtual scene whose effect is not running)
            // has nothing to show.
            int output = positionOf(outputs, id);
            if (output < 0) continue;
            position = n + output;
          }
          // A compositeMode of 0 draws with mode 1.
          int mode = scene->compositeMode != 0 ? scene->compositeMode : 1;
          pool->drawSlot(position, mode, nullptr, true, nullptr, nullptr, 1.0f);
        }
      }
    }
  }

  // The final picture.
  if (!pool) return 1;
  pool->lowRes = 0;
  pool->lowResQuad = 0;
  if (framebuffers) {
    // Binds the window again, so the copy and the final draw use it.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  }
  const bool letterboxing = letterbox && !wideDisplay;
  const int lastSlot = pool->count - 1;
  if (!paused) {
    // The last slot always keeps the latest composed frame, so a pause can show it again.
    pool->copyFromScreen(lastSlot);
    // With neither stretch nor letterbox, the composed picture already fills the window as drawn.
    if (!stretchToWindow && !letterboxing) return 1;
  }
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (letterboxing) {
    // Letterboxing keeps the middle three quarters of the height: for a height of 600, a band
    // starting at y 75 and 450 high.
    glViewport(0, static_cast<int>(0.125 * windowHeight), windowWidth, static_cast<int>(0.75 * windowHeight));
  } else {
    glViewport(0, 0, windowWidth, windowHeight);
  }
  // While paused this shows the frame copied on the last unpaused call.
  pool->drawSlot(lastSlot, 0, nullptr, true, nullptr, nullptr, 1.0f);
  return 1;
}
