/*
 * Edits work on a copy of a track's keys: the edit changes the copy and hands commit the lists
 * before and after. commit drops what did not change, puts the new lists in place through apply
 * and records one undo step. undo and redo pass a step between two stacks and apply one side of
 * it. Saving merges the keys into the text of an existing key list, or writes a new one, and then
 * replaces the encoded track file. The row lookups are binary searches, so key lists must stay
 * ascending with no row twice.
 */
#include "sync/track_editor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "fsys/replace_file.h"
#include "sync/recovery.h"
#include "sync/track_text.h"

namespace {

// Enough to undo an afternoon of edits without holding every state forever.
constexpr size_t kMaxUndoSteps = 1000;

using Keys = std::vector<SyncKey>;

// The row is 64-bit so that callers can ask for one past the last row: for 2147483648 no key
// qualifies and the answer is end(), where a 32-bit row would have overflowed.
Keys::iterator firstAtOrAfter(Keys& keys, int64_t row)
{
    return std::lower_bound(keys.begin(), keys.end(), row,
                            [](const SyncKey& key, int64_t r) { return key.row < r; });
}

// Erases the keys of rows first..last (inclusive).
void eraseRows(Keys& keys, int64_t first, int64_t last)
{
    // Needs first <= last + 1, or the two iterators would form a reversed range.
    keys.erase(firstAtOrAfter(keys, first), firstAtOrAfter(keys, last + 1));
}

// Moves the keys at and after `from` by `delta` rows; false when a row would
// leave the 32-bit range.
bool shiftRows(Keys& keys, int64_t from, int64_t delta)
{
    for (auto it = firstAtOrAfter(keys, from); it != keys.end(); ++it) {
        // One delta for all keeps the moved keys in order among themselves. A false answer can
        // leave earlier keys already moved, so this is run on a copy that the caller can throw
        // away.
        const int64_t moved = int64_t(it->row) + delta;
        if (moved < std::numeric_limits<int32_t>::min() || moved > std::numeric_limits<int32_t>::max())
            return false;
        it->row = static_cast<int32_t>(moved);
    }
    return true;
}

// Reads the key list at `path`; `exists` false (and no error) when there is none.
bool readKeyList(const std::string& path, std::string& text, bool& exists, std::string& error)
{
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    exists = std::filesystem::exists(status);
    if (!exists)
        return true;
    if (!std::filesystem::is_regular_file(status)) {
        error = path + " is not a regular file";
        return false;
    }
    // Binary mode keeps \r\n as it is, which the merge needs to find the file's line ending and
    // saveTrack needs to compare old and new text byte for byte.
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

} // namespace

int nextKeyType(int type)
{
    return (type >= SYNC_KEY_STEP && type < SYNC_KEY_RAMP) ? type + 1 : SYNC_KEY_STEP;
}

bool sameKeys(const std::vector<SyncKey>& a, const std::vector<SyncKey>& b)
{
    // Passing both ends makes lists of different length unequal. Comparing bits tells 0 from -0
    // and lets a NaN equal itself, so a track holding one can still count as saved.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SyncKey& x, const SyncKey& y) {
        return x.row == y.row && x.type == y.type && std::memcmp(&x.value, &y.value, sizeof x.value) == 0;
    });
}

TrackEditor::TrackEditor(std::string trackBase, std::string textDirectory)
    : trackBase(std::move(trackBase))
    , textDirectory(std::move(textDirectory))
{
}

int TrackEditor::addTrack(const std::string& name, std::vector<SyncKey> keys)
{
    const int existing = findTrack(name);
    if (existing >= 0)
        return existing;
    EditorTrack track;
    track.name = name;
    track.savedKeys = keys;
    track.keys = std::move(keys);
    tracks.push_back(std::move(track));
    return trackCount() - 1;
}

int TrackEditor::findTrack(const std::string& name) const
{
    for (int i = 0; i < trackCount(); ++i)
        if (tracks[i].name == name)
            return i;
    return -1;
}

// The pointer leads into the track's own list, so it holds only until that track's keys change
// next.
const SyncKey* TrackEditor::keyAt(int track, int row) const
{
    if (!validTrack(track))
        return nullptr;
    const Keys& keys = tracks[track].keys;
    const auto it = std::lower_bound(keys.begin(), keys.end(), row,
                                     [](const SyncKey& key, int r) { return key.row < r; });
    return (it != keys.end() && it->row == row) ? &*it : nullptr;
}

bool TrackEditor::setKey(int track, int row, float value, int type)
{
    if (!validTrack(track) || !sync_key_type_name(type))
        return false;
    Keys keys = tracks[track].keys;
    auto it = firstAtOrAfter(keys, row);
    const SyncKey key{row, value, type};
    if (it != keys.end() && it->row == row)
        *it = key;
    else
        keys.insert(it, key);
    return commit({{track, tracks[track].keys, std::move(keys)}});
}

bool TrackEditor::deleteKey(int track, int row)
{
    if (!validTrack(track))
        return false;
    Keys keys = tracks[track].keys;
    eraseRows(keys, row, row);
    return commit({{track, tracks[track].keys, std::move(keys)}});
}

bool TrackEditor::cycleInterpolation(int track, int row)
{
    const SyncKey* key = keyAt(track, row);
    if (!key)
        return false;
    return setKey(track, row, key->value, nextKeyType(key->type));
}

void TrackEditor::copy(const TrackBlock& block)
{
    clipboard.clear();
    // The height is kept apart from the keys because paste also clears rows that were empty in the
    // block. It is 64-bit since a block over the full row range has 4294967296 rows.
    clipboardRows = int64_t(block.lastRow) - block.firstRow + 1;
    for (int t = block.firstTrack; t <= block.lastTrack; ++t) {
        Keys column;
        if (validTrack(t)) {
            for (const SyncKey& key : tracks[t].keys)
                if (key.row >= block.firstRow && key.row <= block.lastRow)
                    column.push_back(
                        {static_cast<int32_t>(int64_t(key.row) - block.firstRow), key.value, key.type});
        }
        // A column outside the tracks is stored empty, so the columns after it keep their distance
        // from the block's left edge.
        clipboard.push_back(std::move(column));
    }
}

bool TrackEditor::cut(const TrackBlock& block)
{
    // The copy must come first, while the keys still exist. The clipboard is replaced even when
    // the block held no keys and the answer is false.
    copy(block);
    return clearBlock(block);
}

bool TrackEditor::clearBlock(const TrackBlock& block)
{
    Step step;
    for (int t = std::max(block.firstTrack, 0); t <= block.lastTrack && validTrack(t); ++t) {
        Keys keys = tracks[t].keys;
        eraseRows(keys, block.firstRow, block.lastRow);
        step.push_back({t, tracks[t].keys, std::move(keys)});
    }
    return commit(std::move(step));
}

bool TrackEditor::paste(int track, int row)
{
    Step step;
    for (size_t c = 0; c < clipboard.size(); ++c) {
        const int t = track + static_cast<int>(c);
        if (!validTrack(t))
            continue;
        Keys keys = tracks[t].keys;
        // Clears the full height of the copied block, so target keys also vanish in rows where the
        // copy had none.
        eraseRows(keys, row, int64_t(row) + clipboardRows - 1);
        for (const SyncKey& key : clipboard[c]) {
            const int64_t target = int64_t(row) + key.row;
            // Copied rows ascend, so once one is past the range the rest are too. A three-row
            // block pasted at row 2147483646 keeps its rows 0 and 1 and loses row 2.
            if (target > std::numeric_limits<int32_t>::max())
                break;
            keys.insert(firstAtOrAfter(keys, target), {static_cast<int32_t>(target), key.value, key.type});
        }
        step.push_back({t, tracks[t].keys, std::move(keys)});
    }
    return commit(std::move(step));
}

bool TrackEditor::insertRows(int firstTrack, int lastTrack, int row, int count)
{
    if (count <= 0)
        return false;
    Step step;
    for (int t = std::max(firstTrack, 0); t <= lastTrack && validTrack(t); ++t) {
        Keys keys = tracks[t].keys;
        // Nothing has been committed yet, so one track that would overflow cancels the insertion
        // for all of them.
        if (!shiftRows(keys, row, count))
            return false;
        step.push_back({t, tracks[t].keys, std::move(keys)});
    }
    return commit(std::move(step));
}

bool TrackEditor::removeRows(int firstTrack, int lastTrack, int row, int count)
{
    if (count <= 0)
        return false;
    Step step;
    for (int t = std::max(firstTrack, 0); t <= lastTrack && validTrack(t); ++t) {
        Keys keys = tracks[t].keys;
        // Erasing comes first to free the rows the others move into. With row 10 and count 3, rows
        // 10 to 12 go and the key at 13 lands on 10.
        eraseRows(keys, row, int64_t(row) + count - 1);
        shiftRows(keys, int64_t(row) + count, -int64_t(count)); // moves up into freed rows: stays in range
        step.push_back({t, tracks[t].keys, std::move(keys)});
    }
    return commit(std::move(step));
}

bool TrackEditor::setTrackKeys(int track, std::vector<SyncKey> keys)
{
    if (!validTrack(track))
        return false;
    // The list is taken as it comes, without sorting, so the caller must supply ascending rows
    // without duplicates.
    return commit({{track, tracks[track].keys, std::move(keys)}});
}

void TrackEditor::beginGroup()
{
    if (groupOpen)
        return;
    groupOpen = true;
    groupHasStep = false;
}

void TrackEditor::endGroup()
{
    groupOpen = false;
    groupHasStep = false;
}

bool TrackEditor::undo()
{
    // The group ends first because groupHasStep refers to undoSteps.back(); once that step is
    // popped, a later edit would otherwise join an unrelated one.
    endGroup();
    if (undoSteps.empty())
        return false;
    Step step = std::move(undoSteps.back());
    undoSteps.pop_back();
    apply(step, false);
    redoSteps.push_back(std::move(step));
    return true;
}

bool TrackEditor::redo()
{
    endGroup();
    if (redoSteps.empty())
        return false;
    Step step = std::move(redoSteps.back());
    redoSteps.pop_back();
    apply(step, true);
    // Needs no size check: redo can only return steps that undo took off this stack, and a new
    // edit empties redoSteps.
    undoSteps.push_back(std::move(step));
    return true;
}

bool TrackEditor::reloadTrack(int track, std::vector<SyncKey> keys)
{
    if (!validTrack(track))
        return false;
    if (sameKeys(tracks[track].savedKeys, keys))
        return true; // what was saved, coming back: nothing new on disk
    if (tracks[track].dirty())
        return false;
    if (sameKeys(tracks[track].keys, keys))
        return true; // our own save coming back
    // The file is the truth now; earlier steps would undo into a state nobody saved.
    endGroup();
    // A step can span several tracks, so both stacks are emptied whole, which also drops the steps
    // of tracks that were not reloaded.
    undoSteps.clear();
    redoSteps.clear();
    tracks[track].savedKeys = keys;
    tracks[track].keys = std::move(keys);
    tracks[track].unsaved = false;
    if (onKeysChanged)
        onKeysChanged(track);
    return true;
}

bool TrackEditor::dirty() const
{
    return std::any_of(tracks.begin(), tracks.end(), [](const EditorTrack& t) { return t.dirty(); });
}

int TrackEditor::save(std::vector<std::string>& errors)
{
    int written = 0;
    for (EditorTrack& track : tracks) {
        if (!track.dirty())
            continue;
        std::string error;
        if (!saveTrack(track, error)) {
            errors.push_back(error);
            continue;
        }
        // Reached only when both files are written. The undo steps stay, so undoing past a save
        // makes the track dirty again.
        track.savedKeys = track.keys;
        track.unsaved = false;
        ++written;
    }
    return written;
}

bool TrackEditor::saveTrack(EditorTrack& track, std::string& error)
{
    const std::string textPath = textFilePath(track.name);
    std::string oldText;
    bool hadText = false;
    if (!readKeyList(textPath, oldText, hadText, error))
        return false;
    std::string newText;
    if (hadText) {
        MergedTrackText merged = mergeTrackText(oldText, track.keys, textPath);
        if (!merged.errors.empty()) {
            error = merged.errors.front();
            if (merged.errors.size() > 1)
                error += " (and " + std::to_string(merged.errors.size() - 1) + " more)";
            error += "; the track " + track.name + " stays unsaved until the key list is fixed";
            return false;
        }
        newText = std::move(merged.text);
    } else {
        newText = formatTrackText(track.keys);
    }
    // The key list first: the track file is never written without it.
    if ((!hadText || newText != oldText) && !fsys::replaceFile(textPath, newText, error))
        return false;
    const std::vector<unsigned char> encoded = sync_encode_track(track.keys);
    std::string trackError;
    if (fsys::replaceFile(trackFilePath(track.name), std::string(encoded.begin(), encoded.end()), trackError))
        return true;
    std::string undoError;
    // Three cases: the key list was not touched and needs nothing, an existing one gets its old
    // text back, and one created just now is removed.
    const bool putBack = (!hadText || newText != oldText)
        ? (hadText ? fsys::replaceFile(textPath, oldText, undoError) : std::remove(textPath.c_str()) == 0)
        : true;
    error = trackError + (putBack ? "; " + textPath + " was left as it was"
                                  : "; and " + textPath + " could not be put back: " + undoError);
    return false;
}

std::string TrackEditor::recoveryText(const std::string& project) const
{
    std::vector<RecoveredTrack> changed;
    for (const EditorTrack& track : tracks)
        if (track.dirty())
            changed.push_back({track.name, track.keys});
    return formatRecovery(project, changed);
}

bool TrackEditor::writeRecovery(const std::string& path, std::string& error) const
{
    std::error_code ignored;
    const std::filesystem::path here = std::filesystem::current_path(ignored);
    return fsys::replaceFile(path, recoveryText(here.string()), error);
}

std::string TrackEditor::trackFilePath(const std::string& name) const
{
    return trackBase + "_" + name + ".track";
}

std::string TrackEditor::textFilePath(const std::string& name) const
{
    return textDirectory + "/" + name + ".txt";
}

bool TrackEditor::commit(Step step)
{
    // Filtering comes before everything else, so an edit without effect leaves the redo steps
    // alone.
    std::erase_if(step, [](const Change& change) { return sameKeys(change.before, change.after); });
    if (step.empty())
        return false;
    apply(step, true);
    // The redo steps were recorded against keys that this edit has just replaced.
    redoSteps.clear();
    if (groupOpen && groupHasStep && !undoSteps.empty()) {
        // Joins the group's step: each track's first `before` and last `after`.
        Step& group = undoSteps.back();
        for (Change& change : step) {
            auto same = std::find_if(group.begin(), group.end(),
                                     [&](const Change& c) { return c.track == change.track; });
            // Edits from 1 to 2 and then from 2 to 3 on one track become a single change from 1 to
            // 3.
            if (same != group.end())
                same->after = std::move(change.after);
            else
                group.push_back(std::move(change));
        }
        // An edit taken back within the group cancels out here. The answer is still true, as the
        // keys did change, and if nothing is left the group's next edit starts a new step.
        std::erase_if(group, [](const Change& change) { return sameKeys(change.before, change.after); });
        if (group.empty()) {
            undoSteps.pop_back();
            groupHasStep = false;
        }
        return true;
    }
    undoSteps.push_back(std::move(step));
    groupHasStep = groupOpen;
    if (undoSteps.size() > kMaxUndoSteps)
        undoSteps.erase(undoSteps.begin());
    return true;
}

void TrackEditor::apply(const Step& step, bool forward)
{
    for (const Change& change : step) {
        EditorTrack& track = tracks[change.track];
        track.keys = forward ? change.after : change.before;
        // Compared afresh instead of set to true, so undoing back to the saved keys makes the
        // track clean.
        track.unsaved = !sameKeys(track.keys, track.savedKeys);
        if (onKeysChanged)
            onKeysChanged(change.track);
    }
}
