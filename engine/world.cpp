// World containers, the add protocol, lights and the object hierarchy.
#include "engine/world.h"

#include <GL/glew.h>

#include <cstdio>
#include <iostream>

#include "engine/capabilities.h"
#include "engine/object3d.h"

World::World() = default;

World::~World() = default;

// The three vectors grow in step, so an object's index also addresses its child list and root
// flag; validIndex checks only the size of `objects`.
int World::newObject() {
  objects.push_back(new Object3D());
  children.emplace_back();
  rootFlags.push_back(true);
  return static_cast<int>(objects.size()) - 1;
}

int World::addBox(int subdivisionsA, int subdivisionsB, const Material& material, bool inward,
                  bool crossUv) {
  // With a subdivision count of -1 the object keeps material and counts but gets no geometry,
  // because buildBox is skipped.
  const int index = newShapeObject(material, subdivisionsA, subdivisionsB);
  ShapeParams params;
  params.inward = inward;
  if (subdivisionsA != -1 && subdivisionsB != -1) {
    buildBox(index, subdivisionsA, subdivisionsB, &params, crossUv);
  }
  return index;
}

int World::addLight(LightSettings& settings, float /*near*/, float /*far*/, int windowWidth,
                    int windowHeight) {
  const int index = newObject();
  if (settings.castsShadow) {
    // The doubling loop stops at the first power of two that no longer fits, and half of it is
    // kept. For an 800 x 600 window, size reaches 512, doubles to 1024 (over 600) and ends at 512.
    if (!hasFramebufferObjects &&
        (settings.shadowMapSize > windowWidth || settings.shadowMapSize > windowHeight)) {
      // The map is rendered in the back buffer: it must fit the window.
      int size = 1;
      while (size <= windowWidth && size <= windowHeight) size *= 2;
      settings.shadowMapSize = size / 2;
    }
    std::cout << "final shadowmap size is " << settings.shadowMapSize << "\n";
  }
  Object3D* light = objects[index];
  light->setLightSettings(settings);
  // The settings are read back from the object, not from the argument, because setLightSettings
  // copies only a subset of them.
  if (light->lightSettings()->castsShadow) {
    // The map is created while unit 1, the shadow-map unit of the lighting pass, is active; unit 0
    // is made active again afterwards.
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    light->createShadowMap();
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  return index;
}

bool World::attachChild(int parent, int child, const unsigned char* flags) {
  if (!validIndex(parent) || !validIndex(child) || parent == child) return false;
  // A link parent -> child closes a cycle when parent is reachable from child.
  std::vector<int> pending{child};
  std::vector<bool> seen(objects.size(), false);
  while (!pending.empty()) {
    const int current = pending.back();
    pending.pop_back();
    if (current == parent) return false;
    if (seen[current]) continue;
    seen[current] = true;
    for (const ChildLink& link : children[current]) {
      if (validIndex(link.child)) pending.push_back(link.child);
    }
  }
  ChildLink link;
  link.child = child;
  if (flags != nullptr) {
    for (int i = 0; i < 3; ++i) link.flags[i] = flags[i];
  }
  children[parent].push_back(link);
  return true;
}

void World::clearRootFlags(int index, int depth) {
  if (!validIndex(index) || depth > static_cast<int>(objects.size())) return;
  // The starting object keeps its own flag; only objects below it stop being roots.
  if (depth > 0) rootFlags[index] = false;
  for (const ChildLink& link : children[index]) clearRootFlags(link.child, depth + 1);
}

void World::updateHierarchy(int index) { updateHierarchyAt(index, 0); }

void World::updateHierarchyAt(int index, int depth) {
  if (!validIndex(index) || depth > static_cast<int>(objects.size())) return;
  objects[index]->storeModelMatrix(true);
  for (const ChildLink& link : children[index]) {
    // Each child starts from the matrix its parent left on the stack, and pop restores it for the
    // next sibling.
    glPushMatrix();
    updateHierarchyAt(link.child, depth + 1);
    glPopMatrix();
  }
}

void World::collectLights(bool skipCollect, bool keepList) {
  if (!keepList) lights.clear();
  // With skipCollect and without keepList, the list is left empty.
  if (skipCollect) return;
  for (Object3D* object : objects) {
    if (object->lightSettings()->isLight) lights.push_back(object);
  }
}

bool World::checkTextureUnits(int unitCount) {
  // Static, so the warning is printed once per process, whatever the world.
  static bool warned = false;
  if (unitCount >= 4) return true;
  if (!warned) {
    warned = true;
    std::cout << "WARNING: " << unitCount
              << " texture units found, 4 are needed: shadows and texture layers may be missing.\n";
  }
  return false;
}
