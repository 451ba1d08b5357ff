/*
 * Reads a user's time entries from the store, joined with their activity's name and icon, and
 * turns them into the JSON record. The queries share one SELECT, whose columns are read by
 * position. The record is produced in two ways, as a JSON value and directly as text, and both
 * must keep the same fields in the same order. A missing end marks a running entry throughout.
 */
#include "domain/entries.h"

#include <boost/json.hpp>

#include "store/db.h"

namespace orvella {

namespace {

// The column order is tied to the indexes in read_row, so change both together. The trailing space
// lets callers append their WHERE clause.
constexpr const char* kSelect =
    "SELECT e.id, e.user_id, e.activity_id, e.start_ms, e.end_ms, e.created_at, e.updated_at, "
    "a.name, a.icon, a.icon_color FROM time_entries e JOIN activities a ON a.id = e.activity_id ";

EntryRow read_row(const Row& s) {
    EntryRow r;
    r.id = s.int64(0);
    r.user_id = s.int64(1);
    r.activity_id = s.int64(2);
    r.start = s.int64(3);
    r.end = s.opt_int64(4);
    r.created_at = s.int64(5);
    r.updated_at = s.int64(6);
    r.activity_name = s.text(7);
    r.activity_icon = s.opt_text(8);
    r.activity_icon_color = s.opt_text(9);
    return r;
}

}  // namespace

// The id alone is not enough: the user must match as well. The values are bound in the order of
// the placeholders, entry first, which is the reverse of the parameters.
std::optional<EntryRow> find_entry(Db& db, std::int64_t user_id, std::int64_t entry_id) {
    return db.query_one(std::string(kSelect) + "WHERE e.id=? AND e.user_id=?", read_row, entry_id,
                        user_id);
}

std::optional<EntryRow> running_entry(Db& db, std::int64_t user_id) {
    return db.query_one(std::string(kSelect) + "WHERE e.user_id=? AND e.end_ms IS NULL", read_row,
                        user_id);
}

std::vector<EntryRow> entries_overlapping(Db& db, std::int64_t user_id, Millis from, Millis to,
                                          Millis now) {
    // The numbered placeholders are ?1 user, ?2 `to`, ?3 now and ?4 `from`. A running entry ends
    // at now, or at its own start if that is later, so its length is never negative. With `from`
    // at midnight and an entry from 23:00 to 01:00, the subquery yields 23:00 and the entry is
    // included; had it ended exactly at midnight, the strict comparison would drop it.
    return db.query_all(
        std::string(kSelect) +
            "WHERE e.user_id=?1 AND e.start_ms < ?2 AND "
            "COALESCE(e.end_ms, CASE WHEN ?3 > e.start_ms THEN ?3 ELSE e.start_ms END) > ?4 "
            // Entries never overlap: nothing that starts before the latest start ahead of `from`
            // can reach it, so the read begins there instead of at the user's first entry.
            "AND e.start_ms >= COALESCE((SELECT MAX(start_ms) FROM time_entries "
            "WHERE user_id=?1 AND start_ms < ?4), ?4) "
            "ORDER BY e.start_ms, e.id",
        read_row, user_id, to, now, from);
}

// The first value_or handles a user without finished entries, the second unwraps the inner
// optional.
Millis latest_end(Db& db, std::int64_t user_id) {
    // Entries never overlap, so the finished entry that started last also ended last; walking the
    // (user, start) index backwards finds it without reading the user's whole history.
    return db
        .query_value<std::optional<Millis>>(
            "SELECT end_ms FROM time_entries WHERE user_id=? AND end_ms IS NOT NULL "
            "ORDER BY start_ms DESC LIMIT 1",
            user_id)
        .value_or(std::nullopt)
        .value_or(0);
}

boost::json::object entry_json(const EntryRow& e, std::string_view zone, Millis now) {
    boost::json::object o;
    o["id"] = e.id;
    o["activity_id"] = e.activity_id;
    o["activity_name"] = e.activity_name;
    o["activity_icon"] = e.activity_icon ? boost::json::value(*e.activity_icon) : nullptr;
    o["activity_icon_color"] =
        e.activity_icon_color ? boost::json::value(*e.activity_icon_color) : nullptr;
    o["start_time"] = format_iso(e.start);
    if (e.end) {
        o["end_time"] = format_iso(*e.end);
        // Integer division drops the fraction: 08:00:00 to 09:30:00.999 gives 5400.
        o["duration"] = (*e.end - e.start) / 1000;  // whole seconds
        o["is_active"] = false;
        o["today_start_time"] = nullptr;
    } else {
        o["end_time"] = nullptr;
        o["duration"] = nullptr;
        o["is_active"] = true;
        // An entry running since 22:00 yesterday reports today's midnight, one started at 09:00
        // today reports 09:00.
        o["today_start_time"] = format_iso(std::max(e.start, local_midnight(zone, now)));
    }
    o["created_at"] = format_iso(e.created_at);
    o["updated_at"] = format_iso(e.updated_at);
    return o;
}

boost::json::object entry_json_for_day(const EntryRow& e, std::string_view zone, Millis now,
                                       Millis day_start) {
    auto o = entry_json(e, zone, now);
    // Overwriting the existing key keeps its place before created_at, which the text form relies
    // on. An entry starting exactly at day_start gets null. This also replaces the one field that
    // depended on zone and now, so the text form needs neither.
    o["today_start_time"] = e.start < day_start ? boost::json::value(format_iso(day_start))
                                                : boost::json::value(nullptr);
    return o;
}

namespace {

// The serializer adds the quotes and escapes, so names containing quotes, backslashes or control
// characters stay valid JSON.
void append_text(std::string& out, const std::string& text) {
    out += boost::json::serialize(boost::json::string_view(text));
}

void append_text_or_null(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_text(out, *text);
    else
        out += "null";
}

// Quoted by hand, which relies on format_iso producing nothing that needs escaping.
void append_instant(std::string& out, Millis instant) {
    out += '"';
    out += format_iso(instant);
    out += '"';
}

}  // namespace

// Keys must follow the insertion order in entry_json. The text is added to whatever `out` already
// holds, without a separator, so commas between records are up to the caller.
void append_entry_json_for_day(std::string& out, const EntryRow& e, Millis day_start) {
    out += "{\"id\":";
    out += std::to_string(e.id);
    out += ",\"activity_id\":";
    out += std::to_string(e.activity_id);
    out += ",\"activity_name\":";
    append_text(out, e.activity_name);
    out += ",\"activity_icon\":";
    append_text_or_null(out, e.activity_icon);
    out += ",\"activity_icon_color\":";
    append_text_or_null(out, e.activity_icon_color);
    out += ",\"start_time\":";
    append_instant(out, e.start);
    // These three fields change together: a running entry has null for end and duration and is
    // active.
    if (e.end) {
        out += ",\"end_time\":";
        append_instant(out, *e.end);
        out += ",\"duration\":";
        out += std::to_string((*e.end - e.start) / 1000);  // whole seconds
        out += ",\"is_active\":false";
    } else {
        out += ",\"end_time\":null,\"duration\":null,\"is_active\":true";
    }
    out += ",\"today_start_time\":";
    if (e.start < day_start)
        append_instant(out, day_start);
    else
        out += "null";
    out += ",\"created_at\":";
    append_instant(out, e.created_at);
    out += ",\"updated_at\":";
    append_instant(out, e.updated_at);
    out += '}';
}

}  // namespace orvella
