#pragma once

#include "store/files/FileSaves.h"
#include "store/files/TextFile.h"
#include "store/markup/MarkupDocument.h"

#include <functional>
#include <string>
#include <string_view>

namespace bootwell {

// What a change to one of the record files came to: whether it was saved,
// and why not. No problem where the change found nothing to write.
struct TableChange {
    bool Saved = false;
    FileProblem Problem;
};

// One of the server's record files (database / container / item / field),
// read whole when built and written whole after each change.
class ConfigFile {
public:
    // The path is the installation directory (ending in a separator, or
    // empty) followed by the file name; the file is loaded at once. It is
    // read and saved through `saves`, which must outlive it.
    ConfigFile(std::string_view installDir, std::string_view fileName, FileSaves& saves = FileSaves::Direct());
    virtual ~ConfigFile() = default;

    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    const std::string& Path() const { return path_; }
    MarkupDocument& Document() { return document_; }

    void Load();
    // Makes the first container of that name under the root "database" the
    // current element. Where there is none, a change that needed it gives
    // the file as Malformed, saying what is missing.
    bool OpenContainer(std::string_view name);
    // Appends an empty record after the container's last one of that name
    // and enters it, ready for its fields.
    void AppendRecord(std::string_view recordName);
    // Not saved when the document is empty, the file cannot be written, or
    // the file on disk is no longer the one loaded (then nothing is written).
    TableChange Save();

    // How often a change is applied anew to a file that the running server
    // keeps rewriting before the change is given up.
    static constexpr int MaxChangeRounds = 5;

    // Applies a change and saves it. When the file on disk is no longer the
    // one loaded, it is loaded again and the change applied to its new
    // content, up to MaxChangeRounds times; after that the file stays as
    // the server last wrote it. `change` edits the document and says whether
    // there is anything to save; it must look up anew whatever it relies on.
    // A change that could not be written stays in the document; one given
    // up after lost races does not: the document then holds the file's
    // latest content. Why a change was not written: the file could not be
    // read or is no configuration file (Malformed), the save failed, or the
    // server wrote the file anew in every round (ChangedEveryRound).
    TableChange SaveChange(const std::function<bool()>& change);

protected:
    std::string path_;
    MarkupDocument document_;

private:
    SaveResult SaveChecked();

    FileSaves& saves_;
    FileSnapshot loaded_;
    // Where the system granted one: the word that nobody opened the file to
    // write it since it was loaded or saved, so that a save need not read
    // it again to know.
    ReadLease lease_;
    // Why the file as last loaded gives no document.
    FileProblem loadProblem_;
    // What the last OpenContainer of this round of a change did not find.
    std::string missingContainer_;
};

}  // namespace bootwell
