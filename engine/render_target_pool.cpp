// Render-target pool: construction, binding stack and copies from the screen.
#include "engine/render_target_pool.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

#include "engine/capabilities.h"
#include "engine/fatal_exit.h"
#include "engine/render_target_draw.h"

namespace {

// Creates and manages the pool's GL objects: per slot, four textures and, in framebuffer mode,
// four framebuffers sharing two depth renderbuffers. The constructor allocates every texture's
// storage and saves the texture names, so that restoreTextures can later put back any names a
// caller wrote into the public arrays. begin pushes a level with its viewport attribute and binds
// the level's framebuffer; end pops it, and bindLevel rebinds whichever level is then on top. The
// refusedLevels counter keeps begin and end paired once all ten levels are in use. In copy mode
// the copy helpers fill slot textures from the lower-left of the read buffer instead.
void defineTexture(GLuint texture, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// Marked noreturn, so callers continue only on success; the status appears in hex, and 0 is passed
// when no framebuffer status exists.
[[noreturn]] void failFramebuffers(const char* what, unsigned int status) {
  std::fprintf(stderr, "ERROR: render target %s (status 0x%x).\n", what, status);
  fatalExit(RenderTargetPool::kIncompleteFramebufferExitCode);
}

// Leaves the framebuffer bound; the constructor binds 0 again once all attachments are made.
void attachColour(GLuint framebuffer, GLuint texture) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
}

void attachDepth(GLuint framebuffer, GLuint renderbuffer) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                               renderbuffer);
}

// The status query checks the bound framebuffer, so each framebuffer is bound before it is
// checked.
void checkComplete(GLuint framebuffer) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT) failFramebuffers("framebuffer is incomplete", status);
}

}  // namespace

RenderTargetPool::RenderTargetPool(int fullW, int fullH, int lowW, int lowH, int areaW, int areaH,
                                   int areaLowW, int areaLowH, int requestedCount) {
  // The clamp keeps every per-slot loop inside the kMaxSlots-sized arrays; with a count of 0, no
  // names are generated.
  count = std::clamp(requestedCount, 0, kMaxSlots);
  if (count > 0) {
    glGenTextures(count, textureA);
    glGenTextures(count, textureB);
    glGenTextures(count, textureC);
    glGenTextures(count, textureD);
  }
  // Copies all ten entries, including unused ones that are still 0, so restoreTextures brings back
  // exactly this state.
  std::copy(textureA, textureA + kMaxSlots, savedTextureA);
  std::copy(textureB, textureB + kMaxSlots, savedTextureB);
  std::copy(textureC, textureC + kMaxSlots, savedTextureC);
  std::copy(textureD, textureD + kMaxSlots, savedTextureD);
  baseSlot = 0;
  levelCount = 0;

  fullWidth = fullW;
  fullHeight = fullH;
  // Integer division: a width of 1024 gives 512, an odd 801 gives 400.
  fullHalfWidth = fullW / 2;
  fullHalfHeight = fullH / 2;
  lowWidth = lowW;
  lowHeight = lowH;
  lowHalfWidth = lowW / 2;
  lowHalfHeight = lowH / 2;
  areaWidth = areaW;
  areaHeight = areaH;
  areaLowWidth = areaLowW;
  areaLowHeight = areaLowH;
  lowRes = lowResQuad = secondLowRes = secondLowResQuad = 0;

  for (int i = 0; i < count; ++i) {
    defineTexture(textureA[i], fullWidth, fullHeight);
    defineTexture(textureB[i], fullWidth, fullHeight);
    defineTexture(textureC[i], lowWidth, lowHeight);
    defineTexture(textureD[i], lowWidth, lowHeight);
  }

  trailFalloff = 0;
  trailColour[0] = trailColour[1] = trailColour[2] = 0;
  rectangleTextures = useRectangleTextures ? 1 : 0;
  useFramebuffers = useFramebufferObjects ? 1 : 0;

  if (useFramebuffers) {
    // These entry points are tested before their first use, so that a missing extension ends the
    // program with a message instead of a call through an empty pointer.
    if (!glGenFramebuffersEXT || !glFramebufferTexture2DEXT || !glGenRenderbuffersEXT ||
        !glCheckFramebufferStatusEXT) {
      failFramebuffers("framebuffers are requested but not supported", 0);
    }
    if (count > 0) {
      glGenFramebuffersEXT(count, framebufferA);
      glGenFramebuffersEXT(count, framebufferC);
      glGenFramebuffersEXT(count, framebufferB);
      glGenFramebuffersEXT(count, framebufferD);
    }
    for (int i = 0; i < count; ++i) {
      attachColour(framebufferA[i], textureA[i]);
      attachColour(framebufferC[i], textureC[i]);
      attachColour(framebufferB[i], textureB[i]);
      attachColour(framebufferD[i], textureD[i]);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (count > 0) {
      glGenRenderbuffersEXT(count, depthBufferFull);
      glGenRenderbuffersEXT(count, depthBufferLow);
    }
    for (int i = 0; i < count; ++i) {
      // The renderbuffer needs storage before it is attached; the same full-size buffer serves
      // both A and B, and the low one serves C and D.
      glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBufferFull[i]);
      glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, fullWidth, fullHeight);
      attachDepth(framebufferA[i], depthBufferFull[i]);
      attachDepth(framebufferB[i], depthBufferFull[i]);
      glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBufferLow[i]);
      glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, lowWidth, lowHeight);
      attachDepth(framebufferC[i], depthBufferLow[i]);
      attachDepth(framebufferD[i], depthBufferLow[i]);
    }
    // Every framebuffer is checked (not only the last one made): a failure ends the program with a
    // message and a non-zero code instead of drawing into nothing.
    for (int i = 0; i < count; ++i) {
      checkComplete(framebufferA[i]);
      checkComplete(framebufferB[i]);
      checkComplete(framebufferC[i]);
      checkComplete(framebufferD[i]);
    }
    // checkComplete left the last D framebuffer bound, so the window is bound again before
    // returning.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  }

  if (!rectangleTextures) {
    // Example: an area of 800 x 600 in 1024 x 1024 textures gives texMaxU 0.78125, texMaxV
    // 0.5859375 and texelU 1/800.
    texMaxU = static_cast<float>(areaWidth) / static_cast<float>(fullWidth);
    texMaxV = static_cast<float>(areaHeight) / static_cast<float>(fullHeight);
    texelU = 1.0f / static_cast<float>(areaWidth);
    texelV = 1.0f / static_cast<float>(areaHeight);
    lowTexMaxU = static_cast<float>(areaLowWidth) / static_cast<float>(lowWidth);
    lowTexMaxV = static_cast<float>(areaLowHeight) / static_cast<float>(lowHeight);
    lowTexelU = 1.0f / static_cast<float>(areaLowWidth);
    lowTexelV = 1.0f / static_cast<float>(areaLowHeight);
  } else {
    // With rectangle textures, coordinates count pixels, so the maxima are the area sizes and one
    // texel is 1.
    texMaxU = static_cast<float>(areaWidth);
    texMaxV = static_cast<float>(areaHeight);
    lowTexMaxU = static_cast<float>(areaLowWidth);
    lowTexMaxV = static_cast<float>(areaLowHeight);
    texelU = texelV = lowTexelU = lowTexelV = 1.0f;
  }
}

RenderTargetPool::~RenderTargetPool() {
  if (count > 0) {
    glDeleteTextures(count, textureA);
    glDeleteTextures(count, textureB);
    glDeleteTextures(count, textureC);
    glDeleteTextures(count, textureD);
  }
  // Framebuffer and renderbuffer names exist only when framebuffer mode generated them.
  if (useFramebuffers && count > 0) {
    glDeleteFramebuffersEXT(count, framebufferA);
    glDeleteFramebuffersEXT(count, framebufferC);
    glDeleteFramebuffersEXT(count, framebufferB);
    glDeleteFramebuffersEXT(count, framebufferD);
    glDeleteRenderbuffersEXT(count, depthBufferFull);
    glDeleteRenderbuffersEXT(count, depthBufferLow);
  }
}

void RenderTargetPool::bindLevel(int level) {
  // A negative level stands for the window; end reaches this case when it pops the last level.
  if (level < 0) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return;
  }
  const int slot = levelSlot[level];
  // The recursion walks down past levels without a slot until it finds a valid one or the window;
  // each step lowers the level, so it ends.
  if (slot < 0) {  // a level begun on an invalid slot keeps the target below it
    bindLevel(level - 1);
    return;
  }
  GLuint framebuffer;
  if (levelSecond[level]) {
    framebuffer = levelLowRes[level] ? framebufferD[slot] : framebufferB[slot];
  } else {
    framebuffer = levelLowRes[level] ? framebufferC[slot] : framebufferA[slot];
  }
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  // The colour framebuffer follows the level's stored size, but the depth buffer follows the
  // current lowRes.
  const GLuint depth =
      levelDepth[level] ? (lowRes ? depthBufferLow[slot] : depthBufferFull[slot]) : 0;
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
}

void RenderTargetPool::begin(int slot, bool withDepth, bool secondTexture, bool /*unused*/) {
  if (!useFramebuffers) return;
  // A refused call pushes no viewport attribute, so its end must not pop one; only the first
  // refusal prints.
  if (levelCount >= kMaxSlots) {
    if (refusedLevels == 0) {
      std::fprintf(stderr, "WARNING: more than %d nested render targets; drawing stays where it is.\n",
                   kMaxSlots);
    }
    ++refusedLevels;
    return;
  }
  // The viewport is pushed for every accepted level, including one on an invalid slot, so end's
  // pop always has a match.
  glPushAttrib(GL_VIEWPORT_BIT);
  const int level = levelCount;
  levelLowRes[level] = lowRes != 0;
  levelActive[level] = 1;
  levelSecond[level] = secondTexture ? 1 : 0;
  if (validSlot(slot)) {
    levelSlot[level] = slot;
    levelDepth[level] = withDepth ? 1 : 0;
    GLuint framebuffer;
    if (secondTexture) {
      framebuffer = lowRes ? framebufferD[slot] : framebufferB[slot];
    } else {
      framebuffer = lowRes ? framebufferC[slot] : framebufferA[slot];
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    GLuint depth = 0;
    if (withDepth) depth = lowRes ? depthBufferLow[slot] : depthBufferFull[slot];
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
  } else {
    // The level is still pushed, with slot -1, and the current framebuffer binding is left as it
    // is.
    std::fprintf(stderr, "WARNING: no render target slot %d; drawing stays where it is.\n", slot);
    levelSlot[level] = -1;
    levelDepth[level] = 0;
  }
  levelCount += 1;
}

void RenderTargetPool::end() {
  if (!useFramebuffers) return;
  // Refused begins are the innermost ones, so their ends arrive first and are consumed here before
  // the stack is touched.
  if (refusedLevels > 0) {
    --refusedLevels;
    return;
  }
  if (levelCount < 1) return;
  levelCount -= 1;
  levelActive[levelCount] = 0;
  levelDepth[levelCount] = 0;
  levelSecond[levelCount] = 0;
  levelLowRes[levelCount] = 0;
  glPopAttrib();
  // When the stack becomes empty, this passes -1, which binds the window.
  bindLevel(levelCount - 1);
}

void RenderTargetPool::rebind() {
  if (!useFramebuffers) return;
  bindLevel(levelCount - 1);
}

void RenderTargetPool::copyInto(unsigned int texture, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  // Reads from the read buffer's origin into the texture's origin; storage of at least width x
  // height must already exist, which defineTexture provides for every slot texture.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

void RenderTargetPool::copyIntoSecond(int slot) {
  // The current lowRes picks both the texture and the copied size, so it must match the size the
  // pass was drawn at.
  if (lowRes) {
    copyInto(textureD[slot], lowWidth, lowHeight);
  } else {
    copyInto(textureB[slot], fullWidth, fullHeight);
  }
}

void RenderTargetPool::copyFromScreen(int slot) {
  if (!validSlot(slot)) return;
  if (lowRes) {
    copyInto(textureC[slot], lowWidth, lowHeight);
  } else {
    // Only the full-size path enables blending; the low path leaves the blend state unchanged.
    glEnable(GL_BLEND);
    copyInto(textureA[slot], fullWidth, fullHeight);
  }
}

void RenderTargetPool::restoreTextures() {
  // Overwrites all ten entries of each array with the names saved at construction.
  std::copy(savedTextureA, savedTextureA + kMaxSlots, textureA);
  std::copy(savedTextureB, savedTextureB + kMaxSlots, textureB);
  std::copy(savedTextureC, savedTextureC + kMaxSlots, textureC);
  std::copy(savedTextureD, savedTextureD + kMaxSlots, textureD);
}

// Half sizes give the corners; for example, fullHalfWidth 512 puts the quad's x range at -512 ..
// 512 under the caller's projection.
void RenderTargetPool::pixelQuad(bool low) const {
  render_target_draw::drawQuad(static_cast<float>(low ? lowHalfWidth : fullHalfWidth),
                               static_cast<float>(low ? lowHalfHeight : fullHalfHeight),
                               render_target_draw::rectCoords(0, 0, 1, 1));
}
