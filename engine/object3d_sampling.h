// Texture sampling set-up shared by the Object3D drawing and light sources.
#pragma once

#include <GL/glew.h>

// On the texture bound to `target` of the active unit: wrap S and T (and R when wrapR) with
// `wrap`, and the minification and magnification filters.
inline void setTextureSampling(GLenum target, GLint wrap, GLint minFilter, GLint magFilter,
                               bool wrapR = false) {
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  if (wrapR) glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
}
