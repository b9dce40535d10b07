// Triangle meshes of the world: editable topology, materials, render arrays, drawing, lights.
//
// An Object3D keeps vertex and triangle records by slot index. Removing a triangle frees its slot
// (and the slots of the vertices it leaves without triangles); later additions reuse freed slots
// oldest first. Derived render data (flat per-vertex arrays, a 16-bit index array and, in the
// vertex-buffer path, GL buffers) is refreshed by `rebuildBuffers` from the dirty flags.
//
// Indices are 16-bit, so an object holds at most kMaxVertexSlots vertex slots; `addVertex` refuses
// more with a message on standard output. `addTriangle` refuses corners that are not live vertices.
//
// The object owns its records, arrays, materials and light record. It does not own the textures
// named in its materials, its `camera` or its `pool`. GL buffers, display lists, the shadow map's
// depth texture and framebuffer it creates are never deleted (the program never destroys objects).
//
// Every change of the arrays is uploaded again to the vertex buffers, and drawing never reads
// more indices or vertex slots than were uploaded (or bound by the first object of a batch run).
//
// Files: object3d.cpp (data model, normals, rebuild), object3d_draw.cpp (drawing),
// object3d_effects.cpp (refraction, shells), object3d_light.cpp (light and shadow map),
// object3d_topology.cpp (edits and queries).
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "engine/vec3.h"

class Camera;
class RenderTargetPool;

constexpr int kMaterialSlots = 8;        // materials per object
constexpr int kArraySlots = 4;           // material slots 0 .. 3 have render arrays
constexpr int kMaxLayers = 3;            // texture layers per material
constexpr int kMaxShells = 64;           // fur shells per material
constexpr unsigned kMaxVertexSlots = 65535;  // vertex slots addressable by the 16-bit index array

// One vertex slot.
struct MeshVertex {
  uint8_t removed = 0;   // 1 while the slot is free
  Vec3 position;         // object space
  Vec3 normal;           // (0,0,0) until computed
  Vec3 colour;           // RGB
  float alpha = 1.0f;
  Vec3 texCoord;         // u, v used; the third component is carried along
  Vec3 eyePosition;      // eye-space copies written by toEyeSpace (refraction layer)
  Vec3 eyeNormal;
  std::vector<int> triangles;  // live triangles using this vertex, in registration order
};

// One triangle slot; corners p0, p1, p2 counter-clockwise seen from the front.
struct MeshFace {
  uint8_t removed = 0;
  int selectedCorners = 0;  // scratch counter of selectInSphere
  Vec3 areaNormal;          // (p1 - p0) x (p2 - p0): length is twice the area
  Vec3 normal;              // copy of areaNormal, unit length after normalizeFaceNormals
  int cornerCount = 3;
  int indices[3] = {0, 0, 0};
};

// Surface description for one pass. A plain value: copies are complete and independent (the shell
// texture names are part of the value). Default-constructed it holds the defaults every creator uses.
struct Material {
  Vec3 colourOffset{0.0f, 0.0f, 0.0f};  // added to scaled vertex colour (lit passes); ambient colour
  float alphaOffset = 1.0f;
  Vec3 colourScale{0.5f, 0.5f, 0.5f};
  float alphaScale = 1.0f;
  Vec3 specular{0.0f, 0.0f, 0.0f};
  float specularAlpha = 1.0f;
  float shininess = 0.0f;
  // Layer modes: 0 off, 1 modulate, 2 add, 3 modulate plus an additive second pass, 4 blend.
  int layerMode[kMaxLayers] = {0, 0, 0};
  int layerCount = 0;  // 0 .. 3
  unsigned int layerTexture[kMaxLayers] = {0, 0, 0};  // GL texture names
  uint8_t layerIsCubeMap[kMaxLayers] = {0, 0, 0};
  uint8_t layerIs3D[kMaxLayers] = {0, 0, 0};  // carried only; bound as 2D like any layer
  float texScaleU[kMaxLayers] = {1.0f, 1.0f, 1.0f};  // only layer 0's entries are applied
  float texScaleV[kMaxLayers] = {1.0f, 1.0f, 1.0f};
  float texOffsetU[kMaxLayers] = {0.0f, 0.0f, 0.0f};
  float texOffsetV[kMaxLayers] = {0.0f, 0.0f, 0.0f};
  uint8_t castsShadow = 1;
  uint8_t receivesShadow = 1;
  uint8_t refraction = 0;
  float refractionBackFaceStrength = 0.15f;
  float refractionFrontFaceStrength = -0.1f;
  float refractionAlphaFactor = 0.5f;
  uint8_t shells = 0;
  unsigned int shellTextures[kMaxShells] = {};  // one 2D texture per shell, or a 3D one in entry 0
  int shellCount = 0;                           // at most kMaxShells
  uint8_t shellsUse3DTexture = 0;
  float shellTexScaleU = 2.0f;
  float shellTexScaleV = 2.0f;
  Vec3 shellDirection{0.0f, 0.0f, 0.0f};
  float shellLength = 0.75f;
  uint8_t wireframe = 0;
};

// The light an object can carry, with its optional shadow map. Matrices are column-major.
struct LightSettings {
  uint8_t isLight = 0;
  float ambient[4] = {-1.0f, -1.0f, -1.0f, 1.0f};
  float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float modelAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // carried, applied by no operation
  float localViewer = 0.0f;                          // carried, applied by no operation
  float twoSide = 0.0f;                              // carried, applied by no operation
  uint8_t positional = 1;      // w = 1 (positional) or 0 (directional)
  Vec3 offset{0.0f, 0.0f, 0.0f};  // light position relative to the object's position
  Vec3 spotDirection{0.0f, 0.0f, 1.0f};  // also the shadow map's viewing direction
  float spotExponent = 100.0f;
  float spotCutoff = 90.0f;  // degrees
  float constantAttenuation = 1.0f;
  float linearAttenuation = 0.0f;
  float quadraticAttenuation = 0.0f;
  uint8_t castsShadow = 0;
  int shadowMapSize = 256;  // edge of the square depth map in texels
  float shadowNear = 0.1f;
  float shadowFar = 100.0f;
  float shadowFov = 60.0f;  // degrees, vertical
  unsigned int depthTexture = 0;
  unsigned int framebuffer = 0;       // only with framebuffer objects
  unsigned int projectorTexture = 0;  // image projected from the light
  uint8_t polygonOffset = 1;
  uint8_t alphaTestShadow = 0;
  float lightProjection[16] = {};
  float lightView[16] = {};
};

// Ends the program (fatalExit) with a message on standard error and exit code 1 unless `status` says
// the shadow-map framebuffer is complete.
void requireCompleteShadowFramebuffer(unsigned int status);

class Object3D {
 public:
  Object3D();
  ~Object3D();
  Object3D(const Object3D&) = delete;
  Object3D& operator=(const Object3D&) = delete;

  // ---- Building -------------------------------------------------------------------------------
  // Adds a vertex (reusing the oldest free slot) and returns its slot, or -1 (with a message) when
  // the object already has kMaxVertexSlots slots and none is free. Marks the vertex arrays dirty.
  int addVertex(const Vec3& position, const Vec3& texCoord, const Vec3& colour);
  // Adds the triangle (i, j, k), counter-clockwise front, reusing the oldest free triangle slot;
  // returns its slot, or -1 when a corner is not a live vertex slot. Marks topology and normals dirty.
  int addTriangle(int i, int j, int k);
  // Copies m into materials[materialSlot]: all fields, but the layer arrays only for the first
  // m.layerCount layers and the shell textures only for the first m.shellCount shells (the others
  // keep their values). Sets no dirty flag.
  void setMaterial(const Material& m);

  Vec3& positionRef() { return position; }
  Vec3& rotationRef() { return rotation; }
  Vec3& scaleRef() { return scale; }
  Material& currentMaterial() { return materials[materialSlot]; }
  MeshVertex& vertex(int slot) { return *vertices[slot]; }  // unchecked

  // Normals over the listed slots, or over all slots when the list is null; removed slots skipped.
  void computeFaceNormals(const std::vector<int>* faceSlots = nullptr);
  void computeVertexNormals(bool normalise, const std::vector<int>* vertexSlots = nullptr);
  void normalizeFaceNormals(const std::vector<int>* faceSlots = nullptr);

  // Brings the render arrays (and, in the vertex-buffer path, the GL buffers) up to date from the
  // dirty flags; clears them. Needs a GL context only when a GL drawing path is on.
  void rebuildBuffers();
  // Applies translate, rotate x, y, z, scale to the modelview matrix and stores the result in
  // storedModelMatrix. Unless keepApplied, the modelview matrix is restored afterwards.
  void storeModelMatrix(bool keepApplied);

  // ---- Drawing (object3d_draw.cpp) --------------------------------------------------------------
  // Pass types: 0, 2 lit (all layers), 1 untextured lit, 3 ambient (layer 0 only), 4+ depth only.
  // `reserved` is not read. With altTextureUnits layers 1 and 2 use units 2 and 3 (unit 1 stays
  // free for a shadow map); units the context lacks (textureUnitCount) are skipped. Material
  // slots 4 .. 7 have no arrays and draw nothing.
  // Batching: with setupState the object sets up material state and binds its arrays (also when
  // invisible, so the rest of its run can draw); objects without setupState draw the geometry the
  // run's first object bound (never beyond its uploaded counts) with their own colours and texture
  // coordinates, so each object of a run keeps its palette and texture offsets.
  // Leaves the modelview matrix as it found it; with resetState it leaves texture unit 0 active
  // with 2D texturing on (units 1 .. 3 off, environment ADD, identity texture matrices on 2 and 3;
  // unit 1 untouched with altTextureUnits), environment MODULATE on the last layer's unit (unit 0
  // when there are no layers; otherwise unit 0 keeps its layer's environment), colour white, no
  // client arrays and no buffers bound. The object's arrays are as they
  // were before the call (the refraction layer puts back what it changes).
  void draw(int passType, bool useStoredMatrixArg, int reserved, bool altTextureUnits);
  // On the active unit: cube-map target on with `texture` bound, reflection-map generation of
  // S, T, R on, clamp to edge, linear filters.
  void enableCubeMapTexgen(unsigned int texture);
  // Cube-map target and S, T, R generation off on the active unit.
  void disableCubeMapTexgen();
  // eyePosition := M (position, 1), eyeNormal := M (normal, 1) for every live vertex, M = eyeMatrix.
  // The normal is transformed like a point (translation included).
  void toEyeSpace();

  // ---- Light and shadow map (object3d_light.cpp) ------------------------------------------------
  // The object's own light record (callers change spotDirection and the other fields through it).
  LightSettings* lightSettings() { return ownLightSettings.get(); }
  const LightSettings* lightSettings() const { return ownLightSettings.get(); }
  // Copies isLight, ambient, diffuse, specular, spotDirection, positional, offset, spotExponent,
  // spotCutoff, the three attenuations, castsShadow and shadowMapSize; the rest keeps its values.
  void setLightSettings(const LightSettings& source);
  // Creates the depth texture (bound on the active unit afterwards), the framebuffer when
  // hasFramebufferObjects is set, and both light matrices; sets castsShadow.
  void createShadowMap();
  // Bracket the drawing of shadow casters into the depth map. endShadowPass restores matrices and
  // viewport, leaves depth test (LEQUAL) and back-face culling on, colour and depth writes on, and
  // re-binds the pool's current target.
  void beginShadowPass();
  void endShadowPass();
  // Projective depth-compare lookup on the active texture unit (eye planes given under the current
  // modelview matrix, which must be the camera's view). unbind turns generation and alpha test off.
  void bindShadowMap();
  void unbindShadowMap();
  // The same projective lookup for projectorTexture as a plain texture.
  void bindProjector();
  void unbindProjector();
  // Turns the light on as GL light lightIndex (0 also turns lights 1 .. 7 off; other values than
  // 0 .. 7 use light 0) and advances lightIndex up to 8. Nothing happens when isLight is clear.
  void applyLight(int& lightIndex);

  // ---- Topology edits and queries (object3d_topology.cpp) ---------------------------------------
  void unlinkTriangle(unsigned vertexSlot, int triangle);
  // Frees a live vertex slot whose triangle list is empty (an already free slot is left alone).
  void releaseVertexIfUnused(unsigned vertexSlot);
  void removeOldestFace();
  void removeNewestFace();
  void removeFace(unsigned faceSlot);
  void selectInSphere(std::vector<int>& facesOut, std::vector<int>& verticesOut,
                      std::vector<float>& weightsOut, const Vec3* centre, float radius);
  // Scales *offset by amount (in place) and moves the listed vertices by it, weighted by
  // curve(1 - w) (or 1 - w without a curve) when `weighted`. Sets normalsDirty and positionsDirty.
  void displaceVertices(const std::vector<int>& vertexSlots, float amount, Vec3* offset,
                        bool weighted, const std::vector<float>& weights, float (*curve)(float));
  void setAllVertexColours(const Vec3* colour, float alpha);
  void moveOriginToCentroid();
  // Segment a -> b against one live face (translated by position only); *t in [0, 1] on a hit.
  // Degenerate faces are never hit.
  bool intersectSegment(unsigned faceSlot, const Vec3* a, const Vec3* b, float* t);
  bool nearestHit(const Vec3* a, const Vec3* b, float* t, unsigned* faceSlot, float maxDistance);

  // ---- Fields ---------------------------------------------------------------------------------
  int liveTriangleCount = 0;
  int liveVertexCount = 0;
  unsigned vertexSlotCount = 0;  // == vertices.size()
  uint8_t normalsDirty = 1;

  // Batching: a run of objects sharing geometry and material sets state up on its first object
  // (setupState) and resets it on its last (resetState); firstInBatch / lastInBatch make an
  // invisible object still take part.
  uint8_t setupState = 1;
  uint8_t resetState = 1;
  uint8_t firstInBatch = 0;
  uint8_t lastInBatch = 0;

  Material materials[kMaterialSlots];
  int materialSlot = 0;  // 0 .. 7; drawing needs 0 .. 3

  Vec3 lightPosition;   // light of the world's current pass; layer 2 faces it
  Vec3 lightDirection;
  Camera* camera = nullptr;  // camera of the current world update (not owned)

  Vec3 position;
  Vec3 rotation;  // degrees, applied about x, then y, then z
  Vec3 scale{1.0f, 1.0f, 1.0f};
  uint8_t visible = 1;
  int shapeDivisionsA = 0;
  int shapeDivisionsB = 0;

  // Render arrays, one entry per vertex slot (3 or 4 floats), per material slot where listed.
  std::vector<float> positionArray;
  std::vector<float> normalArray;
  std::vector<float> litColourArrays[kArraySlots];
  std::vector<float> ambientColourArrays[kArraySlots];
  std::vector<float> shellBaseColourArrays[kArraySlots];  // copies of the lit colours
  std::vector<float> texCoordArrays[kArraySlots];
  std::vector<uint16_t> indexArray;  // 3 per triangle
  std::vector<float> shellPositionArray;
  std::vector<float> shellColourArrays[kArraySlots];
  std::vector<float> shellTexCoordArrays[kArraySlots];
  unsigned vertexCapacity = 0;
  unsigned triangleCapacity = 0;
  // Object-space box of all of positionArray's positions as last refreshed, that is of what the
  // buffers or client arrays hold; boundsKnown stays 0 until the first refresh. A run's
  // draws are left out when the GL would clip the first object's box away whole.
  float boundsMin[3] = {0.0f, 0.0f, 0.0f};
  float boundsMax[3] = {0.0f, 0.0f, 0.0f};
  uint8_t boundsKnown = 0;

  RenderTargetPool* pool = nullptr;  // set by the world's update; refraction and shadow passes

  std::vector<std::unique_ptr<MeshFace>> faces;      // by slot; removed records stay as free slots
  std::vector<std::unique_ptr<MeshVertex>> vertices;  // by slot

  uint8_t drawAllTriangles = 1;  // 0: index only triangles with a corner of non-zero alpha
  unsigned indexedTriangleCount = 0;

  float storedModelMatrix[16] = {};
  float eyeMatrix[16] = {};
  std::unique_ptr<LightSettings> ownLightSettings;  // read through lightSettings()

  uint8_t vertexArraysDirty = 1;
  uint8_t alphaDirty = 1;
  uint8_t coloursDirty = 1;
  uint8_t texCoordsDirty = 1;
  uint8_t positionsDirty = 1;  // positions and normals
  uint8_t trianglesDirty = 1;

  uint8_t useStoredMatrix = 0;

  // Vertex buffers: 0 elements, 1 positions, 2 normals, then per array slot s (0 .. 3)
  // 3 + 3s texture coordinates, 4 + 3s lit colours, 5 + 3s ambient colours.
  static constexpr int kBufferCount = 3 + 3 * kArraySlots;
  unsigned int bufferNames[kBufferCount] = {};
  uint8_t buffersCreated = 0;
  unsigned uploadedIndexCount = 0;   // indices in the element buffer
  unsigned uploadedVertexSlots = 0;  // vertex slots in the array buffers
  unsigned uploadedSurfaceSlots = 0;  // vertex slots in the colour and texture-coordinate buffers

  // Display lists: per array slot s, entry 3s ambient, 3s + 1 lit, 3s + 2 depth.
  static constexpr int kListCount = 3 * kArraySlots;
  unsigned int displayLists[kListCount] = {};
  uint8_t listCompiled[kListCount] = {};

  // Triangle strip for the display-list path: 1-based vertex slot numbers ended by 0.
  uint8_t stripMode = 0;
  std::vector<int> stripIndices;

  std::list<int> liveTriangles;     // live triangle slots in order of addition
  std::deque<int> freeTriangleSlots;  // reused oldest first
  std::deque<int> freeVertexSlots;

 private:
  // Copies of the arrays the refraction layer changes while it draws, put back afterwards.
  struct RefractionSave {
    bool applied = false;
    std::vector<float> normals, ambientColours, shellBaseColours, texCoords;
  };
  void growArrays();
  // Sets boundsMin/boundsMax/boundsKnown from positionArray (unknown if a position is not finite).
  void updateBounds();
  void writeIndexArray();
  // Uploads the render arrays into the vertex buffers; surfaceOnly uploads only the texture
  // coordinates and colours (objects inside a batch run, which draw the first object's geometry).
  void uploadBuffers(bool surfaceOnly = false);
  void removeTriangleSlot(int slot);
  void setUpMaterial(int passType, bool altTextureUnits, int& passCount);
  void resetMaterial(bool altTextureUnits);
  void bindArrays(int passType);
  // Inside a run: points the colour and texture-coordinate arrays at this object's own, so each
  // object of a run shows its own colours and texture offsets; geometry stays the run's. False when
  // this object has nothing uploaded to point at.
  bool bindOwnSurfaceArrays(int passType);
  void drawDisplayList(int passType);
  void drawGeometry(int passType);
  void loadLightFacingTextureMatrix();
  void refractionPass(int k, RefractionSave& saved);
  void restoreAfterRefraction(RefractionSave& saved);
  void uploadRefractionArrays();
  void drawShells(int passType);
  void setProjectiveTexgen(unsigned int texture);
};

// The screen-copy texture coordinate of one vertex in a refraction pass, from its eye-space position
// e and eye-space normal n, the pass's strength s and the area-to-texture ratios of the screen copy:
// with z = -e.z raised to 1e-5, u = (e.x 0.33333334 / z + 0.5) ratioU + s n.x clamped to
// [0.1, 0.9], and v = s 1.3333 n.y + (e.y 0.44444668 / z + 0.5) ratioV clamped to [0.1, 0.75].
void refractionTexCoord(const Vec3& eyePosition, const Vec3& eyeNormal, float strength, float ratioU,
                        float ratioV, float* u, float* v);
