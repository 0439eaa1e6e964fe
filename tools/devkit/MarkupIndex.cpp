#include "tools/devkit/MarkupIndex.h"

#include <sstream>
#include <string>

namespace bootwell {

std::vector<ElementRecord> IndexInDocumentOrder(const MarkupDocument& document)
{
    const auto records = document.Records();
    std::vector<int32_t> order;
    std::vector<int32_t> position(records.size(), -1);
    // Pre-order walk without recursion; the walk stops at anything that
    // does not look like a tree (a link out of range or seen twice).
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        const int32_t index = pending.back();
        pending.pop_back();
        if (index < 0 || static_cast<std::size_t>(index) >= records.size() || position[index] != -1) {
            continue;
        }
        position[index] = static_cast<int32_t>(order.size());
        order.push_back(index);
        if (records[index].nextSibling != 0) {
            pending.push_back(records[index].nextSibling);
        }
        if (records[index].firstChild != 0) {
            pending.push_back(records[index].firstChild);
        }
    }
    const auto renumber = [&](int32_t link) {
        return link >= 0 && static_cast<std::size_t>(link) < position.size() ? position[link] : -1;
    };
    std::vector<ElementRecord> renumbered;
    renumbered.reserve(order.size());
    for (int32_t index : order) {
        ElementRecord record = records[index];
        record.parent = renumber(record.parent);
        record.firstChild = renumber(record.firstChild);
        record.nextSibling = renumber(record.nextSibling);
        renumbered.push_back(record);
    }
    return renumbered;
}

namespace {

std::string Describe(const ElementRecord& r)
{
    std::ostringstream out;
    out << "{startOpen " << r.startOpen << ", startClose " << r.startClose << ", endOpen " << r.endOpen << ", endClose "
        << r.endClose << ", following " << r.following << ", parent " << r.parent << ", firstChild " << r.firstChild
        << ", nextSibling " << r.nextSibling << "}";
    return out.str();
}

}  // namespace

std::string IndexDifferenceFromFreshParse(const MarkupDocument& document)
{
    const std::string text = document.Text();
    const MarkupDocument fresh(text);
    if (!text.empty() && fresh.Records().size() == 1) {
        return "the text no longer parses";
    }
    if (document.Records().size() != fresh.Records().size()) {
        return "records in use: " + std::to_string(document.Records().size()) + ", a fresh parse uses " +
               std::to_string(fresh.Records().size());
    }
    const auto edited = IndexInDocumentOrder(document);
    const auto parsed = IndexInDocumentOrder(fresh);
    if (edited.size() != document.Records().size()) {
        return "records in use that no link reaches";
    }
    for (std::size_t i = 0; i < edited.size() && i < parsed.size(); ++i) {
        if (!(edited[i] == parsed[i])) {
            return "record " + std::to_string(i) + " in document order is " + Describe(edited[i]) +
                   ", a fresh parse has " + Describe(parsed[i]);
        }
    }
    return {};
}

}  // namespace bootwell
