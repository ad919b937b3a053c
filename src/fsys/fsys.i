// File system commands: the asset source, paths, listings and File.

%{
#include "fsys/file.h"
#include "fsys/source.h"
%}

%template(stringvector) std::vector<std::string>;

namespace fsys {

enum FileSourceType { SOURCE_DIR = 0, SOURCE_ZIP = 1 };

extern FileSourceType assetSourceType;
extern std::string assetSourceName;

void setAssetSource(FileSourceType type, const std::string& sourceName);
std::string getAssetSourceDir();
void listDirectoryFiles(const std::string& path, std::vector<std::string>& entries);
void listDirectoryDirs(const std::string& path, std::vector<std::string>& entries);
std::string extractBasename(const std::string& path);
std::string buildDataPath(const std::string& path);

class File {
public:
    File(const std::string& path);
    ~File();
    void print();
    int reload();
    const char* c_str();
    std::string getBasename();
    bool beenModified();
    unsigned long long getLastModified();
    std::string getFilePath();
    std::string getFullPath();
    int getSize();
};

%extend File {
    // The contents as text: up to the first zero byte, never past getSize() bytes.
    std::string getData() {
        const char* data = $self->getData();
        size_t length = 0;
        while (length < static_cast<size_t>($self->getSize()) && data[length] != '\0')
            ++length;
        return std::string(data, length);
    }
}

} // namespace fsys
