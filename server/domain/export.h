// Taking a user's data out: the whole account as Orvella's own JSON, or the entries of a range as
// CSV, iCalendar or Timewarrior's JSON. The text is produced a page of entries at a time, so an
// export of years holds the store only for a moment per page and never all of it in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

enum class ExportFormat { Json, Csv, Ics, Timewarrior };

std::optional<ExportFormat> parse_export_format(std::string_view text);

struct ExportRequest {
    std::int64_t user_id = 0;
    std::string email;
    std::string zone;
    ExportFormat format = ExportFormat::Json;
    // Entries that overlap it are written whole; nullopt: every entry.
    std::optional<Interval> window;
    Millis now = 0;
};

// Each next() appends the following piece of the file to `out` and answers false once the file
// is complete. Call it under the store lock; between calls other requests may run, and the
// pages continue after the last entry written (by start, then id), so none is written twice.
class ExportStream {
public:
    explicit ExportStream(ExportRequest request);
    ~ExportStream();
    bool next(Db& db, std::string& out);

    const char* content_type() const;
    // "orvella-export.json" and the like.
    std::string file_name() const;

    // Entries read per page.
    static constexpr int kPageSize = 2000;

    struct ActivityInfo;

private:
    void load_catalogue(Db& db);
    void write_head(Db& db, std::string& out);
    void write_entries(Db& db, std::string& out);
    void write_tail(std::string& out);
    const ActivityInfo& activity(Db& db, std::int64_t id);

    ExportRequest m_request;
    enum class Phase { Head, Entries, Tail, Done } m_phase = Phase::Head;
    Millis m_after_start = 0;
    std::int64_t m_after_id = 0;
    bool m_first_entry = true;
    std::int64_t m_remaining_ids = 0;  // Timewarrior numbers intervals from the newest, 1
    std::unordered_map<std::int64_t, std::string> m_area_names;
    std::unordered_map<std::int64_t, std::unique_ptr<ActivityInfo>> m_activities;
};

// Text helpers, shared with the tests.
// A CSV cell: quoted when it holds a comma, quote or line break; a text starting with = + - @
// (or a tab or carriage return) gets a leading apostrophe so that a spreadsheet shows it as text.
std::string csv_cell(std::string_view text, bool is_text = true);
// iCalendar TEXT escaping (backslash, semicolon, comma, line breaks).
std::string ics_text(std::string_view text);
// Appends one content line, folded at 75 octets (never inside a UTF-8 sequence), CRLF-ended.
void append_ics_line(std::string& out, std::string_view line);
// "20240304T090000Z".
std::string compact_utc(Millis instant);
// Local date "2024-03-04" and time "10:00:00" of an instant in the zone (UTC when unknown).
struct LocalStamp {
    std::string date;
    std::string time;
};
LocalStamp local_stamp(std::string_view zone, Millis instant);
// "hh:mm:ss", hours unbounded.
std::string hms_duration(Millis length);

}  // namespace orvella
