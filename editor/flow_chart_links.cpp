// Links between flow-chart blocks: connection records and their pick numbers, the cycle test, and
// the layout of the charts.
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
// A layout places a block again for every further path to it, as long as it has these repeats left:
// a fixed allowance and a few per block. Charts that share PULSE blocks through many levels have
// exponentially many paths.
constexpr long kLayoutRepeatAllowance = 200000;
constexpr long kLayoutRepeatsPerBlock = 4;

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

void linkBlocks(FlowChartBlock* producer, FlowChartBlock* consumer) {
  connectBlocks(producer->window, consumer->window);
  producer->outputs.push_back(consumer);
  consumer->inputs.push_back(producer);
}

ChartLayout::ChartLayout(size_t blocks, float rowStep, float x, float y)
    : repeatsLeft_(kLayoutRepeatAllowance + kLayoutRepeatsPerBlock * static_cast<long>(blocks)),
      rowStep_(rowStep),
      x_(x),
      y_(y) {}

void ChartLayout::placeCharts(const std::vector<FlowChartBlock*>& sinks) {
  int64_t rows = 0;
  for (FlowChartBlock* sink : sinks) {
    if (sink->window->visible) rows += placeChart(sink, rows) + 2;
  }
  placeLeftOut(sinks);
}

int64_t ChartLayout::placeChart(FlowChartBlock* sink, int64_t row) {
  int64_t maxRow = 0;
  place(sink, Spot{row, 0, x_}, 0, maxRow);
  return maxRow;
}

void ChartLayout::place(FlowChartBlock* block, const Spot& spot, int depth, int64_t& maxRow) {
  if (!block->window->visible) return;
  if (depth > kMaxChartDepth) {
    if (lastSpots_.count(block) == 0) unplacedCutOff_ = true;
    return;
  }
  // The first placement of a block is free; only a repeat draws on the allowance.
  if (lastSpots_.count(block) != 0 && --repeatsLeft_ < 0) return;
  const int64_t reach = static_cast<int64_t>(block->inputs.size()) + spot.column;
  if (reach > maxRow) maxRow = reach;
  put(block, spot);
  for (size_t k = 0; k < block->inputs.size(); ++k) {
    place(block->inputs[k], inputSpot(*block, spot, k), depth + 1, maxRow);
  }
}

void ChartLayout::put(FlowChartBlock* block, const Spot& spot) {
  lastSpots_[block] = spot;
  block->window->x = spot.x;
  block->window->y = static_cast<float>(spot.row + spot.column) * rowStep_ + y_;
}

ChartLayout::Spot ChartLayout::inputSpot(const FlowChartBlock& block, const Spot& spot, size_t k) {
  const int64_t column = spot.column + static_cast<int64_t>(k);
  return Spot{spot.row + column, column, spot.x - 0.5f * block.window->width - 80};
}

void ChartLayout::placeLeftOut(const std::vector<FlowChartBlock*>& sinks) {
  // Without a refused repeat, the walks went down every path as far as the depth limit.
  if (!unplacedCutOff_ || repeatsLeft_ >= 0) return;
  // Breadth first from all sinks at once, so each block is met first at its least depth.
  struct Reached {
    FlowChartBlock* block;
    int depth;
  };
  std::vector<Reached> queue;
  std::unordered_set<const FlowChartBlock*> met;
  for (FlowChartBlock* sink : sinks) {
    if (sink->window->visible && met.insert(sink).second) queue.push_back(Reached{sink, 0});
  }
  for (size_t next = 0; next < queue.size(); ++next) {
    const Reached reached = queue[next];
    if (reached.depth == kMaxChartDepth) continue;
    const FlowChartBlock* block = reached.block;
    for (size_t k = 0; k < block->inputs.size(); ++k) {
      FlowChartBlock* input = block->inputs[k];
      if (!input->window->visible || !met.insert(input).second) continue;
      if (lastSpots_.count(input) == 0) put(input, inputSpot(*block, lastSpots_.at(block), k));
      queue.push_back(Reached{input, reached.depth + 1});
    }
  }
}
