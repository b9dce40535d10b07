// The script-load benchmark: builds the demo's scenes and the editor's window set as the program
// does, writes large generated script files (every parameter's default, 29 PULSE settings, and many
// charts over the real sink ids, of six shapes: a constant, the shape of the demo's own charts,
// one PULSE with a large upstream that every other chart refers to, and three of its kind that a
// frame evaluates chart by chart: the upstream reads a parameter a chart writes, lies near the depth
// limit, or reaches past it behind a second PULSE)
// and times reading each: into an empty set of charts (the first time in the process, when the heap
// still grows, and the median of R times) and again over the charts read before (the old ones are
// deleted first), the heap the charts take, one frame's evaluation of the charts into the scene
// parameters and the chart filter "Visible Scenes" at a demo time in the opening scene's span (the
// medians of R). Run it from the run folder (bench/script_load/run does).
//
//   velmora_script_bench [--charts N] [--repeat R]
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/count_argument.h"
#include "editor/editor_host.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "engine/standard_descriptors.h"
#include "framework/main_demo.h"
#include "framework/scene.h"
#include "program/demo_scenes.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double heapMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Constants in the upstream of the shared PULSE: as many as there are charts.
int sharedUpstreamConstants = 0;
// The sink of the first chart ("in.<scene>.<parameter>").
std::string firstSinkId;

// One kind of generated chart: its name and its expression for the k-th chart.
struct ChartShape {
  const char* name;
  std::string (*expression)(int k);
};

std::string constantChart(int) { return "float ( 0.5 ) "; }
// The shape of the demo's own charts: a constant plus a PULSE on the demo time, scaled.
std::string pulseChart(int k) {
  return "sum ( float ( 0.4 ) , mul ( pulse[ " + std::to_string(k % 29) +
         " ] ( demotime (  )  ) , float ( 0.12 )  )  ) ";
}
// The first chart of the shapes below: PULSE 0 over one SUM of `first` and as many more constants
// as there are charts, then `last` when it is given.
std::string sharedPulseChart(const std::string& first, const std::string& last) {
  std::string upstream = "pulse[ 0 ] ( sum ( " + first;
  for (int i = 1; i < sharedUpstreamConstants; ++i) upstream += ", float ( 0.5 ) ";
  if (!last.empty()) upstream += ", " + last;
  return upstream + " )  ) ";
}
// One PULSE shared by every chart: the first chart gives it an upstream of one SUM over as many
// constants as there are charts; every later chart refers to it again. Each reference links a PULSE
// whose upstream is as large as the file, so a reader that walked that upstream per reference would
// take a time that grows with the square of the file.
std::string sharedChart(int k) { return k > 0 ? "pulse[ 0 ] (  ) " : sharedPulseChart("float ( 0.5 ) ", ""); }
// The shared shape where a frame cannot take the PULSE's value once: its SUM also reads the
// parameter that the first chart writes, so every chart of a frame evaluates it again.
std::string writtenChart(int k) {
  return k > 0 ? sharedChart(k) : sharedPulseChart("out." + firstSinkId.substr(3) + " (  ) ", "");
}
std::string nestedSines(int levels, const std::string& inner) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "sin ( ";
  text += inner;
  for (int i = 0; i < levels; ++i) text += " ) ";
  return text;
}
// The shared shape near the depth limit: the SUM's last input is 990 nested SINs over the demo
// time, and every later chart reaches the PULSE below 10 SINs, where its upstream is cut short.
std::string deepChart(int k) {
  return k > 0 ? nestedSines(10, "pulse[ 0 ] (  ) ")
               : sharedPulseChart("float ( 0.5 ) ", nestedSines(990, "demotime (  ) "));
}
// The shared shape behind a chart that already reaches past the depth limit: the first chart gives
// PULSE 1 an upstream of 995 nested SINs over the demo time; the second gives PULSE 0 the SUM of
// `shared` with ten nested SINs around PULSE 1 as its last input, so it reaches past the limit
// through PULSE 1's upstream; every later chart reads PULSE 0 and so reaches past the limit too.
std::string cutChart(int k) {
  if (k == 0) return "pulse[ 1 ] ( " + nestedSines(995, "demotime (  ) ") + " ) ";
  return k > 1 ? sharedChart(k) : sharedPulseChart("float ( 0.5 ) ", nestedSines(10, "pulse[ 1 ] (  ) "));
}
const ChartShape kShapes[] = {{"constant", constantChart}, {"pulse", pulseChart}, {"shared", sharedChart},
                              {"written", writtenChart}, {"deep", deepChart},     {"cut", cutChart}};

std::string generatedScript(const std::vector<std::string>& sinkIds, const ChartShape& shape, int charts) {
  std::string text = "parameter_defaults {\n";
  for (Scene* scene : currentApp->allScenes()) {
    for (const SceneParameter& p : scene->parameters) text += " " + scene->name + "." + p.name + " = ( 0 )\n";
  }
  text += "}\npulses {\n";
  for (int i = 0; i < 29; ++i) text += " pulse[ " + std::to_string(i) + " ] = ( 0.02, 0.04, 0.3, 0, 56, 0.46875 )\n";
  text += "}\nparameters {\n";
  for (int k = 0; k < charts; ++k) text += " " + sinkIds[k % sinkIds.size()] + " = " + shape.expression(k) + " \n";
  text += "}\n";
  return text;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  openClosedStandardDescriptors();
  int charts = 20000, repeat = 5;
  for (int i = 1; i < argc; ++i) {
    int* count = std::strcmp(argv[i], "--charts") == 0   ? &charts
                 : std::strcmp(argv[i], "--repeat") == 0 ? &repeat
                                                         : nullptr;
    if (!count || i + 1 == argc || !parseCount(argv[++i], 1, count)) {
      std::fprintf(stderr, "usage: velmora_script_bench [--charts N] [--repeat R] (N, R: 1 to 100000)\n");
      return 2;
    }
  }
  sharedUpstreamConstants = charts;

  MainDemo demo(320, 240, 320, 240, true, 32, false, true, false);
  demo.sceneList.assign(std::begin(kDemoScenes), std::end(kDemoScenes));
  demo.registerScenes();
  demo.scheduleTimeline();
  currentApp = &demo;
  buildEditorWindows();
  std::vector<std::string> sinkIds;
  for (Scene* scene : demo.allScenes()) {
    for (const SceneParameter& p : scene->parameters) sinkIds.push_back("in." + scene->name + "." + p.name);
  }
  firstSinkId = sinkIds.front();

  char path[] = "/tmp/velmora-script-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  // The clock stands at 10 s, in the opening scene's span: its charts are one in eleven.
  demo.clock.pause();
  demo.clock.setElapsed(10000);
  std::printf("\n%-9s %7s %8s %8s %10s %10s %10s %8s %9s %10s\n", "charts", "count", "file MB", "blocks", "first ms",
              "median ms", "again ms", "heap MB", "frame ms", "visible ms");
  for (const ChartShape& shape : kShapes) {
    const std::string text = generatedScript(sinkIds, shape, charts);
    std::ofstream(path, std::ios::binary) << text;
    std::vector<double> first, again, frame, visible;
    double heap = 0;
    for (int r = 0; r < repeat; ++r) {
      loadScript("/dev/null");  // no charts
      const double heapBefore = heapMegabytes();
      Clock::time_point start = Clock::now();
      loadScript(path);
      first.push_back(msSince(start));
      heap = heapMegabytes() - heapBefore;
      start = Clock::now();
      loadScript(path);
      again.push_back(msSince(start));
      start = Clock::now();
      evaluateParameterSinks();
      frame.push_back(msSince(start));
      showAllScenes = false;
      showVisibleScenes = true;
      start = Clock::now();
      applyChartFilters();
      visible.push_back(msSince(start));
      showAllScenes = true;
      showVisibleScenes = false;
    }
    std::printf("%-9s %7d %8.2f %8zu %10.1f %10.1f %10.1f %8.1f %9.2f %10.2f\n", shape.name, charts,
                text.size() / (1024.0 * 1024.0), allBlocks.size(), first.front(), median(first), median(again), heap,
                median(frame), median(visible));
    std::fflush(stdout);
  }
  unlink(path);
  destroyEditorWindows();
  currentApp = nullptr;
  return 0;
}
