// Render-target pool: the numbered off-screen images of the demo and the full-screen operations on them.
//
// A pool holds up to 10 slots. Every slot has four four-channel 8-bit GL_TEXTURE_2D textures:
//   A  first full-size texture  (fullWidth x fullHeight)   - the slot's image
//   B  second full-size texture                             - scratch of the multi-pass operations
//   C  first low-size texture   (lowWidth x lowHeight)      - the slot's image while `lowRes` is set
//   D  second low-size texture                              - scratch while `lowRes` is set
// Only the lower-left "area" of each texture holds picture (areaWidth x areaHeight of A and B,
// areaLowWidth x areaLowHeight of C and D); full-screen quads therefore end their texture coordinates
// at (texMaxU, texMaxV).
//
// Two modes, fixed at construction from the process-wide flag `useFramebufferObjects` (the pool keeps
// its own copy in `useFramebuffers`, which every operation reads, so a later change of the global flag
// cannot make a pool use framebuffers it never created):
//   copy mode (what the program uses): drawing goes to the window's back buffer; the caller copies the
//     lower-left corner into a slot with `copyFromScreen`. `begin`, `end` and `rebind` do nothing.
//   framebuffer mode (EXT_framebuffer_object): each slot texture has a framebuffer with a depth
//     renderbuffer (one full-size one shared by A and B, one low-size one shared by C and D); `begin`
//     redirects drawing into a slot texture and `end` returns to the previous target (binding stack).
// Callers always pair `begin` and `end`, whatever the mode.
//
// Selectors (`lowRes`, `lowResQuad`, `secondLowRes`, `secondLowResQuad`) are plain fields that the
// callers set before drawing. Slot numbers an operation accepts are 0 .. count-1; the drawing
// operations refuse other slots without any GL call.
//
// GL state: state is not saved as a whole. Each operation lists what it leaves behind. Unless said,
// the matrix mode on return is GL_MODELVIEW. "Full-screen quad": one GL_QUADS quad with corners
// (-1,-1,-1), (1,-1,-1), (1,1,-1), (-1,1,-1) and texture coordinates (0,0), (texMaxU,0),
// (texMaxU,texMaxV), (0,texMaxV) - under identity matrices it fills the viewport with the area part of
// the texture. "Reset matrices": push identity projection and modelview, pop both afterwards.
// "Pixel quad": with the modelview pushed and set to identity (projection left as the caller set it)
// a quad (-hw,-hh,-1) .. (hw,hh,-1) with texture coordinates 0..1 over the whole texture, where
// (hw, hh) = (fullHalfWidth, fullHalfHeight), or the low halves where a size flag selects them; the
// caller sets a projection in which these coordinates cover the target.
//
// The pool must be used on the thread that owns the GL context, after the context exists.
#pragma once

struct Vec3;

class RenderTargetPool {
 public:
  static constexpr int kMaxSlots = 10;   // slots and binding-stack levels
  // Exit code of the program when a framebuffer of the pool is incomplete after construction.
  static constexpr int kIncompleteFramebufferExitCode = 1;

  // Sizes in pixels. fullWidth/fullHeight: the power-of-two render-target size (textures A, B);
  // lowWidth/lowHeight: its half (C, D); area sizes: the drawing area of the window and its half.
  // count is clamped to 0 .. 10. In framebuffer mode an incomplete framebuffer (or a missing
  // framebuffer extension) prints a message to standard error and ends the program with
  // kIncompleteFramebufferExitCode (fatalExit). Leaves the last texture it defined bound on the current unit,
  // and framebuffer 0 and renderbuffer 0 bound in framebuffer mode.
  RenderTargetPool(int fullWidth, int fullHeight, int lowWidth, int lowHeight, int areaWidth,
                   int areaHeight, int areaLowWidth, int areaLowHeight, int count);
  // Deletes the textures and, in framebuffer mode, the framebuffers and renderbuffers.
  ~RenderTargetPool();
  RenderTargetPool(const RenderTargetPool&) = delete;
  RenderTargetPool& operator=(const RenderTargetPool&) = delete;

  // ---- Binding (framebuffer mode; no effect in copy mode) ----

  // Makes the slot's texture the render target: the first texture (A, or C under lowRes) or the
  // second (B, or D under lowRes). Pushes GL_VIEWPORT_BIT (the caller sets the viewport itself).
  // Binds the slot's depth renderbuffer of the lowRes size when withDepth, else renderbuffer 0 (the
  // depth attachment itself is always there). The trailing flag is accepted and ignored.
  // The stack holds 10 levels: an 11th nested `begin` is refused (message on standard error, target
  // unchanged) and its matching `end` does nothing. A slot outside 0..count-1 pushes a level that keeps
  // the current target, so nothing outside the pool's arrays is touched and `end` stays paired.
  void begin(int slot, bool withDepth = false, bool secondTexture = false, bool unused = true);
  // Pops one level and its viewport attribute; binds the new top level's framebuffer (renderbuffer:
  // its slot's depth buffer of the size the *current* lowRes selects if it was begun with depth, else
  // 0), or the window (framebuffer 0, renderbuffer 0) when no level is left. Empty stack: nothing.
  void end();
  // Binds the current top level's framebuffer again (or the window), popping nothing; for code that
  // bound a framebuffer of its own in between (shadow maps).
  void rebind();

  // Copy mode's counterpart of drawing into a slot. lowRes set: binds texture C and copies
  // lowWidth x lowHeight from the lower-left corner of the current read buffer; blend state unchanged.
  // lowRes clear: enables GL_BLEND, binds texture A, copies fullWidth x fullHeight. The texture stays
  // bound. A slot outside 0..count-1 is ignored.
  void copyFromScreen(int slot);
  // Copies the names saved at construction back into textureA .. textureD.
  void restoreTextures();

  // ---- Full-screen compositing (render_target_compositing.cpp, _glow.cpp, _images.cpp) ----

  // Draws the slot's image (A, or C under lowRes) as the full-screen quad.
  // blendMode (source, destination): 0 blending off; 1 (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), with separate
  // blending additionally glBlendFuncSeparateEXT(SRC_ALPHA, ONE_MINUS_SRC_ALPHA, ONE,
  // ONE_MINUS_SRC_ALPHA); 2 (ONE, ONE); 3 (SRC_COLOR, DST_COLOR); 4 (DST_COLOR, SRC_COLOR);
  // 5 (SRC_ALPHA, ONE); 6 (SRC_COLOR, ONE); other: blend state unchanged. Modes 1..6 enable GL_BLEND.
  // scale: glScalef on the current matrix (inside the pushed one when resetMatrices). With
  // resetMatrices: texture environment GL_ADD, wrap GL_CLAMP, filters GL_LINEAR, colour (0,0,0,alpha)
  // (drawn colour = image colour, drawn alpha = image alpha * alpha); without it the caller's colour and
  // environment apply. texScale (sx, sy) scales the texture-coordinate maxima; texOffset (ox, oy) is
  // added only together with texScale. Leaves: unit 0 selected, GL_TEXTURE_2D on, cube map and colour
  // material off, lighting, depth test and culling off, the image bound. Invalid slot: no GL call.
  void drawSlot(int slot, int blendMode, const Vec3* scale, bool resetMatrices,
                const float* texScale, const float* texOffset, float alpha);

  // Multi-pass additive blur of srcSlot's image onto the current target (the glow).
  //   tap alpha A = (1 - amount*fadeOut) * ((1 - amount) + amount*alphaScale) * 1.015625 / 4
  //   tap colour (amount*red, amount*green, amount*blue); zoom quantised to trunc(zoom*10000)/10000.
  // Pass i of n (k = i+1) adds four copies of its input shifted by +-(amount*spread*k/n)/2 of the area,
  // magnified about the centre by the inset i*zoom / zoomPowBase^(i*zoomPow) (zoomPowBase <= 0 counts
  // as no power term; a non-finite inset counts as 0). Passes before the last render into the second
  // texture (B, or D under lowRes) of slot srcSlot + (k mod 2): framebuffer mode through begin/end,
  // copy mode in the back buffer then copied. The last pass draws on the caller's target (copy mode:
  // onto what the back buffer holds; framebuffer mode: the input replaces the target first).
  // Blending: separate (SRC_ALPHA, ONE, ONE, ONE), one draw per tap; without it two draws per tap:
  // (SRC_ALPHA, ONE) into RGB with alpha A*0.666667, then (ONE, ONE) into alpha only with alpha A.
  // Writes the clear colour (0,0,0,0) when a pass clears. passes <= 0 draws nothing.
  // Leaves: blend (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) with GL_BLEND and GL_TEXTURE_2D on, environment
  // GL_MODULATE, depth writes on, all colour channels writable, depth test, lighting, alpha test and
  // colour material off, wrap GL_CLAMP on the textures it bound, names restored (restoreTextures).
  // Refused (no GL call) unless srcSlot is below count and, with two passes or more (which use the
  // second textures of srcSlot + 1 as well), srcSlot + 1 too.
  void glowBlur(int srcSlot, float amount, int passes, float spreadX, float spreadY, float alphaScale,
                float red, float green, float blue, float fadeOut, float reserved,
                bool resetMatrices, float zoom, float zoomPowBase, float zoomPow);

  // sourceSlot's image (A, or C under secondLowRes) on unit 0 (GL_REPLACE) times maskSlot's image
  // (A, or C under lowRes) on unit 1: GL_MODULATE, or with invert GL_COMBINE_EXT giving
  // (1 - mask) * source in every channel. Reset matrices; additive: blend (ONE, ONE) on, else blending
  // off; culling off; colour (0,0,0,1). Leaves: unit 1 GL_MODULATE with GL_TEXTURE_2D off, unit 0
  // selected with GL_TEXTURE_2D on and GL_MODULATE, blend func (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)
  // (GL_BLEND stays as the additive flag set it). Invalid slot: no GL call.
  void combineMasked(int maskSlot, int sourceSlot, bool invert, bool additive);

  // Reset matrices; blend (SRC_ALPHA, DST_ALPHA) on; environment GL_MODULATE; culling and lighting off;
  // texture A of slotB in colour (1,1,1,x), then texture A of slotA in colour (1,1,1,1-x) (always A,
  // whatever lowRes says). Over a target cleared to alpha 0 with opaque images: x = 0 gives slotA,
  // x = 1 gives slotB. Leaves that blend state, texture A of slotA bound. Invalid slot: no GL call.
  void crossfade(float x, int slotA, int slotB);

  // Reset matrices; mode 0 (ONE, ONE), 1 (ONE, ZERO), 2 (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), other:
  // blend function unchanged; GL_BLEND on; colour material and culling off; environment GL_MODULATE;
  // the slot's image in colour (1,1,1,alpha). Leaves that state. Invalid slot: no GL call.
  void blendSlot(int slot, float alpha, int mode);

  // One quad of a 3D texture's slice at r = depth, full-screen coordinates as drawSlot (scaled by
  // texScale, no offset). blendMode 0..4 as drawSlot, 5 (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) without the
  // separate call, other modes leave the blend state. With resetMatrices also environment GL_ADD and
  // colour (0,0,0,1). mask: a 2D texture modulated on unit 1 (wrap GL_CLAMP, GL_LINEAR); unit 1 gets
  // its own coordinates (0,0)..(1,1) only when texScale is given too. Leaves: lighting, colour material,
  // culling and GL_TEXTURE_3D off, GL_TEXTURE_2D on for unit 0 and off for unit 1, unit 0 selected.
  void drawVolumeSlice(unsigned int texture3D, int blendMode, const Vec3* scale, bool resetMatrices,
                       const float* texScale, float depth, const unsigned int* mask);

  // A texture as a quad at z = -1 from (-hx,-hy) to (hx,hy), (hx, hy) = size->x,y or (1,1), the image's
  // first row at the top; no matrix change. blendMode 0 off, 1 as drawSlot's 1, 2 (ONE, ONE),
  // 3 (SRC_ALPHA, DST_ALPHA), 4 (SRC_ALPHA, ONE), other unchanged. Colour (colour or black, alpha) in
  // the current texture environment. Leaves the texture bound on the current unit with GL_TEXTURE_2D
  // on, wrap GL_REPEAT (repeat) or GL_CLAMP, filters GL_LINEAR; colour material, culling and depth
  // test off.
  void drawImage(unsigned int texture, int blendMode, int reserved, const Vec3* colour, float alpha,
                 const Vec3* size, bool repeat);

  // drawImage on unit 0 plus maskTexture added on unit 1 (GL_ADD, wrap GL_CLAMP, GL_LINEAR). Unit-1
  // coordinates: as unit 0; with maskOffset (ox, oy) (ox,oy+1)..(ox+1,oy); with maskScale (sx, sy)
  // too (ox,oy+sy), (ox+sx,oy+sy), (ox+sx,oy), (ox,oy). Leaves unit 1 GL_MODULATE with GL_TEXTURE_2D
  // off, unit 0 selected.
  void drawMaskedImage(unsigned int texture, unsigned int maskTexture, int blendMode, int reserved,
                       const Vec3* colour, float alpha, const Vec3* size, bool repeat,
                       const float* maskOffset, const float* maskScale);

  // Multiplies the slot's image by 2*gain per pass (saturating), the first pass adding onto the
  // target. Blend (ONE, ONE) on; culling and depth test off; clear colour (0,0,0,0); colour
  // (gain,gain,gain,1) and GL_COLOR_MATERIAL on unless gain == 1; passes after the first read the
  // second texture (B, or D under lowRes), into which each pass but the last is copied before the
  // colour buffer is cleared. Leaves that state, environment GL_MODULATE. Invalid slot: no GL call.
  void brightenSlot(int slot, int passes, float gain);

  // Clears the colour buffer to (1,1,1,1) (clear colour stays) and draws the slot's image with blend
  // (ZERO, ONE_MINUS_SRC_COLOR): the target becomes 1 - image. Leaves blend (SRC_ALPHA,
  // ONE_MINUS_SRC_ALPHA) on, GL_TEXTURE_2D on, environment GL_MODULATE, culling off, unit 0 selected.
  // Invalid slot: no GL call.
  void drawNegative(int slot);

  // ---- Further effects (render_target_effects.cpp, render_target_trails.cpp) ----
  // All draw pixel quads and pop every matrix they push. Unless said they draw with texture
  // environment GL_ADD and colour (0,0,0,alpha) (a texel shows its own colour) and leave GL_ADD,
  // GL_TEXTURE_2D on, GL_BLEND on with the last blend function named. A slot outside 0..count-1
  // makes the operation do nothing. Those that blend with (SRC_ALPHA, DST_ALPHA) weight the target by
  // its own alpha: over a target of alpha 1 (cleared with alpha 1) their taps add up and their two
  // images crossfade; over alpha 0 the later draws of a pile nearly vanish.

  // slotB's A with (SRC_COLOR, ONE_MINUS_SRC_COLOR), then the target multiplied by slotA's A
  // (ZERO, SRC_COLOR). Culling and depth test off.
  void blendScreenMultiply(int slotA, int slotB);
  // The target multiplied by the slot's A (ZERO, SRC_COLOR). Culling and depth test off.
  void multiplySlot(int slot);
  // Clears the colour buffer, then the slot's image (C and the low pixel quad under lowRes) with
  // (SRC_ALPHA, DST_ALPHA) in colour (0,0,0,alpha). Culling off.
  void drawSlotOverCleared(int slot, float alpha);
  // Untextured pixel quad (low size under lowRes) in (red, green, blue, alpha) with
  // (SRC_ALPHA, ONE_MINUS_SRC_ALPHA). Culling off.
  void fillColour(float alpha, float red, float green, float blue);
  // (SRC_ALPHA, DST_ALPHA): slotB's image (C under secondLowRes, low quad under secondLowResQuad) in
  // (greyB x3, alphaB), then slotA's (C under lowRes, low quad under lowResQuad) in (greyA x3, alphaA);
  // the grey is added to the texture colour. Culling off.
  void drawTwoSlotsAlpha(int slotA, int slotB, float alphaA, float alphaB, float greyA, float greyB);
  // As drawTwoSlotsAlpha with (SRC_ALPHA, DST_COLOR).
  void drawTwoSlotsColour(int slotA, int slotB, float alphaA, float alphaB, float greyA, float greyB);
  // Both slots blurred in 7 passes each (slotA's shifts scaled by x, slotB's by 1 - x, results in
  // their B textures), then slotB's blur in alpha x and slotA's in 1 - x with (SRC_ALPHA, DST_ALPHA)
  // over a cleared target, then the sharp slotB image in alpha clamp((x - 0.95)*20, 0, 1) with
  // (SRC_ALPHA, ONE_MINUS_SRC_ALPHA). Full size only. Clears with the caller's clear colour.
  void blurCrossfade(float x, int slotA, int slotB);
  // n passes of four taps in colour (red, green, blue, 0.25390625) with GL_MODULATE, each tap a batch
  // of strips - 1 horizontal strips displaced by weights[j] (full size), or one undisplaced low pixel
  // quad under lowRes; passes after the first read the second texture. Fewer than 2 strips (or no
  // weights): nothing is drawn. Leaves (SRC_ALPHA, DST_ALPHA) and GL_ADD.
  void stripBlur(int slot, int passes, float spreadX, float spreadY, float reserved, float red,
                 float green, float blue, int strips, const float* weights);
  // Texture A in colour (0,0,0,0.5) as the pixel quad moved by (-1, -1.5, -1.2), with
  // (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
  void drawOffsetGhost(int slot);
  // slotA on a rippled 50 x 50 grid seen through gluPerspective(41.1, 4/3, 0.5, 1000), slotB revealed
  // inside radius*radiusScale on the same surface (depth GL_EQUAL). Needs a depth buffer; draws with
  // (SRC_ALPHA, DST_ALPHA), lighting off, depth test on. Leaves depth function GL_LESS and the depth
  // test on; both matrices restored.
  void rippleTransition(int slotA, int slotB, float reserved1, float reserved2, float frequency,
                        float amplitude, float phase, float radius, float radiusScale);
  // n piled passes of the slot's image (second texture after the first), each stretched further along
  // the angle, in colour (trailColour, alpha - sqrt(i/n)*trailFalloff) with (SRC_ALPHA,
  // ONE_MINUS_SRC_ALPHA); low pixel quad under lowRes.
  void directionalSmear(int slot, int passes, float alpha, float angle, float skew, float length,
                        float scaleU, float scaleV);
  // Nine piled passes of a spinning, zooming quad of texture A/B (alpha max(0.2, alpha + 0.2 +
  // (zoom - 1.6)*0.18), (SRC_ALPHA, DST_ALPHA)), each copied into texture B, then the target cleared
  // (caller's clear colour) and texture B drawn as the pixel quad.
  void spinZoomTrail(int slot, float spin, float reserved, float zoom, float zoomRate, float shiftX,
                     float shiftY, float alpha);

  // ---- Fields (public: callers write baseSlot and the selectors directly) ----
  int count = 0;      // number of slots, 0 .. 10
  int baseSlot = 0;   // first slot free for a scene's own passes (set each frame)

  // Binding stack (framebuffer mode). levelSlot -1 marks a level that keeps the previous target.
  int levelSlot[kMaxSlots] = {};
  int levelCount = 0;
  unsigned char levelActive[kMaxSlots] = {};
  unsigned char levelDepth[kMaxSlots] = {};
  unsigned char levelSecond[kMaxSlots] = {};
  unsigned char levelLowRes[kMaxSlots] = {};
  int refusedLevels = 0;  // begin calls refused because all 10 levels were in use

  // GL names per slot (framebuffers and renderbuffers only in framebuffer mode, else 0).
  unsigned int framebufferA[kMaxSlots] = {};
  unsigned int framebufferB[kMaxSlots] = {};
  unsigned int framebufferC[kMaxSlots] = {};
  unsigned int framebufferD[kMaxSlots] = {};
  unsigned int depthBufferFull[kMaxSlots] = {};
  unsigned int depthBufferLow[kMaxSlots] = {};
  unsigned int textureA[kMaxSlots] = {};
  unsigned int textureB[kMaxSlots] = {};
  unsigned int textureC[kMaxSlots] = {};
  unsigned int textureD[kMaxSlots] = {};
  unsigned int savedTextureA[kMaxSlots] = {};
  unsigned int savedTextureB[kMaxSlots] = {};
  unsigned int savedTextureC[kMaxSlots] = {};
  unsigned int savedTextureD[kMaxSlots] = {};

  int fullWidth = 0, fullHeight = 0, fullHalfWidth = 0, fullHalfHeight = 0;
  int lowWidth = 0, lowHeight = 0, lowHalfWidth = 0, lowHalfHeight = 0;

  // Selectors, written by the callers before drawing (0 or 1).
  int lowRes = 0;            // the slot's image is C (scratch D); also the framebuffer and copy size
  int lowResQuad = 0;        // pixel quads of the first slot use the low half-sizes
  int secondLowRes = 0;      // two-slot operations: the second slot's image is C
  int secondLowResQuad = 0;  // the pixel-size choice for that second slot

  int areaWidth = 0, areaHeight = 0, areaLowWidth = 0, areaLowHeight = 0;
  unsigned char useFramebuffers = 0;    // copy of useFramebufferObjects at construction
  unsigned char rectangleTextures = 0;  // copy of useRectangleTextures at construction

  // Texture coordinates of the area's far corner and of one texel (A/B; the low ones for C/D).
  float texMaxU = 0, texMaxV = 0, texelU = 0, texelV = 0;
  float lowTexMaxU = 0, lowTexMaxV = 0, lowTexelU = 0, lowTexelV = 0;

  // Alpha falloff and colour of directionalSmear; 0 at construction, set by no operation.
  float trailFalloff = 0;
  float trailColour[3] = {0, 0, 0};

 private:
  bool validSlot(int slot) const { return slot >= 0 && slot < count; }
  unsigned int slotImage(int slot) const { return lowRes ? textureC[slot] : textureA[slot]; }
  unsigned int slotSecond(int slot) const { return lowRes ? textureD[slot] : textureB[slot]; }
  // Binds the framebuffer and renderbuffer of binding-stack level `level` (the window when < 0).
  void bindLevel(int level);
  // Binds `texture` and copies the lower-left width x height of the current read buffer into it.
  static void copyInto(unsigned int texture, int width, int height);
  // Binds the second texture (B, or D under lowRes) and copies the lowRes-selected size into it.
  void copyIntoSecond(int slot);
  // The pixel quad of the full or low half-size, texture coordinates 0..1.
  void pixelQuad(bool low) const;
  void drawTwoSlots(int slotA, int slotB, float alphaA, float alphaB, float greyA, float greyB,
                    unsigned int destinationFactor);
  void blurIntoSecond(int slot, float shiftScale);
};
