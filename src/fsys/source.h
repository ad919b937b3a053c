// The asset source: the directory prefix every data path is built from,
// plus the path helpers and directory listings that work below it.
#pragma once

#include <string>
#include <vector>

namespace fsys {

enum FileSourceType { SOURCE_DIR = 0, SOURCE_ZIP = 1 };

extern FileSourceType assetSourceType;
// Prefix put in front of every data path; carries its own trailing "/".
extern std::string assetSourceName;

void setAssetSource(FileSourceType type, const std::string& sourceName);
std::string getAssetSourceDir();
std::string buildDataPath(const std::string& path);
// Last path component without its extension: "meshes/ship.obj" gives "ship".
std::string extractBasename(const std::string& path);
// Append the names of the non-directory entries of buildDataPath(path).
void listDirectoryFiles(const std::string& path, std::vector<std::string>& entries);
// Append the names of the directory entries, "." and ".." included.
void listDirectoryDirs(const std::string& path, std::vector<std::string>& entries);

} // namespace fsys
