/*
 * Returns null handles and false from every call, so callers see that no second OpenGL context
 * exists.
 */
#include "platform/gl_context.h"

namespace glcontext {

DeviceContext currentDeviceContext() { return nullptr; }

RenderContext createRenderContext(DeviceContext) { return nullptr; }

bool makeContextCurrent(DeviceContext, RenderContext) { return false; }

}  // namespace glcontext
