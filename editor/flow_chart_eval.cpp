// Evaluating the flow charts into the scene parameters.
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "engine/fade.h"

namespace {

float firstValue(const std::vector<float>& values) { return values.empty() ? 0.0f : values.front(); }

// A sink without input leaves its parameter as it is.
bool writesItsParameter(const FlowChartBlock* sink) {
  return !sink->inputs.empty() && sink->window && sink->window->value;
}

// What evaluating a block gave, with what decides where else that value may be used.
struct Outcome {
  float value = 0;
  int height = 0;         // levels below the block that the evaluation went through
  bool changing = false;  // it read a parameter that a sink of this frame writes
};

// The evaluation of one frame's charts, one chart at a time, giving the values that evaluating each
// chart alone in turn gives.
//
// Within a chart a block that feeds several consumers (a shared PULSE) gives every one of them the
// value of its first use, so a chart sharing blocks through many levels costs one visit per block.
// A later chart of the frame takes that value too where it cannot differ from what the chart alone
// would compute: no sink of the frame writes a parameter it read; its evaluation cut nothing short
// at kMaxChartDepth and would not from the depth where the later chart reaches it; and the later
// chart has cut nothing short so far (its own values then stand, as when it is evaluated alone).
// So a PULSE shared by every chart is evaluated once per frame, not once per chart.
class Evaluation {
 public:
  // The value pointers that a sink of this frame writes.
  void noteWrittenPointers(const std::vector<FlowChartBlock*>& sinks) {
    for (const FlowChartBlock* sink : sinks) {
      if (writesItsParameter(sink)) written_.insert(sink->window->value);
    }
  }

  float chartValue(const FlowChartBlock* sink) {
    ++chart_;
    chartCut_ = false;
    return value(sink, 0).value;
  }

 private:
  struct Known {
    unsigned chart = 0;  // the chart whose evaluation gave `inChart` (0: none yet)
    Outcome inChart;
    bool inFrame = false;  // `inFrameOutcome` holds for every later chart of the frame
    Outcome inFrameOutcome;
  };

  Outcome value(const FlowChartBlock* block, int depth) {
    if (depth > kMaxChartDepth) {
      chartCut_ = true;
      return Outcome();
    }
    const bool isShared = block->outputs.size() > 1;
    Known* known = nullptr;
    if (isShared) {
      known = &known_[block];
      if (known->chart == chart_) return known->inChart;
      if (known->inFrame && !chartCut_ && depth + known->inFrameOutcome.height <= kMaxChartDepth) {
        known->chart = chart_;
        known->inChart = known->inFrameOutcome;
        return known->inChart;
      }
    }
    Outcome outcome;
    std::vector<float> values;
    values.reserve(block->inputs.size());
    for (const FlowChartBlock* input : block->inputs) {
      const Outcome in = value(input, depth + 1);
      values.push_back(in.value);
      outcome.height = std::max(outcome.height, in.height + 1);
      outcome.changing = outcome.changing || in.changing;
    }
    if (block->maxOutputs == 0) {
      outcome.value = firstValue(values);
    } else if (block->evaluate) {
      outcome.value = block->evaluate(values, *block);
    } else if (block->window && block->window->value) {
      outcome.value = *block->window->value;
      outcome.changing = written_.count(block->window->value) != 0;
    } else {
      outcome.value = block->constant;
    }
    if (known) {
      known->chart = chart_;
      known->inChart = outcome;
      // A value cut short sets chartCut_ on its way.
      if (!outcome.changing && !chartCut_) {
        known->inFrame = true;
        known->inFrameOutcome = outcome;
      }
    }
    return outcome;
  }

  std::unordered_map<const FlowChartBlock*, Known> known_;
  std::unordered_set<const float*> written_;
  unsigned chart_ = 0;
  bool chartCut_ = false;  // the chart being evaluated has cut something short
};

}  // namespace

float evaluateBlock(const FlowChartBlock* block) {
  Evaluation evaluation;
  return evaluation.chartValue(block);
}

void evaluateParameterSinks() {
  Evaluation evaluation;
  evaluation.noteWrittenPointers(parameterSinks);
  for (const FlowChartBlock* sink : parameterSinks) {
    if (writesItsParameter(sink)) *sink->window->value = evaluation.chartValue(sink);
  }
}

float evalSin(const std::vector<float>& values, const FlowChartBlock&) { return std::sin(firstValue(values)); }

float evalMul(const std::vector<float>& values, const FlowChartBlock&) {
  float product = 1.0f;
  for (float v : values) product *= v;
  return product;
}

float evalSum(const std::vector<float>& values, const FlowChartBlock&) {
  float sum = 0.0f;
  for (float v : values) sum += v;
  return sum;
}

float evalPulse(const std::vector<float>& values, const FlowChartBlock& block) {
  if (block.params.size() < 6) return 0.0f;
  const float x = firstValue(values);
  const float r = block.params[kPulseRaise], u = block.params[kPulseUp], l = block.params[kPulseLower];
  const float s = block.params[kPulseStart], repeats = block.params[kPulseRepeats];
  const float d = block.params[kPulseDelta];
  for (float v : {x, r, u, l, s, repeats, d}) {
    if (!std::isfinite(v)) return 0.0f;
  }
  const float period = r + u + l > d ? r + u + l : d;
  if (d == 0.0f || !(period > 0.0f) || !std::isfinite(period)) return 0.0f;
  // A count that an int cannot hold is out of range.
  if (!(repeats > static_cast<float>(INT_MIN) && repeats < static_cast<float>(INT_MAX))) return 0.0f;
  const float inv = 1.0f / period;
  const float phase = (x - s) * inv;

  Fade envelope;
  envelope.start = 0.0f;
  envelope.outStart = (r + u) * inv;
  envelope.length = r * inv;
  envelope.outLength = l * inv;
  envelope.lengthScale = 1.0f;

  const int n = static_cast<int>(repeats);
  if (n != 0 && (x < s || x > s + static_cast<float>(n) * d)) return 0.0f;
  if (!std::isfinite(phase)) return 0.0f;
  const float result = std::sqrt(envelope.smoothInOut(phase - std::trunc(phase), 1.0f, 1.0f));
  return std::isfinite(result) ? result : 0.0f;
}
