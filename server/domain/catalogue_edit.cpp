/*
 * Pairs the state of records and entries before a change with their state after it. take and
 * take_entries_of fill the lists that record walks, so whatever was not taken beforehand is not
 * logged. record then hands both kinds to record_edit in one call.
 */
#include "domain/catalogue_edit.h"

#include <unordered_map>

#include "domain/activities_store.h"
#include "domain/edit_log.h"

namespace orvella {

void CatalogueEdit::take(RecordKind kind, std::int64_t id) {
    m_records.push_back(
        RecordImage{kind, id, read_record(m_db, m_user_id, kind, id), std::nullopt});
}

void CatalogueEdit::take_entries_of(std::int64_t activity_id) {
    m_activities.push_back(activity_id);
    for (auto& e : entry_spans_of(m_db, m_user_id, activity_id)) m_entries.push_back(e);
}

void CatalogueEdit::record(const std::string& summary, Millis now) {
    for (auto& r : m_records) r.after = read_record(m_db, m_user_id, r.kind, r.id);
    std::unordered_map<std::int64_t, EntrySpan> after;
    for (auto activity : m_activities)
        for (auto& e : entry_spans_of(m_db, m_user_id, activity)) after.emplace(e.id, e);
    std::vector<EditImage> images;
    for (const auto& e : m_entries) {
        auto it = after.find(e.id);
        std::optional<EntrySpan> now_is;
        if (it != after.end()) now_is = it->second;
        // A deleted entry is absent from `after`, so now_is stays empty and differs from e; an
        // untouched entry compares equal and is dropped.
        if (now_is != e) images.push_back(EditImage{e.id, e, now_is});
    }
    record_edit(m_db, m_user_id, images, m_records, summary, now);
}

}  // namespace orvella
