#include "store/tables/RecordWalk.h"

#include "text/AsciiText.h"

namespace bootwell {

bool VisitRecords(ConfigFile& file, std::string_view container, const std::function<bool(MarkupDocument&)>& visit)
{
    if (!file.OpenContainer(container)) {
        return false;
    }
    MarkupDocument& document = file.Document();
    // An empty container has nothing to enter; moving on from it would walk
    // its siblings instead of its records.
    if (!document.EnterChild()) {
        return false;
    }
    do {
        if (document.ElementIs(RecordElement) && visit(document)) {
            return true;
        }
    } while (document.FindNext());
    return false;
}

bool AppendAfterVisits(ConfigFile& file, std::string_view container)
{
    MarkupDocument& document = file.Document();
    // Only a walk that ended on a record has the last one at hand; any other
    // element last in the container, or no record in it, takes the walk.
    if (document.ElementIs(RecordElement) && document.LeaveElement() && document.ElementIs(container) &&
        document.Current() != 0) {
        document.AddChild(RecordElement);
        document.EnterChild();
        return true;
    }
    if (!file.OpenContainer(container)) {
        return false;
    }
    file.AppendRecord(RecordElement);
    return true;
}

void VisitFields(MarkupDocument& document, const std::function<void(std::string_view name)>& visit)
{
    document.ClearChild();
    while (document.FindChild()) {
        visit(document.ChildName());
    }
}

std::optional<std::string> FindFieldText(MarkupDocument& document, std::string_view field)
{
    if (!document.FindChild(field)) {
        return std::nullopt;
    }
    return document.ChildData();
}

bool FieldTextIs(MarkupDocument& document, std::string_view field, std::string_view value)
{
    if (!document.FindChild(field)) {
        return value.empty();
    }
    if (const std::optional<std::string_view> raw = document.ChildRawData()) {
        return EqualsIgnoringAsciiCase(*raw, value);
    }
    return EqualsIgnoringAsciiCase(document.ChildData(), value);
}

}  // namespace bootwell
