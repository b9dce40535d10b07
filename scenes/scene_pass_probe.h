// A measuring hook between the passes of a scene frame.
//
// Every scene built on the shared recipe calls `scenePassProbe` (when it is set) right after each of
// its passes, with the pass that just ended. The benchmark sets it to a function that finishes the GL
// command stream and reads a clock, and tests set it to follow the passes of a frame; the program
// leaves it null, so a frame pays one pointer test per pass and draws exactly the same picture
// either way.
#pragma once

enum class ScenePass {
  Animation,   // camera, light, grid, halos and particles moved (CPU only)
  GlowPass,    // the half-size glow render, copied into its slot
  Blur,        // the glow blur, copied into its slot
  NormalPass,  // the full-size normal render
  Composite,   // the glow laid over the picture
  Overlays,    // the scene's 2D overlays (also called when a scene has none)
};

using ScenePassProbe = void (*)(ScenePass pass);

// Null unless the benchmark or a test sets it; read on the main thread only.
extern ScenePassProbe scenePassProbe;

inline void markScenePass(ScenePass pass) {
  if (scenePassProbe) scenePassProbe(pass);
}
