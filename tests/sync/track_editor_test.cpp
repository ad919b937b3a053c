// The sync editor's model: edits and their undo and redo, dirty tracking, saving
// both files, and the recovery file (a save killed half-way:
// track_editor_posix_test.cpp).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fsys/replace_file.h"
#include "track/recovery.h"
#include "saved_tracks.h"
#include "support/temp_dir.h"
#include "track/track.h"
#include "track/track_editor.h"
#include "track/track_text.h"

namespace {

using ::testing::HasSubstr;
using Keys = std::vector<SyncKey>;

// One-letter names keep a whole key list on one line of the tables below.
constexpr int S = SYNC_KEY_STEP;
constexpr int L = SYNC_KEY_LINEAR;
constexpr int M = SYNC_KEY_SMOOTH;
constexpr int R = SYNC_KEY_RAMP;

// Key lists are compared as text so that a mismatch prints both lists in readable form. The
// comparison is only as exact as the formatter, so tests that care about every bit of a value also
// call sameKeys.
std::string show(const Keys& keys)
{
    return formatTrackText(keys);
}

// One row of the edit table. The two key lists are the complete state of both tracks after the
// edit, not a difference, so an edit that touches the wrong track fails as well.
struct Edit {
    const char* what;
    std::function<bool(TrackEditor&)> apply;
    Keys a; // both tracks afterwards
    Keys b;
};

} // namespace

// Runs one table three times: forwards through the edits, backwards with undo, forwards again with
// redo. Each pass compares both tracks with the recorded states.
TEST(TrackEditor, EditsUndoAndRedoStepByStep)
{
    TrackEditor editor("unused/trak", "unused");
    ASSERT_EQ(editor.addTrack("a", {{0, 1.0f, L}, {8, 2.0f, S}}), 0);
    ASSERT_EQ(editor.addTrack("b", {{4, 5.0f, R}}), 1);
    EXPECT_EQ(editor.addTrack("a", {}), 0) << "a known name answers its index and keeps its keys";

    // The same keys as were added above. That they still match after the second addTrack of "a"
    // with an empty list shows that the call left them alone.
    const Keys a0 = {{0, 1.0f, L}, {8, 2.0f, S}};
    const Keys b0 = {{4, 5.0f, R}};
    // The order of the rows matters: each edit starts from the keys and the clipboard that the
    // rows above left. Inserting 2 rows at row 4 moves keys at or below it, so 4, 8, 16 and 20
    // become 6, 10, 18 and 22. Removing 6 rows from row 5 drops the keys at 6 and 10 and moves 18
    // and 22 up to 12 and 16; in the second track 20 becomes 14.
    const std::vector<Edit> edits = {
        {"set a new key between two",
         [](TrackEditor& e) { return e.setKey(0, 4, 1.5f, M); },
         {{0, 1.0f, L}, {4, 1.5f, M}, {8, 2.0f, S}},
         b0},
        {"replace a key's value and type",
         [](TrackEditor& e) { return e.setKey(0, 4, -3.0f, S); },
         {{0, 1.0f, L}, {4, -3.0f, S}, {8, 2.0f, S}},
         b0},
        {"cycle step to linear",
         [](TrackEditor& e) { return e.cycleInterpolation(0, 4); },
         {{0, 1.0f, L}, {4, -3.0f, L}, {8, 2.0f, S}},
         b0},
        {"cycle ramp back to step",
         [](TrackEditor& e) { return e.cycleInterpolation(1, 4); },
         {{0, 1.0f, L}, {4, -3.0f, L}, {8, 2.0f, S}},
         {{4, 5.0f, S}}},
        {"copy rows 0..4 of both, paste at row 16",
         [](TrackEditor& e) {
             // The block is first track, last track, first row, last row, with both ends included.
             // Pasting at row 16 adds 16 to each copied row: 0 and 4 land on 16 and 20 in the
             // first track, and 4 lands on 20 in the second.
             e.copy({0, 1, 0, 4});
             return e.paste(0, 16);
         },
         {{0, 1.0f, L}, {4, -3.0f, L}, {8, 2.0f, S}, {16, 1.0f, L}, {20, -3.0f, L}},
         {{4, 5.0f, S}, {20, 5.0f, S}}},
        {"insert 2 rows at row 4 of a only",
         [](TrackEditor& e) { return e.insertRows(0, 0, 4, 2); },
         {{0, 1.0f, L}, {6, -3.0f, L}, {10, 2.0f, S}, {18, 1.0f, L}, {22, -3.0f, L}},
         {{4, 5.0f, S}, {20, 5.0f, S}}},
        {"remove rows 5..10 of both: the key at 6 and 10 go, the rest moves up",
         [](TrackEditor& e) { return e.removeRows(0, 1, 5, 6); },
         {{0, 1.0f, L}, {12, 1.0f, L}, {16, -3.0f, L}},
         {{4, 5.0f, S}, {14, 5.0f, S}}},
        {"cut rows 10..20 of b",
         [](TrackEditor& e) {
             // Takes the key at row 14 out of b, which sits 4 rows into the block. The next edit
             // pastes the block at row 0 of a, so the key lands on row 4. The block is 11 rows
             // high, and its empty rows count too: they clear the old key at row 0, while 12 and
             // 16 lie outside.
             return e.cut({1, 1, 10, 20});
         },
         {{0, 1.0f, L}, {12, 1.0f, L}, {16, -3.0f, L}},
         {{4, 5.0f, S}}},
        {"paste the cut column into a at row 0: rows 0..10 replaced",
         [](TrackEditor& e) { return e.paste(0, 0); },
         {{4, 5.0f, S}, {12, 1.0f, L}, {16, -3.0f, L}},
         {{4, 5.0f, S}}},
        {"delete a key",
         [](TrackEditor& e) { return e.deleteKey(0, 12); },
         {{4, 5.0f, S}, {16, -3.0f, L}},
         {{4, 5.0f, S}}},
    };

    // states[0] is the state before any edit and states[i] the one after edits[i - 1], so there is
    // one more state than there are edits.
    std::vector<std::pair<Keys, Keys>> states = {{a0, b0}};
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // Fatal on failure, because the later rows would otherwise start from the wrong keys and
        // fail for no reason of their own.
        ASSERT_TRUE(edit.apply(editor));
        EXPECT_EQ(show(editor.track(0).keys), show(edit.a));
        EXPECT_EQ(show(editor.track(1).keys), show(edit.b));
        states.emplace_back(edit.a, edit.b);
    }
    // Undoing edit i - 1 must bring back states[i - 1]. Stopping at i == 1 keeps the index of the
    // edit from going below zero.
    for (size_t i = states.size() - 1; i > 0; --i) {
        SCOPED_TRACE(std::string("undo ") + edits[i - 1].what);
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(show(editor.track(0).keys), show(states[i - 1].first));
        EXPECT_EQ(show(editor.track(1).keys), show(states[i - 1].second));
    }
    // As many undos as edits have used up the history, so adding the two tracks was not recorded
    // as a step.
    EXPECT_FALSE(editor.undo());
    EXPECT_FALSE(editor.dirty()) << "everything undone is the loaded state again";
    for (size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE(std::string("redo ") + edits[i - 1].what);
        ASSERT_TRUE(editor.redo());
        EXPECT_EQ(show(editor.track(0).keys), show(states[i].first));
        EXPECT_EQ(show(editor.track(1).keys), show(states[i].second));
    }
    EXPECT_FALSE(editor.redo());
    EXPECT_TRUE(editor.dirty());

    // A new edit after an undo drops what could have been redone.
    ASSERT_TRUE(editor.undo());
    // The undo just above left one step to redo. This edit is on the other track and still drops
    // it, so the history is shared by the tracks and not kept for each.
    ASSERT_TRUE(editor.setKey(1, 0, 9.0f, L));
    EXPECT_FALSE(editor.redo());
}

// An edit that returns false must leave no trace: no undo step, no notification and no dirty
// state. The checks after the refused calls cover all of them together.
TEST(TrackEditor, EditsThatChangeNothingAreNoUndoSteps)
{
    TrackEditor editor("unused/trak", "unused");
    editor.addTrack("a", {{0, 1.0f, L}});
    // The callback is set after addTrack, so the counter sees only the edits that follow.
    int notified = 0;
    editor.onKeysChanged = [&](int) { ++notified; };
    EXPECT_FALSE(editor.setKey(0, 0, 1.0f, L)) << "the same key again";
    EXPECT_FALSE(editor.deleteKey(0, 5)) << "no key there";
    EXPECT_FALSE(editor.cycleInterpolation(0, 5));
    EXPECT_FALSE(editor.setKey(0, 3, 1.0f, 7)) << "no such interpolation";
    EXPECT_FALSE(editor.setKey(2, 3, 1.0f, L)) << "no such track";
    EXPECT_FALSE(editor.insertRows(0, 0, 4, 3)) << "nothing below row 4 to move";
    // The key at row 0 is in the range to move here, but moving it by 0 rows changes nothing.
    EXPECT_FALSE(editor.insertRows(0, 0, 0, 0));
    EXPECT_FALSE(editor.paste(0, 0)) << "empty clipboard";
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(editor.dirty());

    // One changed value gives one notification and a dirty editor. Setting the old value again is
    // an edit like any other, yet the editor is clean after it: dirty depends on the keys, not on
    // how many edits were made.
    ASSERT_TRUE(editor.setKey(0, 0, 2.0f, L));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(editor.dirty());
    ASSERT_TRUE(editor.setKey(0, 0, 1.0f, L));
    EXPECT_FALSE(editor.dirty()) << "edited back to what is on disk";
}

TEST(TrackEditor, RowsNeverLeaveThe32BitRange)
{
    TrackEditor editor("unused/trak", "unused");
    // The last key has just one row left below it, so a move by more than 1 would overflow a
    // 32-bit row.
    editor.addTrack("a", {{0, 1.0f, L}, {3, 7.0f, L}, {INT32_MAX - 1, 2.0f, L}});
    // The insert is refused as a whole: the keys at 0 and 3, which had room to move, are still in
    // place in the list compared below.
    EXPECT_FALSE(editor.insertRows(0, 0, 0, 5)) << "the last key would pass INT32_MAX";
    EXPECT_EQ(editor.track(0).keys.back().row, INT32_MAX - 1);
    // The block holds keys 0 and 3 rows from its start. Pasted at INT32_MAX - 1, the first
    // replaces the value 2 with 1, and the second would need row INT32_MAX + 2. One key that fits
    // is enough for the paste to count as an edit.
    editor.copy({0, 0, 0, 3});
    ASSERT_TRUE(editor.paste(0, INT32_MAX - 1));
    EXPECT_EQ(show(editor.track(0).keys), show({{0, 1.0f, L}, {3, 7.0f, L}, {INT32_MAX - 1, 1.0f, L}}))
        << "the pasted key that would land past INT32_MAX is dropped";
    // Rows 0 to INT32_MAX are 2^31 rows, a height that does not fit in an int. Pasted at row 10,
    // the keys from 0 and 3 land on 10 and 13. The copied last key would pass the end and is
    // dropped, and the one already there goes because it lies in the replaced range.
    editor.copy({0, 0, 0, INT32_MAX});
    ASSERT_TRUE(editor.paste(0, 10)) << "a block of every row";
    EXPECT_EQ(show(editor.track(0).keys), show({{0, 1.0f, L}, {3, 7.0f, L}, {10, 1.0f, L}, {13, 7.0f, L}}));
}

TEST(TrackEditor, SaveWritesBothFilesWithTheSameKeys)
{
    TempDir dir;
    TrackEditor editor(dir.str("trak"), dir.str("src"));
    std::filesystem::create_directories(dir.str("src"));
    // One track starts empty and gets edits, the other has keys but no edits, so the save has one
    // track to write and one to skip.
    editor.addTrack("fade", {});
    editor.addTrack("untouched", {{0, 1.0f, S}});
    // Values that need every digit to come back bit for bit.
    ASSERT_TRUE(editor.setKey(0, 0, 0.1f, M));
    ASSERT_TRUE(editor.setKey(0, 17, -1.0e-7f, R));
    // This value is close under the largest finite float, about 3.4028e38, so the text must not
    // round it up past the range.
    ASSERT_TRUE(editor.setKey(0, 300, 3.4e38f, S));
    ASSERT_TRUE(editor.dirty());

    std::vector<std::string> errors;
    // save returns the number of tracks written, not the number of files: one track here stands
    // for a track file and a key list.
    EXPECT_EQ(editor.save(errors), 1);
    // The message is only evaluated when the check fails, which means there is an error to show;
    // front() is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(editor.dirty());
    EXPECT_FALSE(std::filesystem::exists(dir.str("trak_untouched.track")))
        << "only changed tracks are written";

    // A copy, so the files are compared with the keys as they were saved, whatever happens to the
    // editor later.
    const Keys keys = editor.track(0).keys;
    EXPECT_EQ(show(loadTrackFile(dir.str("trak_fade.track"))), show(keys));
    EXPECT_EQ(show(loadTextFile(dir.str("src/fade.txt"))), show(keys));
    // The text comparison above gives the readable message. This one looks at the keys themselves,
    // so a formatter that rounds both sides alike cannot hide a lost digit.
    EXPECT_TRUE(sameKeys(loadTrackFile(dir.str("trak_fade.track")), keys));
    EXPECT_TRUE(sameKeys(loadTextFile(dir.str("src/fade.txt")), keys));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_THAT(entry.path().string(), ::testing::Not(HasSubstr(".tmp-")))
            << "temporary file left behind";

    // The file coming back through live reload is our own save: nothing changes.
    EXPECT_TRUE(editor.reloadTrack(0, loadTrackFile(dir.str("trak_fade.track"))));
    // Reloading equal keys is accepted and leaves the history in place, so the author can still
    // undo after a save.
    EXPECT_TRUE(editor.canUndo());
}

TEST(TrackEditor, ASaveThatFailsKeepsTheTrackChanged)
{
    TempDir dir;
    // A file where the key lists' directory should be: it cannot be made.
    dir.write("blocked", "a file");
    // The key lists' directory would have to lie below a plain file, so creating it fails whatever
    // the user's permissions are.
    TrackEditor editor(dir.str("trak"), dir.str("blocked/texts"));
    editor.addTrack("fade", {});
    ASSERT_TRUE(editor.setKey(0, 0, 1.0f, L));
    std::vector<std::string> errors;
    // A failed track is left out of the count and reported through errors, one message that names
    // the path. The editor stays dirty, so the edit is not mistaken for a saved one.
    EXPECT_EQ(editor.save(errors), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("blocked"));
    EXPECT_TRUE(editor.dirty());
}

TEST(TrackEditor, ReloadFromDiskReplacesKeysUnlessThereAreUnsavedEdits)
{
    TrackEditor editor("unused/trak", "unused");
    editor.addTrack("a", {{0, 1.0f, L}});
    std::vector<int> notified;
    editor.onKeysChanged = [&](int track) { notified.push_back(track); };

    // With no unsaved edits the new keys become both the current and the saved state, which is why
    // the editor is not dirty afterwards.
    EXPECT_TRUE(editor.reloadTrack(0, {{0, 4.0f, S}, {8, 5.0f, S}}));
    EXPECT_EQ(show(editor.track(0).keys), show({{0, 4.0f, S}, {8, 5.0f, S}}));
    EXPECT_FALSE(editor.dirty()) << "what is on disk is the saved state";
    // This list has one element, the track index 0: exactly one notification came, and for the
    // right track.
    EXPECT_EQ(notified, std::vector<int>{0});

    ASSERT_TRUE(editor.setKey(0, 2, 1.0f, L));
    // The edit at row 2 makes the track differ from its saved state, so the reload is refused with
    // false. The 3 keys left are those at rows 0, 2 and 8.
    EXPECT_FALSE(editor.reloadTrack(0, {{0, 6.0f, S}}));
    EXPECT_EQ(editor.track(0).keys.size(), 3u) << "the author's unsaved keys stay";
}

TEST(TrackEditor, RecoveryFileHoldsTheChangedTracksAsKeyLists)
{
    TempDir dir;
    TrackEditor editor(dir.str("trak"), dir.str("src"));
    editor.addTrack("fade", {});
    editor.addTrack("cam_x", {{0, 1.0f, L}});
    // This name is searched for as a plain substring of the whole recovery file, so the word must
    // not appear in the file's fixed text either.
    editor.addTrack("clean", {{0, 2.0f, L}});
    ASSERT_TRUE(editor.setKey(0, 16, 0.75f, S));
    ASSERT_TRUE(editor.setKey(1, 32, -2.0f, R));

    std::string error;
    ASSERT_TRUE(editor.writeRecovery(dir.str("unsaved.txt"), error)) << error;
    const std::string text = readAll(dir.str("unsaved.txt"));
    EXPECT_THAT(text, HasSubstr("# track fade"));
    EXPECT_THAT(text, HasSubstr("# track cam_x"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("clean")));
    // Headings are comments: each section is a key list tracktool reads.
    const size_t camAt = text.find("# track cam_x");
    // The split relies on the sections being in track order: all that comes before the heading of
    // cam_x belongs to fade, including anything above the first heading.
    const TrackText fade = parseTrackText(text.substr(0, camAt), "unsaved.txt");
    const TrackText cam = parseTrackText(text.substr(camAt), "unsaved.txt");
    EXPECT_EQ(show(fade.keys), show(editor.track(0).keys));
    EXPECT_EQ(show(cam.keys), show(editor.track(1).keys));
}

TEST(ReplaceFile, MakesTheMissingDirectoriesOfANewFile)
{
    TempDir dir;
    std::string error;
    // Neither sync nor sync/src exists in the new temporary directory, so both levels have to be
    // made.
    EXPECT_TRUE(fsys::replaceFile(dir.str("sync/src/fade.txt"), "keys", error)) << error;
    EXPECT_EQ(readAll(dir.str("sync/src/fade.txt")), "keys");
}

TEST(ReplaceFile, KeepsTheOldFileWhenItCannotWrite)
{
    TempDir dir;
    dir.write("keep.txt", "old contents");
    std::string error;
    // The plain case first: an existing file is replaced in full, with nothing of the longer old
    // text left at the end.
    EXPECT_TRUE(fsys::replaceFile(dir.str("keep.txt"), "new", error)) << error;
    EXPECT_EQ(readAll(dir.str("keep.txt")), "new");
    // Only the owner's read bit is compared, so the result does not depend on the umask the tests
    // run under.
    EXPECT_EQ(std::filesystem::status(dir.str("keep.txt")).permissions() & std::filesystem::perms::owner_read,
              std::filesystem::perms::owner_read);

    // A directory in the way of the rename: the write fails and nothing is left behind.
    std::filesystem::create_directories(dir.str("taken/inside"));
    // The target is a directory that is not empty, which a rename cannot replace with a file. The
    // error has to name the target.
    EXPECT_FALSE(fsys::replaceFile(dir.str("taken"), "new", error));
    EXPECT_THAT(error, HasSubstr("taken"));
    // Two entries are expected: keep.txt and the directory taken. A third one would be a leftover
    // of the failed write.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u) << "a temporary file was left behind";
}

TEST(TrackEditor, ASaveKeepsTheAuthorsKeyListAndChangesOnlyTheEditedLine)
{
    TempDir dir;
    // The text has what a plain rewrite from the keys would lose: a heading, comments at the ends
    // of lines, aligned columns and a blank line.
    const std::string text = "# Fade: 1 black.\n"
                             "0       1        smooth    # opening\n"
                             "48      0        step\n"
                             "\n"
                             "2688    0        smooth    # the last chord\n";
    dir.write("src/fade.txt", text);
    TrackEditor editor(dir.str("trak"), dir.str("src"));
    editor.addTrack("fade", loadTextFile(dir.str("src/fade.txt")));
    // Row 48 already has a line, so only its value changes and the type stays in its column. Row
    // 96 has none: its line goes in by row order, right after 48 and before the blank line.
    ASSERT_TRUE(editor.setKey(0, 48, 1.1f, S));
    ASSERT_TRUE(editor.setKey(0, 96, 0.5f, L));
    std::vector<std::string> errors;
    ASSERT_EQ(editor.save(errors), 1) << errors.front();
    EXPECT_EQ(readAll(dir.str("src/fade.txt")), "# Fade: 1 black.\n"
                                                "0       1        smooth    # opening\n"
                                                "48      1.1      step\n"
                                                "96      0.5      linear\n"
                                                "\n"
                                                "2688    0        smooth    # the last chord\n");
    EXPECT_TRUE(sameKeys(loadTrackFile(dir.str("trak_fade.track")), editor.track(0).keys));
}

TEST(TrackEditor, AKeyListThatIsNotValidIsNotOverwrittenAndItsTrackStaysUnsaved)
{
    TempDir dir;
    dir.write("src/fade.txt", "0 1 step\n8 oops linear\n");
    TrackEditor editor(dir.str("trak"), dir.str("src"));
    // The track's keys are given directly, because the key list on disk cannot be parsed. The save
    // meets the bad second line when it goes to update that file.
    editor.addTrack("fade", {{0, 1.0f, S}});
    ASSERT_TRUE(editor.setKey(0, 4, 2.0f, S));
    std::vector<std::string> errors;
    EXPECT_EQ(editor.save(errors), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("src/fade.txt:2: value 'oops'"));
    EXPECT_TRUE(editor.dirty());
    EXPECT_EQ(readAll(dir.str("src/fade.txt")), "0 1 step\n8 oops linear\n");
    // No track file appears either. Writing it alone would leave the two files with different
    // keys.
    EXPECT_FALSE(std::filesystem::exists(dir.str("trak_fade.track")));
}

// The track file and the key list are saved as a pair, or neither is.
TEST(TrackEditor, TrackFileAndKeyListAreSavedTogetherOrNotAtAll)
{
    struct Case {
        const char* what;
        const char* blocked; // made a directory with something in it, so it cannot be replaced
    };
    const Case cases[] = {
        {"the key list cannot be written: the track file is not written either", "src/fade.txt"},
        {"the track file cannot be written: the key list is put back", "trak_fade.track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string oldText = "# mine\n0   1   step\n";
        const Keys old = {{0, 1.0f, S}};
        // In the first case this path has to be the blocking directory, so the old key list can
        // only be written in the second.
        if (std::string(c.blocked) != "src/fade.txt")
            dir.write("src/fade.txt", oldText);
        // The file inside makes the directory non-empty, so a rename cannot take its place.
        dir.write(std::string(c.blocked) + "/in-the-way", "x");
        TrackEditor editor(dir.str("trak"), dir.str("src"));
        editor.addTrack("fade", old);
        ASSERT_TRUE(editor.setKey(0, 8, 2.0f, L));
        std::vector<std::string> errors;
        EXPECT_EQ(editor.save(errors), 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], HasSubstr(c.blocked));
        EXPECT_TRUE(editor.dirty()) << "the edit stays unsaved";
        EXPECT_TRUE(std::filesystem::is_directory(dir.str(c.blocked)));
        // Looks at the half of the pair that was not blocked. The key list must hold its old text
        // byte for byte, with comment and spacing, and not a fresh formatting of the old keys; the
        // track file must not exist.
        if (std::string(c.blocked) == "trak_fade.track")
            EXPECT_EQ(readAll(dir.str("src/fade.txt")), oldText);
        else
            EXPECT_FALSE(std::filesystem::exists(dir.str("trak_fade.track")));
        // Recursive, so leftovers next to the key list in src are found as well as those next to
        // the track file.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr("tmp-")))
                << "temporary file left behind";
    }
}

TEST(TrackEditor, EditsOfAGroupAreOneUndoStep)
{
    TrackEditor editor("unused/trak", "unused");
    editor.addTrack("a", {{0, 1.0f, L}});
    editor.addTrack("b", {});
    ASSERT_TRUE(editor.setKey(0, 1, 9.0f, S)); // a step of its own, before the group
    editor.beginGroup();
    // Even rows go to the first track and odd ones to the second, 50 keys each. Rows 10 to 109
    // stay clear of the keys at 0 and 1, so each call adds a key.
    for (int row = 0; row < 100; ++row)
        ASSERT_TRUE(editor.setKey(row % 2, 10 + row, float(row), L));
    editor.beginGroup(); // still the same group
    ASSERT_TRUE(editor.deleteKey(0, 0));
    editor.endGroup();
    // The 2 keys from before the group plus 50, less the deleted one at row 0.
    EXPECT_EQ(editor.track(0).keys.size(), 51u);
    EXPECT_EQ(editor.track(1).keys.size(), 50u);

    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(show(editor.track(0).keys), show({{0, 1.0f, L}, {1, 9.0f, S}})) << "the whole group at once";
    EXPECT_TRUE(editor.track(1).keys.empty());
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(editor.track(0).keys.size(), 51u);
    EXPECT_EQ(editor.track(1).keys.size(), 50u);
    // The first undo takes back the group, the second the single edit made before it.
    ASSERT_TRUE(editor.undo());
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(show(editor.track(0).keys), show({{0, 1.0f, L}}));
    EXPECT_FALSE(editor.canUndo());

    // A group that ends where it began leaves no step; undo ends an open group.
    editor.beginGroup();
    // The key is set and deleted again, so the group is back at its starting keys and offers
    // nothing to undo, although it is still open. The next edit makes it undoable again.
    ASSERT_TRUE(editor.setKey(0, 5, 1.0f, S));
    ASSERT_TRUE(editor.deleteKey(0, 5));
    EXPECT_FALSE(editor.canUndo());
    ASSERT_TRUE(editor.setKey(0, 6, 1.0f, S));
    ASSERT_TRUE(editor.undo());
    EXPECT_FALSE(editor.grouping());
    ASSERT_TRUE(editor.setTrackKeys(0, {}));
    ASSERT_TRUE(editor.setTrackKeys(1, {{3, 3.0f, S}}));
    // Takes back only the change to the second track. Had the undo above left the group open, both
    // setTrackKeys calls would be one step and the first track's key would return too.
    ASSERT_TRUE(editor.undo());
    EXPECT_TRUE(editor.track(1).keys.empty());
    EXPECT_EQ(editor.track(0).keys.size(), 0u) << "outside a group each edit is a step";
}

TEST(Recovery, PendingFilesAreTheNewestFirstAndRetiredOnesAreNotOffered)
{
    TempDir dir;
    // The first argument is what the optional filter of pendingRecoveryFiles is matched with
    // below: "/a" for this file, "/b" for the next.
    dir.write("recovery/unsaved-1.txt", formatRecovery("/a", {{"x", {}}}));
    dir.write("recovery/unsaved-2.txt", formatRecovery("/b", {{"x", {}}}));
    dir.write("recovery/unsaved-3.txt", "0 1 step\n"); // not a recovery file
    // Valid contents under a name that is not of the unsaved-N.txt kind: it must not be listed,
    // just as the right name with the wrong contents above must not.
    dir.write("recovery/notes.txt", formatRecovery("/a", {{"x", {}}}));
    const auto now = std::filesystem::file_time_type::clock::now();
    // The times are set by hand, since files written one right after the other may carry the same
    // time and leave the order open.
    std::filesystem::last_write_time(dir.str("recovery/unsaved-1.txt"), now - std::chrono::hours(1));
    std::filesystem::last_write_time(dir.str("recovery/unsaved-2.txt"), now);
    // The files' paths as the directory's entries, joined with the system's separator.
    const auto listed = [&](const char* name) { return (dir.path() / "recovery" / name).string(); };

    EXPECT_THAT(pendingRecoveryFiles(dir.str("recovery")),
                ::testing::ElementsAre(listed("unsaved-2.txt"), listed("unsaved-1.txt")));
    EXPECT_THAT(pendingRecoveryFiles(dir.str("recovery"), "/a"), ::testing::ElementsAre(listed("unsaved-1.txt")));
    std::string error;
    // Retiring renames the file by appending the suffix. Its contents are kept, but the new name
    // is no longer one that is offered.
    ASSERT_TRUE(retireRecoveryFile(dir.str("recovery/unsaved-2.txt"), ".restored", error)) << error;
    EXPECT_THAT(pendingRecoveryFiles(dir.str("recovery")), ::testing::ElementsAre(listed("unsaved-1.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.str("recovery/unsaved-2.txt.restored")));
    // A directory that does not exist means there is nothing to recover; it is not an error.
    EXPECT_TRUE(pendingRecoveryFiles(dir.str("nowhere")).empty());
}
