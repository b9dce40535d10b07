// Process-wide OpenGL capability flags.
//
// Written once by the application base constructor (DemoApp) from the extension checks, and read
// everywhere else. `useFramebufferObjects` may also be set by the program entry and the settings
// dialog before the demo object is constructed. Tests may set any flag to exercise both paths.
#pragma once

extern bool useDisplayLists;        // meshes draw through display lists (false in this system)
extern bool useVertexBufferObjects; // meshes draw through vertex buffer objects
extern bool hasFramebufferObjects;  // EXT_framebuffer_object is present
extern bool useFramebufferObjects;  // render targets draw into framebuffer objects (false in this system)
extern bool hasBlendFuncSeparate;   // EXT_blend_func_separate is present
extern bool useRectangleTextures;   // render targets use rectangle textures (always false)
extern bool hasDepthTexture;        // ARB_depth_texture is present
extern bool hasShadowCompare;       // ARB_shadow is present
extern bool hasVertexProgram;       // ARB_vertex_program is present
extern bool hasFragmentProgram;     // ARB_fragment_program is present
extern bool hasTextureEnvCombine;   // EXT_texture_env_combine is present
extern bool hasMultitexture;        // ARB_multitexture is present (required)
extern int textureUnitCount;        // GL_MAX_TEXTURE_UNITS_ARB
