// Catalogue records in the edit log: an activity, an area, an activity's area shares and its tile,
// each kept as a JSON image of its stored row(s), so that deleting an activity or an area can be
// written back exactly and refused when anything it touched changed since. The images are the
// edit log's stored form (edit_records' before_json and after_json), not the wire: groups written
// by earlier releases are read back in it. They are made of, and written back as, the rows of the
// store functions (activities_store.h, areas_store.h, tiles_store.h).
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

enum class RecordKind { Activity, Area, Shares, Tile };

std::string_view record_kind_name(RecordKind kind);
std::optional<RecordKind> record_kind_from(std::string_view name);

// One record as a group found it and left it; nullopt: no such record. `id` is the activity's
// (for shares and tiles too) or the area's.
struct RecordImage {
    RecordKind kind = RecordKind::Activity;
    std::int64_t id = 0;
    std::optional<boost::json::object> before;
    std::optional<boost::json::object> after;
};

// The user's record as stored now; nullopt when there is none (an activity without shares has
// no shares record, one without a place on the board no tile).
std::optional<boost::json::object> read_record(Db& db, std::int64_t user_id, RecordKind kind,
                                               std::int64_t id);

// What writing the records' before-images back would break, checked before anything is written:
// raises the 409 when a record is no longer as the group left it, when a record coming back would
// sit beside one made since under the same name or name a parent, area or activity that is gone,
// or when one going away still has entries, children, shares or a tile outside the group.
// `entries` are the ids of the entries the group writes; `since` is when the reversed change was
// made.
void check_records(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                   const std::set<std::int64_t>& entries, Millis since);

// True when the group brings back activity `id` (so its entries may name it).
bool restores_activity(const std::vector<RecordImage>& records, std::int64_t id);

// Writes the before-images: first the records that go (tiles, shares, activities, areas), then
// the ones that stay or come back (areas, activities, shares, tiles), so references always name
// a row that exists. Records the group left as it found them are not written.
void write_records_gone(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records);
void write_records_kept(Db& db, std::int64_t user_id, const std::vector<RecordImage>& records,
                        Millis now);

}  // namespace orvella
