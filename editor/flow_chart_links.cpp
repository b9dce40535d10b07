// Links between flow-chart blocks: connection records and their pick numbers, the cycle test, and
// the walks over a chart's upstream (visibility and layout).
#include <algorithm>
#include <unordered_set>

#include "editor/connection_curve.h"
#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "engine/spline_path.h"

std::vector<ConnectionPickId> connectionPickIds;
std::vector<int> freeConnectionPickIds;

namespace {

constexpr int kFirstConnectionPickId = 100000;
// At most this many block placements per layoutChart call: a chart that shares PULSE blocks through
// many levels would otherwise be walked an exponential number of times.
constexpr long kMaxLayoutVisits = 200000;

template <class T>
void eraseFirst(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

int allocateConnectionPickId(BlockConnection* connection) {
  int number;
  if (!freeConnectionPickIds.empty()) {
    number = freeConnectionPickIds.back();
    freeConnectionPickIds.pop_back();
  } else {
    number = kFirstConnectionPickId + static_cast<int>(connectionPickIds.size());
  }
  connectionPickIds.push_back(ConnectionPickId{number, connection});
  return number;
}

void releaseConnectionPickId(int number) {
  auto it = std::find_if(connectionPickIds.begin(), connectionPickIds.end(),
                         [&](const ConnectionPickId& p) { return p.number == number; });
  if (it == connectionPickIds.end()) return;
  freeConnectionPickIds.push_back(number);
  connectionPickIds.erase(it);
}

BlockConnection* findConnectionByPickId(int number) {
  for (const ConnectionPickId& p : connectionPickIds) {
    if (p.number == number) return p.connection;
  }
  return nullptr;
}

BlockConnection* connectBlocks(EditorWindow* source, EditorWindow* target) {
  BlockConnection* c = new BlockConnection;
  c->active = true;
  c->pickNumber = allocateConnectionPickId(c);
  // A first placement on the straight line between the windows; the drawing recomputes the points.
  // Copied from an empty path: a path made anew reserves room for many points, a connection needs six.
  static const SplinePath emptyPath(false);
  c->curve = new SplinePath(emptyPath);
  c->curve->points.reserve(kConnectionCurvePoints);
  c->curve->tangents.reserve(kConnectionCurvePoints);
  for (int i = 0; i < kConnectionCurvePoints; ++i) {
    const float f = i / float(kConnectionCurvePoints - 1);
    c->curve->addPoint(source->x + (target->x - source->x) * f, source->y + (target->y - source->y) * f, 0);
  }
  c->curve->computeTangents(true, 0.05f);
  c->source = source;
  c->target = target;
  source->connections.push_back(c);
  return c;
}

void destroyConnection(BlockConnection* connection, bool unlinkFromSource) {
  releaseConnectionPickId(connection->pickNumber);
  if (unlinkFromSource && connection->source) eraseFirst(connection->source->connections, connection);
  delete connection->curve;
  delete connection;
}

void disconnectBlocks(BlockConnection* connection) {
  // Both ends are read before the record is freed.
  EditorWindow* sourceWindow = connection->source;
  EditorWindow* targetWindow = connection->target;
  destroyConnection(connection, true);
  FlowChartBlock* a = nullptr;
  FlowChartBlock* b = nullptr;
  for (FlowChartBlock* block : allBlocks) {
    if (!a && block->window == sourceWindow) a = block;
    if (!b && block->window == targetWindow) b = block;
  }
  if (a && b) {
    eraseFirst(a->outputs, b);
    eraseFirst(b->inputs, a);
  }
}

void isUpstream(bool& found, const FlowChartBlock* block, const FlowChartBlock* candidate,
                const FlowChartBlock* origin) {
  if (!origin) {
    found = false;
    origin = block;
  }
  // Each block's inputs are looked at once, however many paths lead to it.
  std::unordered_set<const FlowChartBlock*> seen{block};
  std::vector<const FlowChartBlock*> pending{block};
  while (!pending.empty()) {
    const FlowChartBlock* b = pending.back();
    pending.pop_back();
    for (const FlowChartBlock* input : b->inputs) {
      if (input == candidate || input == origin) {
        found = true;
        return;
      }
      if (seen.insert(input).second) pending.push_back(input);
    }
  }
}

bool wouldCloseCycle(const FlowChartBlock* producer, const FlowChartBlock* consumer) {
  if (producer == consumer) return true;
  bool found = false;
  isUpstream(found, producer, consumer, nullptr);
  return found;
}

void linkBlocks(FlowChartBlock* producer, FlowChartBlock* consumer) {
  connectBlocks(producer->window, consumer->window);
  producer->outputs.push_back(consumer);
  consumer->inputs.push_back(producer);
}

void markUpstreamVisible(FlowChartBlock* block) {
  std::unordered_set<FlowChartBlock*> seen{block};
  std::vector<FlowChartBlock*> pending{block};
  while (!pending.empty()) {
    FlowChartBlock* b = pending.back();
    pending.pop_back();
    b->window->visible = true;
    for (FlowChartBlock* input : b->inputs) {
      if (seen.insert(input).second) pending.push_back(input);
    }
  }
}

namespace {

// `visits` counts this chart's placements, `budget` those left to the whole filtering.
void layoutLevel(FlowChartBlock* block, int row, int& maxRow, float rowStep, float x, float y, int column,
                 int depth, long& visits, long& budget) {
  if (!block->window->visible || depth > kMaxChartDepth || ++visits > kMaxLayoutVisits || --budget < 0) return;
  const int reach = static_cast<int>(block->inputs.size()) + column;
  if (reach > maxRow) maxRow = reach;
  block->window->x = x;
  block->window->y = (row + column) * rowStep + y;
  const float inputX = x - 0.5f * block->window->width - 80;
  for (size_t k = 0; k < block->inputs.size(); ++k) {
    const int kk = static_cast<int>(k);
    layoutLevel(block->inputs[k], row + column + kk, maxRow, rowStep, inputX, y, column + kk, depth + 1, visits,
                budget);
  }
}

}  // namespace

void layoutChart(FlowChartBlock* block, int row, int& maxRow, float rowStep, float x, float y, int column) {
  long visits = 0;
  long budget = kMaxLayoutVisits;
  layoutLevel(block, row, maxRow, rowStep, x, y, column, 0, visits, budget);
}

long layoutBudget(size_t blocks) { return kMaxLayoutVisits + 4 * static_cast<long>(blocks); }

void layoutChartWithin(FlowChartBlock* block, int row, int& maxRow, float rowStep, float x, float y, int column,
                       long& budget) {
  long visits = 0;
  layoutLevel(block, row, maxRow, rowStep, x, y, column, 0, visits, budget);
}
