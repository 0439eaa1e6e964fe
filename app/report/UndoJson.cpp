#include "app/report/UndoJson.h"

#include "app/report/Reasons.h"
#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"

#include <nlohmann/json.hpp>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

constexpr int Indent = 2;

}  // namespace

std::string UndoJson(const UndoOutcome& undo, std::string_view report)
{
    const std::string run = NameOf(undo.Folder);
    const bool named = BackupHistory::IsRunName(run);
    const bool restored = undo.Result == UndoResult::Restored;
    const Json json = {
        {"result", RowOf(UndoResults(), undo.Result).JsonName},
        {"run", named ? Json(run) : Json(nullptr)},
        {"folder", undo.Folder},
        {"restored", undo.Restored},
        {"notRestored", undo.NotRestored},
        {"changed", undo.Files},
        {"newest", undo.Newest.empty() ? Json(nullptr) : Json(undo.Newest)},
        {"folderRemoved", restored && !undo.Leftover},
        {"report", std::string(report)},
    };
    return json.dump(Indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace bootwell
