// Writing a user's file so that readers only ever see the old contents or the
// complete new ones. Every writer of a file the user keeps (sync tracks and key
// lists, recovery files, exports, the mesh cache, editor state) goes through here.
//
// The new contents go to a temporary file in the same directory, named
// ".NAME.brask-tmp-XXXXXX" (NAME the file's own name); it is flushed to the
// disk, renamed over NAME, and the directory is flushed, so a crash, a power
// cut or a kill at any moment leaves either the old file or the new one. A
// failure removes the temporary file and leaves the old one untouched.
//
// A temporary file is locked (flock; on Windows: open without delete sharing)
// by the process that writes it for as long as it exists. Temporary files that nobody holds any more (their
// process was killed) are removed by removeStaleTemporaries, which every
// replaceFile does for the directory it writes in.
#pragma once

#include <string>

namespace fsys {

// Writes `bytes` as the new contents of `path` (see above). Missing
// directories of `path` are made first. The file keeps the permissions of the
// one it replaces; a new one is made readable by everyone (0644). False with
// a reason when it fails.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& error);

// A file written in steps, or by another program, under a temporary name
// beside its final path, that becomes the final file only by commit(). It is
// made with O_EXCL, so it never writes through a symbolic link or into a file
// that someone else made. Destroying it without a commit removes it.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Makes the empty temporary file for `path` (or, with `directory`, a
    // temporary directory that receives several files). False with a reason.
    bool create(const std::string& path, std::string& error, bool directory = false);
    bool exists() const { return fd >= 0; }
    // The temporary file's (or directory's) path.
    const std::string& temporaryPath() const { return temporary; }
    // Open for writing (a file) or reading (a directory); owned by this object.
    int descriptor() const { return fd; }

    // Flushes the file to the disk and renames it over the final path, then
    // flushes the directory. False with a reason (the temporary file is then
    // still there, for discard() or the destructor).
    bool commit(std::string& error) { return commitAs(finalPath, true, error); }
    // The same to another name beside it; with `replace` false an existing file
    // of that name is kept and the call fails with "File exists".
    bool commitAs(const std::string& target, bool replace, std::string& error);
    // Flushes the file (a directory: everything in it) to the disk.
    bool flush(std::string& error);
    // Removes the temporary file (a directory with everything in it).
    void discard();

private:
    std::string finalPath;
    std::string temporary;
    int fd = -1;
    void* handle = nullptr; // the system's own handle, where it has one besides fd
    bool isDirectory = false;
};

// A lock that one process at a time holds: an empty file at `path`, locked
// while held (flock; on Windows: open without sharing) and removed when let
// go. A lock file that a killed process left is taken over. Name it like a
// temporary file (".NAME.brask-tmp-XXXXXX") and removeStaleTemporaries
// removes it when nobody holds it.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False with a reason when it cannot be taken; `busy` then says whether
    // another process holds it.
    bool acquire(const std::string& path, std::string& error, bool& busy);
    void release();
    const std::string& path() const { return lockPath; }

private:
    std::string lockPath;
    int fd = -1;
    void* handle = nullptr;
};

// Removes the temporary files and directories in `directory` that no living
// process holds. Answers how many it removed.
int removeStaleTemporaries(const std::string& directory);

// Flushes the directory's entries (a rename, a new file) to the disk.
bool syncDirectory(const std::string& directory, std::string& error);

} // namespace fsys
