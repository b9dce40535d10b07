// Whether something drawn would be clipped away whole: the test that lets a pass leave out draws
// that could make no fragment.
//
// OpenGL clips every primitive to the clip volume -w <= x, y, z <= w; a primitive whose points all
// lie outside one and the same of its six planes is dropped whole, so it makes no fragment and
// changes no pixel, depth or alpha value. These functions decide that for a set of points that
// bounds what would be drawn, with a margin (1e-4 of the point's clip-coordinate size) far above the
// difference between this double arithmetic and the GL's own float transform: when in doubt they
// answer false and the caller draws. Matrices are 16 floats in OpenGL's column-major order. Pure
// logic: nothing here touches OpenGL.
#pragma once

// True when all `count` points, given in eye coordinates (w = 1), lie outside one and the same
// plane of the clip volume of `projection`. count 0: false.
bool outsideClipVolume(const float* projection, const double (*eyePoints)[3], int count);

// The same for points in object coordinates under `modelview`, then `projection`.
bool outsideClipVolume(const float* modelview, const float* projection,
                       const double (*objectPoints)[3], int count);

// The same for the eight corners of the object-space box lo .. hi.
bool boxOutsideClipVolume(const float* modelview, const float* projection, const float* lo,
                          const float* hi);
