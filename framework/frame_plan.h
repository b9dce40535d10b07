// How one frame's active scenes and effects share the render-target pool, and how far an effect has
// run. Pure logic, no OpenGL.
//
// Slot layout of a composed frame: the n active scenes render into slots 0 .. n-1; a scene's own glow
// passes then use slots n and n + 1 (the pool's `baseSlot` and the one after it); the active effects
// write their outputs into slots n .. n + e - 1 after every scene has rendered; the last slot receives
// the finished frame once the composition is done, in every window configuration, so that a paused
// demo can show it again. DemoApp::renderFrame refuses the scenes and effects that do not fit (with a
// warning line on standard output, once while the situation lasts); a scene on the timeline that got
// no slot, and a virtual scene whose effect is not running, are not drawn.
#pragma once

// Slots a scene's own passes use after the scene slots.
constexpr int kSceneScratchSlots = 2;

struct FrameSlotPlan {
  int scenes = 0;   // active scenes that get a slot (the first ones in span order)
  int effects = 0;  // active effects that get a slot (the first ones in effect-list order)
};

// The scenes keep kSceneScratchSlots slots free after themselves, so at most slotCount - 2 scenes are
// rendered; the effects take the slots after the scenes, as many as remain. Negative counts count as 0.
FrameSlotPlan planFrameSlots(int activeScenes, int activeEffects, int slotCount);

// How far an effect running from startMs to endMs has got at demo time t: 0 before startMs, 1 after
// endMs, else (t - startMs) / (endMs - startMs). An empty run (endMs <= startMs) gives 0 before its
// start and 1 from it on.
float effectFraction(int t, int startMs, int endMs);
