// Device and rendering context handles of the window system.
//
// The program keeps the window's device context in a process-wide handle so that a second thread
// could make its own OpenGL context on it. On this platform SDL owns the one context and offers no
// way to make another for the same window, so these calls report "none" and failure; a caller that
// gets a null handle or false must not draw.
#pragma once

namespace glcontext {

using DeviceContext = void*;
using RenderContext = void*;

// The device context of the current OpenGL window; null here.
DeviceContext currentDeviceContext();
// A new rendering context on `device`; null here (no second context can be made).
RenderContext createRenderContext(DeviceContext device);
// Makes `context` current on the calling thread for `device`; false here.
bool makeContextCurrent(DeviceContext device, RenderContext context);

}  // namespace glcontext
