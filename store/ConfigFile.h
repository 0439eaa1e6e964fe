#pragma once

#include "MarkupDocument.h"

#include <string>
#include <string_view>

namespace bootwell {

// One of the server's record files (database / container / item / field),
// read whole when built and written whole after each change.
class ConfigFile {
public:
    // The path is the installation directory (ending in a separator, or
    // empty) followed by the file name; the file is loaded at once.
    ConfigFile(std::string_view installDir, std::string_view fileName);
    virtual ~ConfigFile() = default;

    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    const std::string& Path() const { return path_; }
    MarkupDocument& Document() { return document_; }

    void Load();
    // Makes the first container of that name under the root "database" the
    // current element.
    bool OpenContainer(std::string_view name);
    // Appends an empty record after the container's last one of that name
    // and enters it, ready for its fields.
    void AppendRecord(std::string_view recordName);
    // False when the document is empty or the file cannot be written.
    bool Save();

protected:
    std::string path_;
    MarkupDocument document_;
};

}  // namespace bootwell
