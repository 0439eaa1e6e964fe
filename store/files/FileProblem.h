#pragma once

#include <memory>
#include <string>
#include <utility>

namespace bootwell {

// Why a file could not be read or changed, in the terms a report gives it.
enum class FileError {
    None,
    Missing,
    TooLarge,      // longer than any such file of a real installation: never read whole
    NotRegular,    // a folder, a named pipe, a device: never read or replaced
    AccessDenied,  // the file or its folder may not be written (or read)
    // What keeps the file from being replaced by anyone who may not first
    // lift it; Detail is the path of the file itself, where it is lifted.
    ReadOnly,           // its mode lets not even its owner, this account, write it
    ReadOnlyAttribute,  // Windows: its read-only attribute is set
    Immutable,          // Linux: its immutable flag, which binds root too
    AppendOnly,         // Linux: its append-only flag: it may grow, not be replaced
    DiskFull,
    Locked,             // another program holds the folder's lock, or the file itself
    OwnerNotKept,       // this account cannot give a new file the owner and group the old one has
    AccessNotKept,      // nor its access list or another extended attribute
    Exists,             // a new file's name is taken
    NotEmpty,           // a folder to remove holds something
    Malformed,          // read, but not a configuration file that may be changed
    ChangedEveryRound,  // the running server wrote it anew each time a change was ready
    BackupFailed,       // no copy of it could be kept before it was changed, so it was not
    ManifestFailed,     // the run's manifest could not name the change first, so it was not made
    // What another account could have planted: the trust rule refused it
    // (TrustRule.h), and FileProblem::Refused says what and why.
    Untrusted,     // a folder, manifest or kept file of the backups
    DanglingLink,  // a configuration file that is a link to nothing: no file is made through it
    ForeignLink,   // a link whose owner could not have changed the file it names
    Other,         // the system's message says why
    Count,         // counts those above, for the tables that word them
};

// What the trust rule refused, with what the line that says so names.
struct Refusal {
    enum class Why {
        OpenToOthers,  // owned by an account it does not trust, or writable by one
        OtherLinks,    // a kept file that another hard link may change
        DanglingLink,
        ForeignLink,
        // What a wizard run as root runs or reads first (its program, the
        // server's registry file) that someone else could replace.
        NotRootOnly,
        // A file undo would restore into from a run's folder that is not
        // root's, where that folder's owner could not write the file itself
        // (Owner: that account; Target: the run's folder).
        RestoreTarget,
        // A symbolic link with another hard link (Path: the link).
        SharedLink,
    };
    Why Is = Why::OpenToOthers;
    std::string Path;   // what was refused
    std::string Owner;  // its owner, as the system names the account
    // Who may write it: on Linux its mode ("0777"), on Windows the accounts
    // its access list lets write it.
    std::string Rights;
    std::string Target;       // a link: the file it names
    std::string TargetOwner;  // and that file's owner
    std::string Trusted;      // the installation's owner, whom the rule trusts
};

struct FileProblem {
    FileProblem() = default;
    FileProblem(FileError why, int code = 0, std::string what = {})
        : Error(why), SystemCode(code), Detail(std::move(what))
    {
    }
    // The trust rule's refusal, as the error its reason gives.
    explicit FileProblem(Refusal refused);

    FileError Error = FileError::None;
    // The system's code (errno, GetLastError()) behind it, 0 when none.
    int SystemCode = 0;
    // OwnerNotKept: the owner and group the file has ("5002:5002"); for
    // BackupFailed the same when that is why the copy could not be made;
    // ReadOnly, ReadOnlyAttribute, Immutable, AppendOnly: the file's path;
    // Malformed: where reading it stopped and what was expected there, or
    // where its NUL byte is ("" where nothing more is known).
    std::string Detail;
    // Untrusted, DanglingLink, ForeignLink: what was refused.
    std::shared_ptr<const Refusal> Refused;

    explicit operator bool() const { return Error != FileError::None; }

    // The system's own text for the code: "Permission denied", ...
    std::string SystemMessage() const;
};

// Why a change was not made where no copy of its file could be kept first:
// BackupFailed with the reason, unless the trust rule refused or the
// manifest could not be written, which say why themselves.
inline FileProblem AsBackupProblem(const FileProblem& problem)
{
    if (problem.Error == FileError::BackupFailed || problem.Error == FileError::ManifestFailed || problem.Refused) {
        return problem;
    }
    return {FileError::BackupFailed, problem.SystemCode, problem.Detail};
}

}  // namespace bootwell
