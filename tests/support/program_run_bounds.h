// Test support: how long tests wait for the steps of a run of the sanitized programs on the generated
// data. Each bound covers the step on a machine whose every core is shared: ./check running a test on
// each of six cores that two busy processes share as well, where a program's start to "start." took
// over 120 s and one to its first report over 180 s, against 26 s and 14 s at worst on two cores each
// shared with one busy process. A program that
// hangs fails its test within the bound of the step it hangs in.
#pragma once

// The start to the capability report, the first window or the settings dialog (14 s at worst), and
// a picture the dialog draws after a click.
constexpr int kProgramWindowTimeoutMs = 300000;
// The start to "start." or the frame loop's first picture, the demo's data loaded (26 s at worst). A
// run that ends before the demo plays (a refused driver, a gone output reader) ends within it too.
constexpr int kProgramStartTimeoutMs = 300000;
// The end after Escape, "End", a close request or a stop signal: the exit path shuts audio, SDL and
// the leak check down (13 s at worst).
constexpr int kProgramEndTimeoutMs = 120000;
// A run of the whole demo with Up held, 1.5 s of demo time a frame: about 180 frames of 320 x 240
// (47 s at worst for a whole test, its start included).
constexpr int kRunToTheEndTimeoutMs = 300000;
