#include "store/files/WriterExclusion.h"

#include "store/files/TargetFile.h"
#include "store/files/win32/FileCalls.h"

namespace bootwell {

using namespace win32_files;

namespace {

// Reading is what a handle must ask for at least for the system to weigh
// its sharing against the others' (attributes alone are not weighed); the
// file may still be renamed, which its replacement does.
constexpr DWORD RefusingWriters = FILE_SHARE_READ | FILE_SHARE_DELETE;

}  // namespace

struct WriterExclusion::State {
    PlatformFile Guard;
};

WriterExclusion::WriterExclusion() : state_(std::make_unique<State>()) {}

WriterExclusion::~WriterExclusion() = default;

void WriterExclusion::Take(const TargetFile& target, const PlatformFile& file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!Files().Information(Handle(file), information)) {
        return;
    }
    otherLinks_ = information.nNumberOfLinks > 1 ? information.nNumberOfLinks - 1 : 0;
    if (otherLinks_ > 0) {
        return;
    }
    // A sharing violation: another handle writes the file.
    state_->Guard = PlatformFile(NativeOf(Files().Open(target.Path().c_str(), GENERIC_READ, RefusingWriters,
                                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT)));
    held_ = state_->Guard.IsOpen();
}

// No handle could be opened to write the file while the guard was open.
bool WriterExclusion::HeldThroughout() const { return held_; }

}  // namespace bootwell
