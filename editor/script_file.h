// The script file ("velmora.scr"): parameter defaults, PULSE settings and the flow charts that drive
// scene parameters, as whitespace-separated words in three sections:
//
//   parameter_defaults {
//    <scene key>.<parameter> = ( <value> )
//   }
//   pulses {
//    pulse[ <n> ] = ( <Raise>, <Up>, <Lower>, <Start>, <Repeats>, <Delta> )
//   }
//   parameters {
//    in.<scene key>.<parameter> = <expression>
//   }
//
// An expression is a block name and its argument list in parentheses: "demotime ( )", "float ( 2 )",
// "sin ( x )", "mul ( x , y )", "sum ( x , y )", "out.<scene>.<parameter> ( )" and "pulse[ n ] ( x )"
// for the n-th entry of the pulses section (its argument list is read at its first use; later uses
// share the block). Names and brackets are separate words.
//
// Blocks are made from the template windows of the editor's window set, so the set must be built
// (with the scenes registered) before a script can make blocks; without it the reader still reads
// the defaults and makes nothing else. Free of OpenGL: loadScript can run without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct FlowChartBlock;

// What the reader and the writer say of a chart nested deeper than kMaxChartDepth levels below its
// sink (the sink's input is level 1): "expression nested deeper than 1000 levels". Both go exactly
// that deep, so whatever the writer writes reads back whole.
std::string nestedTooDeepText();

struct ScriptLoadResult {
  bool opened = false;                // the file existed as a regular file and could be opened
  std::vector<std::string> refusals;  // one line per entry refused ("velmora.scr:12: ..."), as printed
  std::string readError;              // the line printed when reading failed part way, else empty
};

// Replaces every flow chart by those of the file at `path`: deletes every block, reads the file,
// sets the listed parameters' values and defaults, makes the PULSE blocks and the charts, and
// applies the chart filters. A sink is made from any template window its id names ("in." or
// "out."). Whatever cannot be used is refused with a line on standard output (also returned):
// unknown parameter, sink or source ids, unknown block names, PULSE entries without six numbers,
// PULSE numbers out of range, links that would close a cycle, nesting deeper than kMaxChartDepth.
// A refusal shows at most about 60 characters of a word, with bytes outside printable ASCII
// written as \xHH; after the first 100 refusals of a file one line says how many more there were.
// A file that holds words but ends before the charts (a misspelt heading: the sections must come
// in this order) gets one more line naming the heading it ends without, at the line of its last word.
// A heading that is the last word counts as in the file, though that word is not processed: the
// line is the same with or without a line end after it.
// A file that cannot be opened gives no blocks and no message. A read error part
// way gives one line naming the file and the reason; what was read before it is kept, as for a file
// that ends there. Never reads more than the file holds. The cost grows in step with the file; a
// stop request (platform/stop_request.h) ends the reading where it is, as the end of the file would.
ScriptLoadResult loadScript(const std::string& path);

// Writes the defaults of every registered scene parameter (their current values), the PULSE
// settings and every sink's chart (sinks without input are left out) to `path`: into a temporary
// file beside it first, then renamed over it, so a failure leaves the old file as it was. False,
// with a line on standard output, when it fails. A chart nested deeper than kMaxChartDepth is
// written down to that depth. Every chart that does not read back whole gets a line on standard
// output naming its sink: one cut where the reader takes the blocks in (not, say, in the inputs of
// a later use of a PULSE, which the reader skips), and one that uses a PULSE the reader gives back
// without all its inputs (its first use in the file was cut, or stands in a list the reader skips).
bool saveScript(const std::string& path);
// The text saveScript writes; with `lostCharts`, a line for each chart that does not read back
// whole goes there: the sink's id and why ("in.performe.cameraZoom: expression nested deeper ...").
std::string scriptText(std::vector<std::string>* lostCharts = nullptr);

// What a reader of the file being written takes of the PULSEs in the charts written so far.
struct PulsesWritten {
  // The PULSE numbers met: the reader counts a number wherever it stands (also inside a list it
  // skips, not past the depth limit), and takes a PULSE's inputs only from the list after its first.
  std::unordered_set<int> numbersMet;
  // The PULSEs whose inputs the reader takes, each with whether it takes them all.
  std::unordered_map<const FlowChartBlock*, bool> inputsTaken;
};
// Writes a block and its inputs as an expression ("sum ( demotime (  ) , float ( 2 )  ) "), down
// to kMaxChartDepth levels below `block`; false when it left out deeper blocks that a reader of
// the expression would take in. `pulsesWritten` holds what was written earlier in the same file
// and takes what this expression adds; null: the expression stands alone.
bool writeExpression(std::ostream& out, const FlowChartBlock* block, PulsesWritten* pulsesWritten = nullptr);
