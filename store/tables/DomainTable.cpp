#include "store/tables/DomainTable.h"

#include "store/tables/DecimalText.h"
#include "store/tables/RecordWalk.h"
#include "text/AsciiText.h"

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

namespace bootwell {

namespace {

constexpr std::string_view DomainContainer = "domain";
constexpr std::string_view AliasContainer = "domainalias";
constexpr std::string_view KeyField = "domain";
constexpr std::string_view TypeField = "type";
constexpr std::string_view AliasKeyField = "aliasdomain";
constexpr uint32_t PrimaryType = 1;

// One field of a domain item: its element name, and how its value moves
// between the element's text and the record.
struct DomainField {
    std::string_view Name;
    std::string (*format)(const DomainRecord&);
    void (*parse)(DomainRecord&, std::string_view);
};

template <auto Member>
constexpr DomainField Field(std::string_view name)
{
    return {
        name,
        [](const DomainRecord& record) -> std::string {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.*Member)>, uint32_t>) {
                return WriteDecimal(record.*Member);
            } else {
                return std::string((record.*Member).View());
            }
        },
        [](DomainRecord& record, std::string_view text) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.*Member)>, uint32_t>) {
                record.*Member = ReadDecimal(text);
            } else {
                (record.*Member).Assign(text);  // cut to the field's width
            }
        },
    };
}

// In the order the server writes them.
constexpr std::array<DomainField, 22> Fields = {
    Field<&DomainRecord::domain>(KeyField),
    Field<&DomainRecord::type>(TypeField),
    Field<&DomainRecord::description>("description"),
    Field<&DomainRecord::ntauthdomain>("ntauthdomain"),
    Field<&DomainRecord::externalmailnum>("externalmailnum"),
    Field<&DomainRecord::signaturenum>("signaturenum"),
    Field<&DomainRecord::maxpop3mailsize>("maxpop3mailsize"),
    Field<&DomainRecord::maxpop3mailtotal>("maxpop3mailtotal"),
    Field<&DomainRecord::allowforward>("allowforward"),
    Field<&DomainRecord::defaultmailbox>("defaultmailbox"),
    Field<&DomainRecord::maxmailboxquota>("maxmailboxquota"),
    Field<&DomainRecord::maxmailboxmailnum>("maxmailboxmailnum"),
    Field<&DomainRecord::adminmailbox>("adminmailbox"),
    Field<&DomainRecord::directlyvisiturl>("directlyvisiturl"),
    Field<&DomainRecord::allowregister>("allowregister"),
    Field<&DomainRecord::adminconfirm>("adminconfirm"),
    Field<&DomainRecord::sendnotifymail>("sendnotifymail"),
    Field<&DomainRecord::mailboxstorage>("mailboxstorage"),
    Field<&DomainRecord::mailboxtotal>("mailboxtotal"),
    Field<&DomainRecord::minmailboxquota>("minmailboxquota"),
    Field<&DomainRecord::usedmailboxstorage>("usedmailboxstorage"),
    Field<&DomainRecord::usedmailboxtotal>("usedmailboxtotal"),
};

// The key is read only as the key; the type is never rewritten, since a
// domain must not become or stop being the primary one by an update.
constexpr std::span<const DomainField> FieldsAfterKey = std::span(Fields).subspan(1);
constexpr std::span<const DomainField> FieldsAfterType = std::span(Fields).subspan(2);
// Older servers wrote only the first ten fields; an update adds the rest
// when an item lacks them.
constexpr std::span<const DomainField> LaterFields = std::span(Fields).subspan(10);

const DomainField* FieldNamed(std::span<const DomainField> fields, std::string_view name)
{
    for (const DomainField& field : fields) {
        if (EqualsIgnoringAsciiCase(field.Name, name)) {
            return &field;
        }
    }
    return nullptr;
}

// The text of the record's first key field, "" when it has none.
std::string ReadKey(MarkupDocument& document, std::string_view keyField)
{
    document.ClearChild();
    return FindFieldText(document, keyField).value_or(std::string());
}

// Leaves the matching item as the current element.
bool FindItem(ConfigFile& file, std::string_view container, std::string_view keyField, std::string_view name)
{
    return VisitRecords(file, container, [&](MarkupDocument& document) {
        return EqualsIgnoringAsciiCase(ReadKey(document, keyField), name);
    });
}

}  // namespace

DomainTable::DomainTable(std::string_view installDir, FileSaves& saves) : ConfigFile(installDir, FileName, saves) {}

bool DomainTable::FindDomain(std::string_view name) { return FindItem(*this, DomainContainer, KeyField, name); }

bool DomainTable::FindAliasDomain(std::string_view name)
{
    return FindItem(*this, AliasContainer, AliasKeyField, name);
}

bool DomainTable::ReadDomain(std::string_view name, DomainRecord& record)
{
    if (!FindDomain(name)) {
        return false;
    }
    MarkupDocument& document = Document();
    record = DomainRecord{};
    record.domain.Assign(ReadKey(document, KeyField));
    VisitFields(document, [&](std::string_view fieldName) {
        if (const DomainField* field = FieldNamed(FieldsAfterKey, fieldName)) {
            field->parse(record, document.ChildData());
        }
    });
    return true;
}

AddDomainResult DomainTable::AddDomain(const DomainRecord& record, const PrimaryDomain& primary)
{
    const std::string_view name = record.domain.View();
    if (FindDomain(name) || FindAliasDomain(name)) {
        return {};
    }
    if (!primary.Empty() && record.type == PrimaryType) {
        return {};
    }
    AddDomainResult result;
    // The first domain made becomes the primary one, and stays so even
    // when it cannot be saved.
    result.BecamePrimary = primary.Empty();
    const std::string type = WriteDecimal(result.BecamePrimary ? PrimaryType : record.type);

    // Looked up again in every round: the server may have added it since.
    static_cast<TableChange&>(result) = SaveChange([&] {
        if (FindDomain(name) || FindAliasDomain(name)) {
            return false;
        }
        if (!OpenContainer(DomainContainer)) {
            return false;
        }
        AppendRecord(RecordElement);
        MarkupDocument& document = Document();
        for (const DomainField& field : Fields) {
            document.AddChild(field.Name, field.Name == TypeField ? type : field.format(record));
        }
        return true;
    });
    return result;
}

TableChange DomainTable::UpdateDomain(const DomainRecord& record)
{
    return SaveChange([&] { return WriteCounters(record); });
}

TableChange DomainTable::ChargeDomain(std::string_view name, uint32_t mailboxQuota)
{
    // The counters are read anew in every round, so that a mailbox the
    // server counted meanwhile stays counted.
    return SaveChange([&] {
        DomainRecord record{};
        if (!ReadDomain(name, record)) {
            return false;
        }
        ChargeMailbox(record, mailboxQuota);
        return WriteCounters(record);
    });
}

bool DomainTable::WriteCounters(const DomainRecord& record)
{
    if (!FindDomain(record.domain.View())) {
        return false;
    }
    MarkupDocument& document = Document();
    VisitFields(document, [&](std::string_view fieldName) {
        if (const DomainField* field = FieldNamed(FieldsAfterType, fieldName)) {
            document.SetChildData(field->format(record));
        }
    });
    for (const DomainField& field : LaterFields) {
        document.ClearChild();
        if (!document.FindChild(field.Name)) {
            document.AddChild(field.Name, field.format(record));
        }
    }
    return true;
}

std::string DomainTable::ReadPrimaryDomain()
{
    std::string primary;
    VisitRecords(*this, DomainContainer, [&](MarkupDocument& document) {
        std::string key = ReadKey(document, KeyField);
        // Searched after the key field, as the server lays items out.
        const std::optional<std::string> type = FindFieldText(document, TypeField);
        if (type && !type->empty() && ReadDecimal(*type) == PrimaryType) {
            primary = std::move(key);
            return true;
        }
        return false;
    });
    return primary;
}

}  // namespace bootwell
