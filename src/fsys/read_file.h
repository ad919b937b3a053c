// The one way the engine reads a file whole: regular files only, opened without
// blocking, and no more bytes than the kind of file can sensibly have, so a
// directory, a named pipe, a device or a file without end never hangs the engine
// or fills its memory, but gets a message that names the file.
#pragma once

#include <cstdint>
#include <string>

namespace fsys {

// What the bytes are for; each kind has its own size limit (sizeLimit).
enum class FileKind {
    Texture,      // an image file
    Mesh,         // an OBJ text
    MeshCache,    // a parsed mesh kept in the cache
    Track,        // a compiled sync track
    KeyList,      // a key list of tracktool or the editor
    Song,         // a music file: a sample stream or a tracker module
    ShaderSource, // a shader file or a file it includes
    Script,       // a Tcl script of the engine
    Data,         // any other data file (the File command of scripts)
};

// The most bytes a file of `kind` may have.
uint64_t sizeLimit(FileKind kind);
// The kind's name in messages: "texture", "mesh cache entry", ...
const char* kindName(FileKind kind);

struct FileRead {
    std::string bytes;
    // Empty when the file was read; otherwise "PATH: reason".
    std::string error;
    // The same without the path.
    std::string reason;
    // Nothing exists at the path (the error says so too).
    bool missing = false;
    explicit operator bool() const { return error.empty(); }
};

// Reads the file at `path` (a path on disk, not relative to the asset source).
// A directory, FIFO, device or socket is refused without opening it for
// reading in a way that could block, as is a file larger than the limit of
// `kind` (also one that grows past it while it is read).
FileRead readFile(const std::string& path, FileKind kind);

} // namespace fsys
