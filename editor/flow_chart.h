// Parameter flow charts: trees of blocks whose roots (parameter sinks) write scene parameters.
//
// Inner blocks compute from their inputs (sum, product, sine, a repeating pulse envelope); leaves
// are the demo time, a constant or the current value of a scene parameter. Every block owns an
// editor window made from a template window of the editor's window set (looked up by id), which
// carries its title, index, value pointer and outgoing connections. The script reader builds the
// blocks at start-up; the frame loop calls evaluateParameterSinks once per frame before rendering.
//
// Graph invariant: A feeds B exactly when B is in A.outputs, A is in B.inputs and A's window holds a
// connection to B's window. The graph stays acyclic: the editor refuses a link that would close a
// cycle (isUpstream), and the script reader reads a PULSE's inputs at its first use only and refuses
// a PULSE inside its own argument list; layout and evaluation stop at kMaxChartDepth anyway.
// Everything here is free of OpenGL. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct EditorWindow;
struct BlockConnection;
struct FlowChartBlock;

using BlockFunction = float (*)(const std::vector<float>& values, const FlowChartBlock& block);

struct FlowChartBlock {
  int maxInputs = 0;    // -1 unlimited, 0 none
  int maxOutputs = -1;  // -1 unlimited; 0 marks a parameter sink
  float constant = 0;   // FLOAT blocks: the value
  float step = 0;       // FLOAT blocks: value change per unit of mouse movement (0.01)
  std::string typeName; // "pulse", "sin", "mul", "sum", "demotime", "float" or the parameter id
  std::vector<FlowChartBlock*> inputs;   // producers, in connection order (SIN, PULSE, sinks: first only)
  std::vector<FlowChartBlock*> outputs;  // consumers
  BlockFunction evaluate = nullptr;
  std::vector<float> params;  // PULSE: Raise, Up, Lower, Start, Repeats, Delta
  EditorWindow* window = nullptr;  // owned
};

// The PULSE settings, in order.
enum PulseParam { kPulseRaise, kPulseUp, kPulseLower, kPulseStart, kPulseRepeats, kPulseDelta };

// Deeper charts are not laid out or evaluated beyond this many levels (a guard against cycles).
constexpr int kMaxChartDepth = 1000;

// The block lists, one per kind, in creation order, and allBlocks (sinks, sources, floats, demo
// times, sines, pulses, sums, products) rebuilt by rebuildAllBlocks.
extern std::vector<FlowChartBlock*> pulseBlocks, sinBlocks, mulBlocks, sumBlocks, demoTimeBlocks,
    floatBlocks, parameterSources, parameterSinks, allBlocks;

// Creation state: the template id the next creator looks up; for PULSE and FLOAT the values to take
// (null: defaults); when non-zero, the 1-based allWindows position of the template to use instead.
extern std::string wantedTemplateId;
extern const std::vector<float>* pulseLoadValues;
extern int templatePickNumber;
// PULSE numbers already met by the script reader during the current load.
extern std::vector<int> loadedPulseIndices;

// Selection names of the connections: (pick number, connection) pairs in use and released numbers.
struct ConnectionPickId {
  int number;
  BlockConnection* connection;
};
extern std::vector<ConnectionPickId> connectionPickIds;
extern std::vector<int> freeConnectionPickIds;

// The block creators, also the press handlers of the template windows: 0 when a block was made
// (the last element of its kind's list, a child of the editing area placed at the point the editing
// area shows at its centre), 1 when no template window was found (nothing made).
int createPulseBlock();
int createSinBlock();
int createMulBlock();
int createSumBlock();
int createDemoTimeBlock();
int createFloatBlock();
int createParameterSource();
int createParameterSink();

// The template window for the next creator: by templatePickNumber when it is set, else the first
// window whose id equals wantedTemplateId; null when there is none.
EditorWindow* findTemplateWindow();

// Making many blocks at once (the script reader) at a cost that grows in step with their number:
// while a batch is open, findTemplateWindow looks ids up in an index of the windows that existed
// when it opened, and the creators leave allBlocks to be rebuilt once when it closes. The blocks,
// windows and lists come out as the creators make them one by one. Meanwhile nothing may destroy
// windows, change a window's id or read allBlocks. Batches do not nest.
class BlockCreationBatch {
 public:
  BlockCreationBatch();
  ~BlockCreationBatch();
  BlockCreationBatch(const BlockCreationBatch&) = delete;
  BlockCreationBatch& operator=(const BlockCreationBatch&) = delete;
};

// A block's value: its function of its inputs' values, or the float behind its window's value
// pointer, or its constant; a sink gives its first input's value. A SIN or PULSE without input
// works on 0, a sink without input gives 0 (evaluateParameterSinks does not write it).
float evaluateBlock(const FlowChartBlock* block);
// Stores every sink's value in its parameter, in list order, so a parameter source sees what an
// earlier sink of the same call wrote; a sink without input writes nothing. The values are those of
// evaluateBlock on each sink in turn, but a block shared by many charts that reach no deeper than
// kMaxChartDepth is evaluated once per call while its value cannot change from chart to chart.
void evaluateParameterSinks();
// How many times the last evaluateParameterSinks call reached a block while it surveyed its charts
// (before a chart is evaluated, its blocks are surveyed for how deep it reaches and which shared
// blocks' values it may take from an earlier chart). A shared block whose survey finished, or was
// cut short at the depth limit, is not walked again where a later chart reaches it as deep or
// deeper. For tests.
size_t surveyedBlocksOfLastFrame();

float evalSin(const std::vector<float>& values, const FlowChartBlock& block);
float evalMul(const std::vector<float>& values, const FlowChartBlock& block);
float evalSum(const std::vector<float>& values, const FlowChartBlock& block);
// The repeating envelope of a PULSE on its first value x: rises over Raise, holds over Up, falls over
// Lower, then 0 for the rest of each period max(Raise + Up + Lower, Delta), from Start on, for
// Repeats periods of Delta (0: without end). Delta 0 gives 0. So does anything that would not give
// a finite value in [0, 1]: a period that is not positive, settings or x that are not finite, a
// Repeats count outside the int range.
float evalPulse(const std::vector<float>& values, const FlowChartBlock& block);

// Creates the connection record from window `source` to window `target` (only the record: callers
// also append to outputs and inputs).
BlockConnection* connectBlocks(EditorWindow* source, EditorWindow* target);
// found := whether `candidate` (or `origin`) lies upstream of `block`. Pass a null origin. With
// block = the block to become an input and candidate = the receiver, found means a cycle.
void isUpstream(bool& found, const FlowChartBlock* block, const FlowChartBlock* candidate,
                const FlowChartBlock* origin);
// Links `producer` as the next input of `consumer`: the connection, then the outputs and inputs.
void linkBlocks(FlowChartBlock* producer, FlowChartBlock* consumer);

// Releases the block's connections, unlinks it from its neighbours, destroys its window (with its
// properties panel) and frees it. The kind lists are not touched. A deleted block is no longer the
// editor's current block.
void deleteBlock(FlowChartBlock* block);
// Deletes the first block of `list` whose window is `window`, removes it from the list, renumbers
// the later blocks' indexes and rebuilds allBlocks.
void deleteBlockOfWindow(std::vector<FlowChartBlock*>& list, EditorWindow* window);
// Removes a link: frees the connection and unlinks the two blocks it joined.
void disconnectBlocks(BlockConnection* connection);
// Releases the pick number and frees the connection; with unlinkFromSource it also leaves its source
// window's list.
void destroyConnection(BlockConnection* connection, bool unlinkFromSource);
void rebuildAllBlocks();
// Deletes every block and empties every block list (the pick-number lists too).
void deleteAllBlocks();

// One layout of the visible charts, as the chart filters make it: each chart right to left, a block
// at (x, (row + column) * rowStep + y), its k-th input `width / 2 + 80` further left in row
// row + column + k and column column + k; a chart starts two rows below the largest inputs + column
// of the chart before it. Every block that a visible sink reaches within kMaxChartDepth levels is
// placed, so a chart that shares no block with another chart (nor within itself) is always placed
// whole. A block reached again (a shared PULSE, whose paths can be exponentially many) is placed
// again where the later path puts it while an allowance for such repeats lasts: a fixed amount and
// a few per block. A block that only a repeat past the allowance would have brought within the
// depth limit is placed as an input of the block before it on its shortest path from a sink, where
// that block was placed last. Blocks that no visible sink reaches (a PULSE that no chart uses, a
// block not linked yet) stay where they are. Rows and columns are 64-bit: a SUM of millions of
// inputs puts the blocks a thousand levels behind its last input billions of rows down.
class ChartLayout {
 public:
  ChartLayout(size_t blocks, float rowStep, float x, float y);
  // Places the charts of the visible sinks among `sinks`, in order.
  void placeCharts(const std::vector<FlowChartBlock*>& sinks);

 private:
  struct Spot {
    int64_t row;
    int64_t column;
    float x;
  };
  // Places the chart of `sink` from row `row` on; returns the largest inputs + column it reached.
  int64_t placeChart(FlowChartBlock* sink, int64_t row);
  void place(FlowChartBlock* block, const Spot& spot, int depth, int64_t& maxRow);
  // Puts the window of `block` at `spot` and keeps the spot as its last.
  void put(FlowChartBlock* block, const Spot& spot);
  // The spot of input `k` of `block` placed at `spot`.
  static Spot inputSpot(const FlowChartBlock& block, const Spot& spot, size_t k);
  // Places the blocks within the depth limit of a sink that the walks left out: those that the
  // depth limit turned away and that only repeats past the allowance reached again.
  void placeLeftOut(const std::vector<FlowChartBlock*>& sinks);

  std::unordered_map<const FlowChartBlock*, Spot> lastSpots_;
  long repeatsLeft_;
  bool unplacedCutOff_ = false;  // the depth limit turned away a block not placed before
  float rowStep_, x_, y_;
};

int allocateConnectionPickId(BlockConnection* connection);
void releaseConnectionPickId(int number);
BlockConnection* findConnectionByPickId(int number);
