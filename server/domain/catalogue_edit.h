// Logs a catalogue deletion for undo: the records and entries it is about to touch are read
// before it, read again after it, and recorded together as one group of the user's edit log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/catalogue_records.h"
#include "domain/day_editing.h"

namespace orvella {

class Db;

class CatalogueEdit {
public:
    CatalogueEdit(Db& db, std::int64_t user_id) : m_db(db), m_user_id(user_id) {}
    // Both before the change, inside its transaction.
    void take(RecordKind kind, std::int64_t id);
    // The activity's entries; after the change, one no longer under the activity counts as gone
    // (a deletion moves no entry to another activity).
    void take_entries_of(std::int64_t activity_id);
    // After the change: records the group. Records are kept even when unchanged, so that undo is
    // refused if they change since; entries only when the change touched them.
    void record(const std::string& summary, Millis now);

private:
    Db& m_db;
    std::int64_t m_user_id;
    std::vector<RecordImage> m_records;
    std::vector<std::int64_t> m_activities;
    std::vector<EntrySpan> m_entries;
};

}  // namespace orvella
