/*
 * Turns a user's data into text in one of four formats, a piece per call. ExportStream::next goes
 * from the head through pages of entries to the tail, appending to the caller's string and
 * remembering the last entry's start and id between calls. The head has to come first: it loads
 * the area names that activity() looks up and, for Timewarrior, the count from which the entries
 * are numbered down. The free functions do the escaping, line folding and time formatting that the
 * writers share.
 */
#include "domain/export.h"

#include <date/date.h>
#include <date/tz.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <limits>

#include "domain/export_store.h"
#include "domain/goals.h"

namespace orvella {

namespace json = boost::json;

// Texts of one activity, made ready for the entry lines. Both area fields run from the largest
// share to the smallest and leave out areas missing from the loaded names.
struct ExportStream::ActivityInfo {
    std::string name;
    std::string path;   // "Work / Coding"
    std::string areas;  // "Work 60%; Health 40%"
    // The names without percentages, for the CSV tags and the iCalendar categories.
    std::vector<std::string> area_names;
};

namespace {

// Remembers the last zone asked for on this thread, since an export needs the same one for row
// after row. Gives null for a name that cannot be located.
const date::time_zone* zone_of(std::string_view name) {
    thread_local std::string last;
    thread_local const date::time_zone* found = nullptr;
    if (name == last) return found;
    // Set before the lookup, so a name that fails is remembered as well and not looked up again
    // for each row.
    last = std::string(name);
    try {
        found = date::locate_zone(name);
    } catch (const std::exception&) {
        found = nullptr;
    }
    return found;
}

void append_int(std::string& out, std::int64_t v) { out += std::to_string(v); }

// The serializer adds the surrounding quotes along with the escapes, so callers append none of
// their own.
void append_json_string(std::string& out, std::string_view s) {
    out += json::serialize(json::string_view(s.data(), s.size()));
}

void append_opt_string(std::string& out, const std::optional<std::string>& s) {
    if (s)
        append_json_string(out, *s);
    else
        out += "null";
}

}  // namespace

// The match is exact and case-sensitive: "csv" is accepted, "CSV" gives nullopt.
std::optional<ExportFormat> parse_export_format(std::string_view text) {
    if (text == "json") return ExportFormat::Json;
    if (text == "csv") return ExportFormat::Csv;
    if (text == "ics") return ExportFormat::Ics;
    if (text == "timewarrior") return ExportFormat::Timewarrior;
    return std::nullopt;
}

std::string csv_cell(std::string_view text, bool is_text) {
    std::string cell;
    if (is_text && !text.empty() &&
        (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' ||
         text[0] == '\r'))
        cell += '\'';
    cell += text;
    // Checked with the apostrophe already in place, so that it ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1".
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        // A quote inside a quoted cell is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string ics_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' || c == ';' || c == ',') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            // CR LF counts as one line break, so the LF is skipped here; a lone CR is a break of
            // its own.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            // Control characters are not allowed in TEXT.
        } else {
            out += c;
        }
    }
    return out;
}

// A line of exactly 75 bytes stays whole. 160 ASCII bytes come out as pieces of 75, 74 and 11, the
// last two each behind a space that readers drop when they unfold the line.
void append_ics_line(std::string& out, std::string_view line) {
    std::size_t limit = 75;
    while (line.size() > limit) {
        // line[cut] is the first byte of the next piece, so that is the one to test. With a
        // three-byte character at bytes 74 to 76, byte 75 is a continuation byte, cut backs up to
        // 74 and the character moves whole to the next line.
        std::size_t cut = limit;
        // Never split a UTF-8 sequence: back up to the start of the character.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.data(), cut);
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = 74;  // the leading space counts
    }
    out.append(line.data(), line.size());
    out += "\r\n";
}

std::string compact_utc(Millis instant) {
    using namespace std::chrono;
    auto tp = sys_time<milliseconds>(milliseconds(instant));
    // floor, not a plain cast, so that instants before 1970 fall on the right day: -1 ms gives
    // 19691231T235959Z, where truncation would land on 1 January 1970.
    auto days = floor<date::days>(tp);
    date::year_month_day ymd(days);
    date::hh_mm_ss hms(floor<seconds>(tp - days));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
    return buf;
}

LocalStamp local_stamp(std::string_view zone, Millis instant) {
    using namespace std::chrono;
    auto sys = sys_time<milliseconds>(milliseconds(instant));
    // Reads the instant as if local time were UTC; this stands when the zone is not found.
    date::local_time<milliseconds> local{milliseconds(instant)};
    // to_local uses the offset in force at that very instant, so entries on either side of a clock
    // change get different offsets.
    if (const auto* tz = zone_of(zone)) local = tz->to_local(sys);
    auto days = floor<date::days>(local);
    date::year_month_day ymd{days};
    date::hh_mm_ss hms(floor<seconds>(local - days));
    char d[16], t[16];
    std::snprintf(d, sizeof d, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()));
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
    return {d, t};
}

std::string hms_duration(Millis length) {
    // A negative length counts as zero and part seconds are dropped. Hours do not wrap at a day:
    // 90061000 ms is 90061 s and gives 25:01:01.
    std::int64_t s = std::max<Millis>(length, 0) / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

ExportStream::ExportStream(ExportRequest request) : m_request(std::move(request)) {
    // The first page asks for entries after this start. From the member's default of 0, those that
    // began before 1970 would be passed over.
    m_after_start = std::numeric_limits<Millis>::min();
}

// Defined here because ActivityInfo is incomplete in the header, and the unique_ptrs in
// m_activities need the full type to delete it.
ExportStream::~ExportStream() = default;

const char* ExportStream::content_type() const {
    switch (m_request.format) {
        case ExportFormat::Csv:
            return "text/csv; charset=utf-8";
        case ExportFormat::Ics:
            return "text/calendar; charset=utf-8";
        // JSON and Timewarrior's file share this type.
        default:
            return "application/json";
    }
}

std::string ExportStream::file_name() const {
    switch (m_request.format) {
        case ExportFormat::Csv:
            return "orvella-entries.csv";
        case ExportFormat::Ics:
            return "orvella-entries.ics";
        case ExportFormat::Timewarrior:
            return "orvella-timewarrior.json";
        default:
            return "orvella-export.json";
    }
}

// The call that answers false may still have appended the tail, so the caller has to send `out`
// before looking at the answer. Calls after that append nothing.
bool ExportStream::next(Db& db, std::string& out) {
    switch (m_phase) {
        case Phase::Head:
            load_catalogue(db);
            write_head(db, out);
            m_phase = Phase::Entries;
            return true;
        case Phase::Entries:
            // write_entries moves the phase on itself once a page comes back short. The answer
            // stays true even then, because the tail is still to be written.
            write_entries(db, out);
            return true;
        case Phase::Tail:
            write_tail(out);
            m_phase = Phase::Done;
            return false;
        case Phase::Done:
            return false;
    }
    return false;
}

// Keeps just the names, by id; the JSON head reads the areas again for their colour and order.
void ExportStream::load_catalogue(Db& db) {
    for (auto& area : exported_areas(db, m_request.user_id))
        m_area_names[area.id] = std::move(area.name);
}

// An activity's name, path and areas, read once per export. The catalogue is read lazily so that
// an activity made while the export runs is still found.
const ExportStream::ActivityInfo& ExportStream::activity(Db& db, std::int64_t id) {
    // Entries are never erased from the map and the info sits behind a pointer, so the reference
    // stays good for the life of the stream.
    if (auto it = m_activities.find(id); it != m_activities.end()) return *it->second;
    auto info = std::make_unique<ActivityInfo>();
    std::vector<std::string> names;
    // Climbs from the activity to its root, putting each name in front of those found before.
    // Coding under Work gives the names Work, Coding, so the last is the activity's own and the
    // path reads "Work / Coding".
    std::optional<std::int64_t> at = id;
    // Parents cannot form a cycle, but a bound keeps a damaged tree from looping.
    for (int depth = 0; at && depth < 64; ++depth) {
        auto row = exported_activity_link(db, m_request.user_id, *at);
        // A missing ancestor ends the climb and the path starts below it. If the activity itself
        // is missing, name and path stay empty.
        if (!row) break;
        names.insert(names.begin(), row->first);
        at = row->second;
    }
    info->name = names.empty() ? std::string() : names.back();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) info->path += " / ";
        info->path += names[i];
    }
    for (auto& [area, pct] : exported_shares(db, id, ShareOrder::LargestFirst)) {
        auto name = m_area_names.find(area);
        // The area names were read with the head, so an area added since then is left out here.
        if (name == m_area_names.end()) continue;
        if (!info->areas.empty()) info->areas += "; ";
        info->areas += name->second + " " + std::to_string(pct) + "%";
        info->area_names.push_back(name->second);
    }
    return *m_activities.emplace(id, std::move(info)).first->second;
}

void ExportStream::write_head(Db& db, std::string& out) {
    const auto uid = m_request.user_id;
    switch (m_request.format) {
        // Leaves the object and its entries array open; write_entries fills the array and
        // write_tail closes both. The window limits the entries alone: areas, activities and tile
        // positions are written in full.
        case ExportFormat::Json: {
            out += "{\"format\":\"orvella\",\"version\":1,\"exported_at\":";
            append_json_string(out, format_iso(m_request.now));
            out += ",\"timezone\":";
            append_json_string(out, m_request.zone);
            out += ",\"range\":";
            if (m_request.window) {
                out += "{\"start\":";
                append_json_string(out, format_iso(m_request.window->start));
                out += ",\"end\":";
                append_json_string(out, format_iso(m_request.window->end));
                out += "}";
            } else {
                out += "null";
            }
            out += ",\n\"areas\":[";
            bool first = true;
            for (const auto& area : exported_areas(db, uid)) {
                out += first ? "\n" : ",\n";
                first = false;
                out += "{\"id\":";
                append_int(out, area.id);
                out += ",\"name\":";
                append_json_string(out, area.name);
                out += ",\"color\":";
                append_opt_string(out, area.color);
                out += ",\"order\":";
                append_int(out, area.position);
                out += "}";
            }
            out += "],\n\"activities\":[";
            first = true;
            // Parents before children, so that an import can make them in file order.
            auto rows = exported_activities(db, uid);
            // Points into rows, which must not be changed or moved while the activities are
            // written.
            std::unordered_map<std::int64_t, const ExportedActivity*> by_id;
            for (auto& r : rows) by_id[r.id] = &r;
            std::unordered_map<std::int64_t, bool> written;
            // Writes the parent first, then the activity. If 3 has parent 7 and comes first in
            // rows, 7 is written, then 3, and the loop later skips 7 as already written. The
            // lambda gets itself as an argument because it cannot call itself by name, and the
            // depth limit ends the recursion should parents form a cycle.
            auto write_one = [&](auto& self, const ExportedActivity& a, int depth) -> void {
                if (written[a.id] || depth > 64) return;
                if (a.parent)
                    if (auto p = by_id.find(*a.parent); p != by_id.end())
                        self(self, *p->second, depth + 1);
                written[a.id] = true;
                out += first ? "\n" : ",\n";
                first = false;
                out += "{\"id\":";
                append_int(out, a.id);
                out += ",\"name\":";
                append_json_string(out, a.name);
                out += ",\"icon\":";
                append_opt_string(out, a.icon);
                out += ",\"icon_color\":";
                append_opt_string(out, a.icon_color);
                out += ",\"parent_id\":";
                // A parent that is not among the rows becomes null, so a parent_id always refers
                // to an activity in this file.
                out += a.parent && by_id.count(*a.parent) ? std::to_string(*a.parent) : "null";
                out += ",\"order\":";
                append_int(out, a.position);
                out += a.trackable ? ",\"trackable\":true" : ",\"trackable\":false";
                // Deleted activities are written too, with this mark, since entries may still
                // refer to them.
                out += a.deleted ? ",\"deleted\":true" : ",\"deleted\":false";
                out += ",\"assignments\":[";
                bool first_share = true;
                for (const auto& [area, pct] : exported_shares(db, a.id, ShareOrder::ByArea)) {
                    if (!first_share) out += ",";
                    first_share = false;
                    out += "{\"area_id\":";
                    append_int(out, area);
                    out += ",\"percentage\":";
                    append_int(out, pct);
                    out += "}";
                }
                out += "],\"goal\":";
                // The stored goal is parsed and written out anew instead of copied, because it
                // goes into the file unquoted. Text that yields no goal becomes null and cannot
                // break the JSON around it.
                auto goal = a.goal_json ? goal_from_stored(*a.goal_json) : std::nullopt;
                out += goal ? goal_to_stored(*goal) : "null";
                out += "}";
            };
            for (auto& r : rows) write_one(write_one, r, 0);
            out += "],\n\"tile_positions\":[";
            first = true;
            for (const auto& tile : exported_tiles(db, uid)) {
                out += first ? "\n" : ",\n";
                first = false;
                out += "{\"activity_id\":";
                append_int(out, tile.activity_id);
                out += ",\"col\":";
                append_int(out, tile.col);
                out += ",\"row\":";
                append_int(out, tile.row);
                out += "}";
            }
            out += "],\n\"entries\":[";
            break;
        }
        case ExportFormat::Csv:
            // Toggl Track's detailed layout where its columns fit, then what it has no column
            // for; dates and times are local to the zone named in the last column.
            out +=
                "Email,Project,Description,Start date,Start time,End date,End time,Duration,"
                "Tags,Activity path,Areas,Entry id,Time zone\r\n";
            break;
        case ExportFormat::Ics:
            append_ics_line(out, "BEGIN:VCALENDAR");
            append_ics_line(out, "VERSION:2.0");
            append_ics_line(out, "PRODID:-//Orvella//Time entries//EN");
            append_ics_line(out, "CALSCALE:GREGORIAN");
            append_ics_line(out, "X-WR-CALNAME:Orvella");
            // Merely names the zone for the calendar; the event times are written in UTC.
            append_ics_line(out, "X-WR-TIMEZONE:" + ics_text(m_request.zone));
            break;
        case ExportFormat::Timewarrior: {
            Millis from =
                m_request.window ? m_request.window->start : std::numeric_limits<Millis>::min();
            Millis to =
                m_request.window ? m_request.window->end : std::numeric_limits<Millis>::max();
            // Counted over the same window as the pages, which run from the oldest entry to the
            // newest. With three entries the oldest gets 3 and the newest 1.
            m_remaining_ids = exported_entry_count(db, uid, from, to);
            out += "[";
            break;
        }
    }
}

void ExportStream::write_entries(Db& db, std::string& out) {
    Millis from = m_request.window ? m_request.window->start : std::numeric_limits<Millis>::min();
    Millis to = m_request.window ? m_request.window->end : std::numeric_limits<Millis>::max();
    auto page = exported_entries_page(db, m_request.user_id, from, to, m_after_start, m_after_id,
                                      std::int64_t(kPageSize));
    // A short page is the last one. A full page leaves the phase as it is, so exactly 2000 entries
    // take a second, empty read before the tail.
    if (page.size() < std::size_t(kPageSize)) m_phase = Phase::Tail;
    if (page.empty()) return;
    // Start and id together mark the place: entries with the same start are told apart by id, even
    // when a page ends between them.
    m_after_start = page.back().start;
    m_after_id = page.back().id;
    const std::string& zone = m_request.zone;
    for (const auto& e : page) {
        const ActivityInfo& a = activity(db, e.activity_id);
        switch (m_request.format) {
            case ExportFormat::Json:
                // The comma goes before every entry but the first. The flag lives in the stream,
                // so this also holds across pages.
                out += m_first_entry ? "\n" : ",\n";
                out += "{\"id\":";
                append_int(out, e.id);
                out += ",\"activity_id\":";
                append_int(out, e.activity_id);
                out += ",\"start\":\"";
                out += format_iso(e.start);
                out += "\",\"end\":";
                if (e.end) {
                    out += "\"";
                    out += format_iso(*e.end);
                    out += "\"";
                } else {
                    out += "null";
                }
                out += "}";
                break;
            case ExportFormat::Csv: {
                // A running entry has empty end cells but still a duration, counted up to the
                // export. The max keeps that end from falling before a start that lies ahead of
                // now.
                Millis end = e.end.value_or(std::max(m_request.now, e.start));
                auto s = local_stamp(zone, e.start);
                out += csv_cell(m_request.email);
                out += ',';
                out += csv_cell(a.name);
                out += ',';
                // The Description cell, left empty.
                out += ',';
                out += s.date;
                out += ',';
                out += s.time;
                out += ',';
                if (e.end) {
                    auto f = local_stamp(zone, *e.end);
                    out += f.date;
                    out += ',';
                    out += f.time;
                } else {
                    // Separates the empty end date from the empty end time, so that the later
                    // columns stay in place.
                    out += ',';
                }
                out += ',';
                out += hms_duration(end - e.start);
                out += ',';
                std::string tags;
                for (auto& n : a.area_names) {
                    if (!tags.empty()) tags += ", ";
                    tags += n;
                }
                // Two or more areas are joined with a comma, which makes csv_cell quote them as
                // one cell.
                out += csv_cell(tags);
                out += ',';
                out += csv_cell(a.path);
                out += ',';
                out += csv_cell(a.areas);
                out += ',';
                append_int(out, e.id);
                out += ',';
                out += csv_cell(zone);
                out += "\r\n";
                break;
            }
            case ExportFormat::Ics: {
                // A running entry is shown up to the moment of the export.
                Millis end = e.end.value_or(std::max(m_request.now, e.start));
                append_ics_line(out, "BEGIN:VEVENT");
                // Built from the entry's id, so a later export gives the same event the same UID
                // and a calendar can match the two.
                append_ics_line(out, "UID:orvella-entry-" + std::to_string(e.id) + "@orvella");
                // The entry's own update time, not the moment of the export.
                append_ics_line(out, "DTSTAMP:" + compact_utc(e.updated));
                append_ics_line(out, "DTSTART:" + compact_utc(e.start));
                append_ics_line(out, "DTEND:" + compact_utc(end));
                append_ics_line(out, "SUMMARY:" + ics_text(a.name));
                if (!a.area_names.empty()) {
                    std::string line = "CATEGORIES:";
                    for (std::size_t i = 0; i < a.area_names.size(); ++i) {
                        if (i) line += ',';
                        // Escaped name by name: a comma within a name gets a backslash, while the
                        // commas between names stay separators.
                        line += ics_text(a.area_names[i]);
                    }
                    append_ics_line(out, line);
                }
                // For an activity without a parent the path is just its name, which the summary
                // already shows.
                if (a.path != a.name) append_ics_line(out, "DESCRIPTION:" + ics_text(a.path));
                append_ics_line(out, "END:VEVENT");
                break;
            }
            case ExportFormat::Timewarrior:
                out += m_first_entry ? "\n" : ",\n";
                out += "{\"id\":";
                // Counts down as the pages move towards newer entries. Entries added during the
                // export can outnumber the earlier count, and the max then holds the number at 1.
                append_int(out, std::max<std::int64_t>(m_remaining_ids--, 1));
                out += ",\"start\":\"";
                out += compact_utc(e.start);
                out += "\"";
                // An interval without an end is how Timewarrior marks one still running.
                if (e.end) {
                    out += ",\"end\":\"";
                    out += compact_utc(*e.end);
                    out += "\"";
                }
                out += ",\"tags\":[";
                append_json_string(out, a.name);
                out += "]";
                if (a.path != a.name) {
                    out += ",\"annotation\":";
                    append_json_string(out, a.path);
                }
                out += "}";
                break;
        }
        m_first_entry = false;
    }
}

void ExportStream::write_tail(std::string& out) {
    switch (m_request.format) {
        case ExportFormat::Json:
            // Closes the array and then the object the head opened. With no entries at all this
            // still leaves a valid empty array.
            out += "\n]}\n";
            break;
        case ExportFormat::Csv:
            break;
        case ExportFormat::Ics:
            append_ics_line(out, "END:VCALENDAR");
            break;
        case ExportFormat::Timewarrior:
            out += "\n]\n";
            break;
    }
}

}  // namespace orvella
