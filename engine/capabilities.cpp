/*
 * Defines the capability flags: all start false, with zero texture units, until the application's
 * extension checks set them.
 */
#include "engine/capabilities.h"

bool useDisplayLists = false;
bool useVertexBufferObjects = false;
bool hasFramebufferObjects = false;
bool useFramebufferObjects = false;
bool hasBlendFuncSeparate = false;
bool useRectangleTextures = false;
bool hasDepthTexture = false;
bool hasShadowCompare = false;
bool hasVertexProgram = false;
bool hasFragmentProgram = false;
bool hasTextureEnvCombine = false;
bool hasMultitexture = false;
int textureUnitCount = 0;
