// What the sync editor shows, for scripts and end-to-end tests: the grid's
// state after the last frame, read without looking at pixels.
#pragma once

#include <string>

class DebugPlayer;

// A list of names and values (a Tcl dict): row, column (the selected track),
// columns (those in view), rows (first and last in view), block (tracks and
// rows, or empty), bookmarks, folded (groups), lines (bar and pattern lines in
// view), markedRows (bookmarks in view), tempo (bpm, rows per beat, beats per
// bar, rows per pattern), waveformRows (rows showing the waveform), curves
// (tracks in the curve view), entry (none, value or row) and typed, prompt
// (none, quit or restore), help, docked and picture (x y width height).
std::string syncEditorView(DebugPlayer& player, std::string& commandError);
