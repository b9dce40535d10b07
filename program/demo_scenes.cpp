/*
 * Defines the demo's table of timeline keys and the scene factories that build them, which the
 * session copies into the demo's scene list in this order.
 */
#include "program/demo_scenes.h"

#include "scenes/scene_borders_meetus.h"
#include "scenes/scene_borders_rollin.h"
#include "scenes/scene_borders_rollout.h"
#include "scenes/scene_borders_rollus.h"
#include "scenes/scene_borders_within.h"
#include "scenes/scene_borders_withme.h"
#include "scenes/scene_borders_without.h"
#include "scenes/scene_borders_withthem.h"
#include "scenes/scene_borders_withus.h"
#include "scenes/scene_borders_withyou.h"
#include "scenes/scene_performe.h"

// Keys are matched as written and differ from the class names in places ("bordersRolin" builds
// SceneBordersRollin); sizing the array with kDemoSceneCount makes an extra entry fail to compile.
const DemoSceneEntry kDemoScenes[kDemoSceneCount] = {
    {"performe", makeScene<ScenePerforme>},
    {"bordersWithin", makeScene<SceneBordersWithin>},
    {"bordersWithout", makeScene<SceneBordersWithout>},
    {"bordersWithme", makeScene<SceneBordersWithme>},
    {"bordersWithyou", makeScene<SceneBordersWithyou>},
    {"bordersWithus", makeScene<SceneBordersWithus>},
    {"bordersWiththem", makeScene<SceneBordersWiththem>},
    {"bordersMeetus", makeScene<SceneBordersMeetus>},
    {"bordersRolin", makeScene<SceneBordersRollin>},
    {"bordersRolout", makeScene<SceneBordersRollout>},
    {"bordersRollus", makeScene<SceneBordersRollus>},
};
