// The sync editor's operations as script commands, so keys can be generated from
// code and tests can edit without a mouse. Each names a track by its parameter
// and, when it cannot do what it was asked, leaves the reason in `commandError`
// (the binding turns it into a script error).
#pragma once

#include <string>

class DebugPlayer;

// Edits made by these commands between two frames (all of one console
// command, all of a script's loop) are one undo step.

// Sets the key at `row` (replacing one there) with an interpolation by name:
// step, linear, smooth or ramp. A row outside the song is refused with a
// message naming the song's rows.
void syncEditorSetKey(DebugPlayer& player, const std::string& track, int row, float value,
                      const std::string& interpolation, std::string& commandError);
// Deletes the key at `row`; false when there was none.
bool syncEditorDeleteKey(DebugPlayer& player, const std::string& track, int row, std::string& commandError);
// Writes every changed track (track file and key list); the number written.
int syncEditorSave(DebugPlayer& player, std::string& commandError);
// False when there was nothing to undo (redo).
bool syncEditorUndo(DebugPlayer& player, std::string& commandError);
bool syncEditorRedo(DebugPlayer& player, std::string& commandError);
// True while some track has unsaved changes.
bool syncEditorIsDirty(DebugPlayer& player, std::string& commandError);
// The track's keys as a list of {row value interpolation}, ascending by row;
// values in their shortest exact form.
std::string syncEditorListKeys(DebugPlayer& player, const std::string& track, std::string& commandError);
// Deletes every key of the track; the number deleted.
int syncEditorClearTrack(DebugPlayer& player, const std::string& track, std::string& commandError);
// The editor's tracks, in column order.
std::string syncEditorTracks(DebugPlayer& player, std::string& commandError);
// Recovery files of earlier runs not yet restored or dismissed, newest first.
std::string syncEditorRecoveryFiles(DebugPlayer& player, std::string& commandError);
// Restores a recovery file's tracks as unsaved edits (one undo step).
void syncEditorRestoreRecovery(DebugPlayer& player, const std::string& path, std::string& commandError);
// Leaves a recovery file alone from now on.
void syncEditorDismissRecovery(DebugPlayer& player, const std::string& path, std::string& commandError);
// The live reload errors on screen, one "file: message" block per failed file;
// empty when there are none.
std::string syncEditorReloadErrors(DebugPlayer& player, std::string& commandError);

// Reload of the scripts in authoring mode: the script that runs the frame loop
// watches its own files, asks each frame whether one changed, and reports an
// error of its rebuild (with file and line) to the panel of reload errors; an
// empty message clears the scripts' errors.
void scriptReloadWatch(DebugPlayer& player, const std::string& path, std::string& commandError);
bool scriptReloadPending(DebugPlayer& player, std::string& commandError);
void scriptReloadReport(DebugPlayer& player, const std::string& path, const std::string& message,
                        std::string& commandError);
