// File system commands: the asset source, paths, listings and File.

%{
#include "fsys/file.h"
#include "fsys/source.h"
%}

// Where a Tcl list may stand for a vector, a handle the registry refuses is an error
// of the command, not a list of one string (the rest as SWIG's own vector typemap).
%typemap(in) const std::vector< std::string > *self (std::vector< std::string > *v, std::vector< std::string > w),
             const std::vector< std::string > &other (std::vector< std::string > *v, std::vector< std::string > w) {
  int res = SWIG_ConvertPtr($input, (void **) &v, $1_descriptor, 0);
  if (res == 0) {
    $1 = v;
  } else if (brask_Refused(res)) {
    SWIG_exception_fail(res, "in method '" "$symname" "', argument " "$argnum" " of type '" "$1_type" "'");
  } else {
    Tcl_Obj **listobjv;
    int nitems;
    std::string temp;
    if (Tcl_ListObjGetElements(interp, $input, &nitems, &listobjv) == TCL_ERROR)
      return TCL_ERROR;
    w = std::vector< std::string >();
    for (int i = 0; i < nitems; i++) {
      if (SwigString_AsString(interp, listobjv[i], &temp) == TCL_ERROR)
        return TCL_ERROR;
      w.push_back(temp);
    }
    $1 = &w;
  }
}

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
