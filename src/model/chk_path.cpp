// Splitting of a chosen characteristics-file path into directory, file part and type name.
#include "chk_path.h"

TChkPath SplitChkPath(const std::string& path) {
    TChkPath parts;
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
    parts.Directory = path.substr(0, fileStart);
    parts.FilePart = path.substr(fileStart);
    // Only the exact lower-case extension names a type: "loco1.CHK" gives no type name, and
    // "a.chk.chk" gives "a".
    const std::size_t extension = parts.FilePart.find(".chk");
    if (extension != std::string::npos)
        parts.TypeName = parts.FilePart.substr(0, extension);
    return parts;
}
