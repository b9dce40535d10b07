// The 3D content of one scene and its multi-pass renderer.
//
// A World holds meshes (Object3D, addressed by their index in `objects`), the lights among them,
// billboards and a small parent/child hierarchy. Scenes fill it in their constructors through the
// add operations and call `render` twice per frame: a half-size glow pass through the straight path
// (ambient pass plus lighting pass into the current target) and a normal pass through the post-effect
// path (soft shadow masks, one image per light and an ambient image in render-target slots, added
// together on the target).
//
// Ownership: the world does not own its objects or billboards. Add operations create objects with
// `new` and hand out their index; the destructor frees only the containers.
//
// Texture units used by the passes: unit 0 a material's first layer, unit 1 the light's shadow map
// (lighting pass) or projector (single-light pass), unit 2 the projector (lighting pass), units 2 and
// 3 a material's second and third layers. A context with fewer than four units draws without some of
// them; `checkTextureUnits` says so once.
//
// The procedural builders (box, deformed sphere, tube, ribbon, texture-coordinate helpers) are
// operations of World too: they fill an existing object, given by index, with generated geometry.
// They are pure data operations and need no GL context.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "engine/vec3.h"

class Object3D;
struct Material;
struct LightSettings;
class Camera;
class RenderTargetPool;
class SplinePath;
class Billboard;

// Shape parameters of the box and sphere builders. Frequencies and phases are in half turns: a wave
// term is amount * sin or cos((coordinate * frequency + phase) * pi). The defaults (nine factors 1,
// seventeen values 0, inward off, enabled on) make the box deformation the identity.
struct ShapeParams {
  float size[3] = {1, 1, 1};       // half extents of the generated shape
  float preScale[3] = {1, 1, 1};   // factors at the start of the box deformation
  float postScale[3] = {1, 1, 1};  // factors at its end
  float waveA[3] = {0, 0, 0};      // amount, frequency, phase: first radial modulation
  float waveB[3] = {0, 0, 0};      // second radial modulation
  float waveX[3] = {0, 0, 0};      // x displacement wave
  float waveZ[3] = {0, 0, 0};      // z displacement wave
  float sphereBlend = 0;           // blend towards the radially normalised shape
  float reserved[2] = {0, 0};      // read by no builder
  float twistRate = 0;             // twist about the y axis, half turns per unit of y
  float twistAngle = 0;            // twist offset, half turns
  bool inward = false;             // reverse every generated triangle (faces point inwards)
  bool enabled = true;             // rebuild the topology; false only re-deforms / moves vertices
};

// One link of the hierarchy: the child's object index and three flag bytes (stored, never read).
struct ChildLink {
  int child = 0;
  unsigned char flags[3] = {1, 1, 1};
};

// Per-vertex colour hook of the deformed-sphere builder: may set `colour` (white on entry) from the
// vertex position, its squared radius before scaling and the caller's value.
using SphereColourCallback = void (*)(Vec3& colour, const Vec3& position, float squaredRadius,
                                      float value);

class World {
 public:
  std::vector<std::list<ChildLink>> children;  // one child list per object, same index
  std::vector<Object3D*> objects;              // not owned; the index is the object's identity
  std::list<Object3D*> lights;                 // objects with isLight set, in object order
  std::vector<bool> rootFlags;                 // true: the object is a root of the hierarchy
  std::vector<Billboard*> billboards;          // not owned; the first lends its matrix buffers
  float ambientLightAttenuation = 2.0f;        // constant attenuation of the ambient pass's light
  float softShadowMaskBlurAmount = 0.1f;       // blur amount of each shadow mask
  int softShadowMaskBlurLoops = 3;             // blur passes of each shadow mask

  World();
  ~World();  // frees the containers only, never an object or billboard
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Creates an empty Object3D on the heap, appends it with an empty child list and a true root
  // flag, and returns its index. Every add operation starts with this.
  int newObject();

  // --- add operations ---------------------------------------------------------------------------
  // Subdivided box, material into slot 0. The scenes call (3, 3, material, false, true). A count of
  // -1 creates the object without geometry.
  int addBox(int subdivisionsA, int subdivisionsB, const Material& material, bool inward,
             bool crossUv);
  // A light object with `settings` (only the subset setLightSettings copies). A shadow caster's
  // map size is lowered to the largest power of two that fits the window when there are no
  // framebuffer objects (the caller's record is changed too), and "final shadowmap size is N" is
  // printed; then the shadow map is created (needs a GL context). near and far are not used.
  int addLight(LightSettings& settings, float near, float far, int windowWidth, int windowHeight);
  // Mesh from a binary ".a3d" file; -1 when it cannot be opened, -2 when empty, -3 when damaged or
  // beyond 16-bit indices, each failure said once per file (readMeshFile in engine/mesh_file.h).
  int loadMesh(const std::string& path, const Material& material);

  // Shape adders (engine/world_shapes.cpp). Each returns the new object's index.
  // 8 vertices, 12 triangles facing into the cube (inward has no effect). The same surface is kept
  // as a strip list for the display-list path, but strip mode stays off so every path draws it.
  int addCube(const Material& material, bool inward);
  int addMeshArrays(const float (*positions)[3], const float (*texCoords)[2], int vertexCount,
                    const int (*triangles)[3], int triangleCount, const Material& material);
  int addTube(SplinePath* path, int segments, int sides, const Material& material, const Vec3* up,
              float radius, bool inward);
  int addRibbon(const Material& material);
  int addSphere(float radius, int divisionsB, int divisionsA, const Material& material, bool inward);
  // Breaks the source object into one new object per live triangle (every face slot is visited,
  // removed ones skipped). Each piece has the face as its base plus, along the face normal times
  // `thickness`: without extrude, a tetrahedron with its apex above the centre (all four faces wound
  // the same way round the solid); with extrude and mode 1, three sides of separate vertices to that
  // apex; with extrude and any other mode, a prism whose corner heights (r + randomOffset) *
  // randomScale + 1 take three draws of the process-wide generator (corners 0, 2, 1). With recentre
  // the piece's vertices are moved so that its position is the pivot (face centre + normal *
  // thickness / 3). Materials of slots 0 and 1 are copied from the source. Returns the index of the
  // first piece; pieceCount receives the number of pieces. A source index out of range makes none.
  int shatter(int sourceIndex, int& pieceCount, int mode, bool extrude, float thickness,
              float randomScale, float randomOffset, bool recentre);

  // --- hierarchy -------------------------------------------------------------------------------
  // Appends a child link (flags default to 1, 1, 1). Refused (false) for indices out of range and
  // for links that would close a cycle (the child is the parent or one of its ancestors).
  bool attachChild(int parent, int child, const unsigned char* flags = nullptr);
  // Clears the root flag of every object reached below `index` (depth > 0).
  void clearRootFlags(int index, int depth);
  // Stores the model matrix of the object (left applied on the GL modelview stack) and recurses
  // into its children inside push/pop pairs. Needs a GL context. Stops at a depth beyond the object
  // count, so a cycle put into `children` by hand cannot recurse forever.
  void updateHierarchy(int index);

  // Unless keepList, empties `lights`; unless skipCollect, appends every object with isLight set
  // in index order.
  void collectLights(bool skipCollect, bool keepList);

  // Renders the world into the current target (see the file comment). Refuses (returns false,
  // draws nothing) without a camera or a pool. With update: lights collected, objects' camera,
  // pool, stored matrices, normals and render arrays refreshed, shadow maps re-rendered. Leaves
  // lighting disabled, unit 0 active and the camera's view popped; culling, blending and the
  // texture environment as the last pass or combination left them. Objects that are another
  // object's child are not roots: their stored matrix is their parent's times their own. In the
  // post-effect path each light is added under its own blurred shadow mask; a light that casts no
  // shadow has none and is added as it is.
  bool render(Camera* camera, bool skipObjects, bool update, int materialSlot, bool usePostEffects,
              RenderTargetPool* pool, bool lowResMasks, bool lowResLights, bool ambientViaTarget,
              bool lit);

  // The five passes, called by render inside the camera's view.
  void ambientPass(bool skipObjects, bool lit);
  void singleLightPass(bool skipObjects, int lightNumber);
  void lightingPass(bool skipObjects, bool lit);
  void shadowMapPass(bool skipObjects);
  // Renders each shadow caster's blurred mask into pool slots b+1+i; returns the number of casters.
  int shadowMaskPass(bool skipObjects, RenderTargetPool* pool, bool update);

  // Whether the context has the four texture units the passes use; prints a warning line on
  // standard output the first time it finds fewer. DemoApp start-up and the first render call it.
  static bool checkTextureUnits(int unitCount);

  // --- procedural builders (engine/world_builders*.cpp) ----------------------------------------
  // Box of (n x n x m) grid points; a count of 0 takes the object's shapeDivisions. crossUv lays the
  // six faces out in a 4 x 3 cross of texture coordinates, each face with its own vertices;
  // otherwise the faces share their edges and all texture coordinates are 0. Returns 0.
  int buildBox(int objectIndex, int divisionsA, int divisionsB, const ShapeParams* p, bool crossUv);
  int buildDeformedSphere(int objectIndex, float radius, int longitudes, int latitudes,
                          const ShapeParams* p, bool uvFromDirection,
                          SphereColourCallback callback, float callbackValue);
  static float deformedSpherePoint(Vec3* position, Vec3* direction, float radius, int i,
                                   int latitudes, int j, int longitudes, const ShapeParams* p);
  void buildTube(int objectIndex, SplinePath* path, int segments, int sides, const Vec3* up,
                 float radius, bool rebuild, bool inward);
  void buildRibbon(int objectIndex, float time, float phase, float brightness, float width,
                   int segments);
  static void sphericalUv(const Vec3* point, float* u, float* v, float radius, float scaleU,
                          float scaleV);
  static void cylindricalUv(const Vec3* point, float* u, float* v, float radius, float scaleU,
                            float scaleV);
  // Recomputes u and v of every live vertex from its position; marks the texture coordinates dirty.
  void remapSphericalUv(int objectIndex, float radius);
  // Copies position, colour and alpha of every vertex slot when both objects have the same (non-zero)
  // slot count. Sets no dirty flag: the caller marks what must be rebuilt.
  void copyVertexAttributes(int sourceIndex, int destinationIndex);

 private:
  // Vertex slots of each deformed sphere in creation order (pole, rings, pole), so that a rebuild
  // with `enabled` off moves the right vertices after slots were reused.
  std::map<int, std::vector<int>> sphereVertexOrder;
  // Per light (in `lights` order) the index of its shadow mask from the last shadowMaskPass, or -1
  // for a light that casts no shadow.
  std::vector<int> lightMaskIndex;

  void updateHierarchyAt(int index, int depth);
  void collectRootsAndUpdate(bool skipObjects);
  void drawBillboards(int pass);
  void renderStraight(Camera* camera, bool skipObjects, bool update, bool lowResLights,
                      RenderTargetPool* pool, bool lit);
  void renderPostEffects(Camera* camera, bool skipObjects, bool update, RenderTargetPool* pool,
                         bool lowResMasks, bool lowResLights, bool ambientViaTarget, bool lit);
  static void emptyObject(Object3D* object);
  // Marks every array of the object for rebuilding and empties it (the builders' first step).
  static void startRebuild(Object3D* object);
  // New object with `material` in slot 0 and the given builder division counts.
  int newShapeObject(const Material& material, int divisionsA, int divisionsB);
  static void buildBoxCross(Object3D* o, int n, int m, const ShapeParams* p);
  static void buildBoxShared(Object3D* o, int n, int m, const ShapeParams* p);
  static void deformBox(Object3D* o, const ShapeParams* p);
  bool validIndex(int index) const { return index >= 0 && index < static_cast<int>(objects.size()); }
};
