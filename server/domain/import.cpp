/*
 * Reads an import file in one of four formats, compares it with the user's stored activities and
 * entries, and writes what is new. parse_import checks line lengths and passes the text to one
 * parser, which refuses bad input by throwing through fail, so a ParsedImport that comes back is
 * complete, lists parents before their children and refers to activities by index. make_plan then
 * settles, in vectors parallel to the file's lists, which stored activity each file activity
 * matches and whether each entry is added, a duplicate or an overlap. plan_import returns only the
 * report of that. apply_import makes the plan again inside a transaction, then creates areas,
 * activities and entries in that order, because shares need area ids and entries need activity
 * ids.
 */
#include "domain/import.h"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "domain/areas.h"
#include "domain/import_store.h"
#include "store/db.h"
#include "util/error.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvella {

namespace json = boost::json;

namespace {

// The name and icon limits are compared with utf8_length, whereas kImportLineLimit is compared
// with a byte count in check_lines.
constexpr std::size_t kNameLimit = 200;
constexpr std::size_t kIconLimit = 100;
// Stands in for the end of a running entry of the file, so that whatever starts after it counts as
// overlapping it.
constexpr Millis kOpenEnd = std::numeric_limits<Millis>::max();

[[noreturn]] void fail(int line, const std::string& reason) {
    std::string detail = line > 0 ? "Line " + std::to_string(line) + ": " + reason : reason;
    json::object body{{"detail", detail}};
    if (line > 0) body["line"] = line;
    throw ServiceError(ErrorKind::Invalid, std::move(body), detail);
}

// The cast to unsigned char matters: UTF-8 bytes above 127 may be negative as plain char, which
// std::isspace does not accept.
std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// Works byte by byte, so in the default C locale only A to Z change and the bytes of an accented
// letter stay as they are. Paths that differ in the case of such letters therefore do not match.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A name as the catalogue keeps it: trimmed, 1 to 200 characters.
std::string checked_name(std::string_view raw, int line, const char* what) {
    // Trimming comes before both checks, so a name made of blanks counts as missing and
    // surrounding blanks do not use up the 200 characters.
    std::string name = trim(raw);
    if (name.empty()) fail(line, std::string(what) + " has no name.");
    if (utf8_length(name) > kNameLimit)
        fail(line, std::string(what) + " name is longer than 200 characters.");
    return name;
}

// Runs before any parser, so an overlong line is refused before its contents are looked at. Length
// is counted in bytes without the newline.
void check_lines(std::string_view content) {
    int line = 1;
    std::size_t start = 0;
    // The comparison includes the end of the text so that a last line without a newline is
    // measured too. When no newline is left, start becomes size + 1 and the loop ends.
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        if (end - start > kImportLineLimit)
            fail(line,
                 "The line is longer than " + std::to_string(kImportLineLimit) + " characters.");
        start = end + 1;
        ++line;
    }
}

// Line numbers of the elements of one array: the top-level array (key empty) or the array under
// `key` in the top-level object. JSON values carry no positions, so the text is walked once.
std::vector<int> element_lines(std::string_view text, std::string_view key) {
    // Relies on text that has already parsed as JSON, so the brackets balance and the strings
    // close. With key "areas", a text whose first line is {"areas": [ and whose next two lines
    // hold {"id":1}, and {"id":2}]} gives 2 and 3.
    std::vector<int> lines;
    int line = 1, depth = 0, target = -1;
    bool in_string = false, escape = false, expect_element = false;
    std::string last_string, last_key;
    std::size_t string_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') ++line;
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. Brackets, commas and colons inside strings never reach the switch below.
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"') {
                in_string = false;
                // Only strings directly inside the root are kept, so a nested object with a key of
                // the same name cannot be taken for the list. The text is compared raw, with its
                // escapes undecoded.
                if (depth == 1) last_string.assign(text.substr(string_start, i - string_start));
            }
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        // The first non-blank character after the opening bracket or a separating comma fixes the
        // element's line. It still goes through the switch, because it may itself open an object,
        // an array or a string.
        if (expect_element && c != ']') {
            lines.push_back(line);
            expect_element = false;
        }
        switch (c) {
            case '"':
                in_string = true;
                string_start = i + 1;
                break;
            case ':':
                if (depth == 1) last_key = last_string;
                break;
            case '[':
            case '{':
                ++depth;
                // Depth was raised just above, so a top-level array is at depth 1 and an array
                // directly under a root key is at depth 2.
                if (c == '[' && target < 0 &&
                    ((key.empty() && depth == 1) ||
                     (!key.empty() && depth == 2 && last_key == key))) {
                    target = depth;
                    expect_element = true;
                }
                break;
            case ']':
            case '}':
                if (depth == target) target = -2;  // done: only the first such array
                --depth;
                break;
            case ',':
                // Commas inside an element sit at a greater depth and so do not start a new
                // element.
                if (depth == target) expect_element = true;
                break;
            default:
                break;
        }
    }
    return lines;
}

// The 1-based line of a byte offset: one more than the newlines before it. The clamp keeps the
// iterator within the text.
int line_at(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

// On a syntax error, write_some reports how many characters it consumed, and line_at turns that
// into a line. Text that simply stops early raises no error there; finish is what detects it.
json::value parse_json_file(std::string_view content) {
    json::stream_parser parser;
    boost::system::error_code ec;
    std::size_t used = parser.write_some(content.data(), content.size(), ec);
    if (ec) fail(line_at(content, used), "This is not valid JSON (" + ec.message() + ").");
    parser.finish(ec);
    if (ec) fail(line_at(content, content.size()), "The file ends before its JSON is complete.");
    return parser.release();
}

// Gives null for a missing key and a pointer into the parsed document otherwise, so the result
// must not outlive that document.
const json::value* field(const json::object& o, std::string_view k) { return o.if_contains(k); }

// A missing key and an explicit null both read as nullopt; a value of another type is refused
// rather than converted.
std::optional<std::string> opt_text(const json::object& o, std::string_view k, int line) {
    const auto* v = field(o, k);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) fail(line, "\"" + std::string(k) + "\" must be a text.");
    return std::string(v->get_string());
}

// Unlike opt_text, this requires the key. Numbers written with a fraction or an exponent, such as
// 1.0, are held as doubles and refused, and so is anything above the int64 range. No return is
// needed after fail, which is marked noreturn.
std::int64_t whole(const json::object& o, std::string_view k, int line) {
    const auto* v = field(o, k);
    if (v && v->is_int64()) return v->get_int64();
    if (v && v->is_uint64() && v->get_uint64() <= std::uint64_t(INT64_MAX))
        return std::int64_t(v->get_uint64());
    fail(line, "\"" + std::string(k) + "\" must be a whole number.");
}

// Used for the lists an export must have. The error carries no line, since a missing list has no
// place in the file.
const json::array& array_at(const json::object& o, std::string_view k) {
    const auto* v = field(o, k);
    if (!v || !v->is_array()) fail(0, "The file has no \"" + std::string(k) + "\" list.");
    return v->get_array();
}

const json::object& object_of(const json::value& v, int line) {
    if (!v.is_object()) fail(line, "Each item must be an object.");
    return v.get_object();
}

// An entry may have zero length, with its end equal to its start. A missing end means it is still
// running, and then only its start is held against now.
void check_times(int line, Millis start, std::optional<Millis> end, Millis now) {
    if (end && *end < start) fail(line, "The end is before the start.");
    if (start > now) fail(line, "The start is in the future.");
    if (end && *end > now) fail(line, "End time cannot be in the future.");
}

// No colour is valid and passes through as nullopt; only a colour that is present is checked.
std::optional<std::string> checked_color(std::optional<std::string> c, int line) {
    if (c && !is_hex_color(*c)) fail(line, "A colour must be # and six hexadecimal digits.");
    return c;
}

// ---- Orvella's own JSON ----

ParsedImport parse_orvella(std::string_view content, Millis now) {
    // The sections are read in the order areas, activities, tiles, entries whatever their order in
    // the file, because each is checked against ids collected from an earlier one.
    json::value doc = parse_json_file(content);
    if (!doc.is_object() || !doc.get_object().contains("format") ||
        doc.get_object().at("format") != "orvella")
        fail(1, "This is not an Orvella export (it has no \"format\": \"orvella\").");
    const auto& root = doc.get_object();
    if (whole(root, "version", 1) != 1) fail(1, "This export's version is not supported.");
    ParsedImport out;
    out.format = ImportFormat::Orvella;

    auto area_lines = element_lines(content, "areas");
    const auto& areas = array_at(root, "areas");
    // Keys are ids as written in the file, which say nothing about ids in this database.
    // apply_import translates them when it writes the shares.
    std::unordered_map<std::int64_t, std::size_t> area_index;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        // The line serves only error messages; should the text walk yield fewer lines than the
        // parser found elements, the element is reported without one.
        int line = i < area_lines.size() ? area_lines[i] : 0;
        const auto& o = object_of(areas[i], line);
        ImportedArea a;
        a.ref = whole(o, "id", line);
        a.name = checked_name(opt_text(o, "name", line).value_or(""), line, "An area");
        a.color = checked_color(opt_text(o, "color", line), line);
        if (!area_index.emplace(a.ref, out.areas.size()).second)
            fail(line, "Two areas have the id " + std::to_string(a.ref) + ".");
        out.areas.push_back(std::move(a));
    }

    auto activity_lines = element_lines(content, "activities");
    const auto& activities = array_at(root, "activities");
    std::unordered_map<std::int64_t, std::size_t> activity_index;
    for (std::size_t i = 0; i < activities.size(); ++i) {
        int line = i < activity_lines.size() ? activity_lines[i] : 0;
        const auto& o = object_of(activities[i], line);
        ImportedActivity a;
        std::int64_t id = whole(o, "id", line);
        a.key = std::to_string(id);
        std::string name =
            checked_name(opt_text(o, "name", line).value_or(""), line, "An activity");
        if (const auto* p = field(o, "parent_id"); p && !p->is_null()) {
            // An activity enters the index only after it has been read in full, so naming itself
            // or a later activity as parent fails here. This rules out cycles and gives every
            // parent a lower index than its child, which apply_import depends on.
            auto parent = activity_index.find(whole(o, "parent_id", line));
            if (parent == activity_index.end())
                fail(line, "The parent activity is not listed before this one.");
            a.parent = parent->second;
            // The parent's path is already complete, so copying it and adding the activity's own
            // name gives the full path: ["Work"] and "Coding" make ["Work", "Coding"].
            a.path = out.activities[parent->second].path;
        }
        a.path.push_back(std::move(name));
        a.icon = opt_text(o, "icon", line);
        if (a.icon && utf8_length(*a.icon) > kIconLimit)
            fail(line, "The icon is longer than 100 characters.");
        a.icon_color = checked_color(opt_text(o, "icon_color", line), line);
        // Values that are missing or not booleans are ignored for this flag and the next, leaving
        // the defaults of ImportedActivity.
        if (const auto* t = field(o, "trackable"); t && t->is_bool()) a.trackable = t->get_bool();
        if (const auto* d = field(o, "deleted"); d && d->is_bool()) a.deleted = d->get_bool();
        std::int64_t total = 0;
        if (const auto* shares = field(o, "assignments"); shares && shares->is_array()) {
            for (const auto& s : shares->get_array()) {
                const auto& so = object_of(s, line);
                std::int64_t area = whole(so, "area_id", line), pct = whole(so, "percentage", line);
                if (!area_index.count(area)) fail(line, "A share names an area not in the file.");
                if (pct < 1 || pct > 100) fail(line, "Each percentage must be between 1 and 100");
                total += pct;
                a.shares.emplace_back(area, pct);
            }
        }
        // An activity may have no shares at all, but once it has one they must add up to exactly
        // 100: 60 and 40 pass, 60 and 30 fail with a current total of 90.
        if (!a.shares.empty() && total != 100)
            fail(line,
                 "Total percentage must equal 100% (current: " + std::to_string(total) + "%)");
        if (const auto* g = field(o, "goal"); g && !g->is_null()) {
            // The goal takes two passes: goal_from_stored reads its shape, then validate_goal
            // applies the rules of the goal form to a draft rebuilt from it. A file thus cannot
            // bring in a goal the form would refuse, and weekly and monthly targets are recomputed
            // from their schedule.
            auto goal = goal_from_stored(json::serialize(*g));
            if (!goal) fail(line, "The goal is not a goal.");
            GoalDraft draft;
            draft.goal_type = goal->goal_type;
            draft.period_type = goal->period_type;
            draft.target_minutes = goal->target_minutes;
            if (goal->custom_schedule) {
                draft.schedule_type = goal->custom_schedule->type;
                draft.schedule.emplace();
                for (auto& [k, m] : goal->custom_schedule->schedule)
                    draft.schedule->emplace_back(k, m);
            }
            try {
                a.goal = validate_goal(draft);
            } catch (const ServiceError&) {
                // The form's error is tied to the "goal" field and knows no line, so it is
                // replaced by one that points into the file.
                fail(line, "The goal is not valid.");
            }
        }
        // The stored index is the position the activity is about to take, so this must run before
        // the push_back below.
        if (!activity_index.emplace(id, out.activities.size()).second)
            fail(line, "Two activities have the id " + std::to_string(id) + ".");
        out.activities.push_back(std::move(a));
    }

    // This list is optional: when it is missing or not an array, the activities simply get no
    // tile.
    if (const auto* tiles = field(root, "tile_positions"); tiles && tiles->is_array()) {
        auto tile_lines = element_lines(content, "tile_positions");
        const auto& list = tiles->get_array();
        for (std::size_t i = 0; i < list.size(); ++i) {
            int line = i < tile_lines.size() ? tile_lines[i] : 0;
            const auto& o = object_of(list[i], line);
            auto it = activity_index.find(whole(o, "activity_id", line));
            if (it == activity_index.end()) fail(line, "A tile names an activity not in the file.");
            std::int64_t col = whole(o, "col", line), row = whole(o, "row", line);
            if (col < 0 || col > 11 || row < 0 || row > 100000)
                fail(line, "A tile is off the board.");
            // If several tiles name the same activity, the last one listed is kept.
            out.activities[it->second].tile = std::make_pair(col, row);
        }
    }

    auto entry_lines = element_lines(content, "entries");
    const auto& entries = array_at(root, "entries");
    if (entries.size() > kImportEntryLimit) fail(0, "The file holds more than 500000 entries.");
    out.entries.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        int line = i < entry_lines.size() ? entry_lines[i] : 0;
        const auto& o = object_of(entries[i], line);
        auto it = activity_index.find(whole(o, "activity_id", line));
        if (it == activity_index.end()) fail(line, "The entry's activity is not in the file.");
        // A missing or null start and an unreadable one get the same message, because an entry
        // cannot exist without a start.
        auto start_text = opt_text(o, "start", line);
        auto start = start_text ? parse_iso(*start_text) : std::nullopt;
        if (!start) fail(line, "The start is not a date and time.");
        std::optional<Millis> end;
        // A missing or null end leaves the entry running, whereas an end that is present but
        // unreadable is an error and is not taken for running.
        if (auto end_text = opt_text(o, "end", line)) {
            end = parse_iso(*end_text);
            if (!end) fail(line, "The end is not a date and time.");
        }
        check_times(line, *start, end, now);
        out.entries.push_back({line, it->second, *start, end});
    }
    return out;
}

// ---- Timewarrior ----

std::optional<Millis> parse_compact_utc(std::string_view s) {
    // 20240304T090000Z
    if (s.size() != 16 || s[8] != 'T' || s[15] != 'Z') return std::nullopt;
    // Every position but the T at index 8 must be a digit up to the final Z; num below subtracts
    // '0' without checking again.
    for (std::size_t i = 0; i < 15; ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
        return v;
    };
    date::year_month_day ymd{date::year(num(0, 4)), date::month(unsigned(num(4, 2))),
                             date::day(unsigned(num(6, 2)))};
    int h = num(9, 2), m = num(11, 2), sec = num(13, 2);
    // A seconds value of 60 is let through and carries into the next minute. 20240304T090000Z
    // becomes 1709542800000.
    if (!ymd.ok() || h > 23 || m > 59 || sec > 60) return std::nullopt;
    auto tp = date::sys_days(ymd) + std::chrono::hours(h) + std::chrono::minutes(m) +
              std::chrono::seconds(sec);
    return std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
}

// The activity's place in the tree: a path written as Orvella writes it ("Work / Coding"), when
// it ends in the activity's name; otherwise the name alone at the top.
std::vector<std::string> path_of(const std::string& name, std::string_view written) {
    std::vector<std::string> parts;
    for (std::size_t at; (at = written.find(" / ")) != std::string_view::npos;) {
        parts.push_back(trim(written.substr(0, at)));
        written.remove_prefix(at + 3);
    }
    parts.push_back(trim(written));
    // With name "Coding", "Work / Coding" gives ["Work", "Coding"]; with name "Review" the same
    // text gives ["Review"]. An empty annotation yields a single part and so also falls back to
    // the name.
    bool usable = parts.size() > 1 && parts.back() == name;
    // Only the last part was checked as a name earlier, so empty and overlong folder names are
    // caught here. They do not fail the import; the written path is dropped.
    for (auto& p : parts) usable = usable && !p.empty() && utf8_length(p) <= kNameLimit;
    if (!usable) return {name};
    return parts;
}

// The index of the path's activity in the file, adding it and the folders above it when new.
std::size_t add_activity_path(ParsedImport& out, std::map<std::string, std::size_t>& by_key,
                              const std::vector<std::string>& path) {
    // Holds the index of the level above during the walk and that of the last level afterwards.
    // The path must have at least one part, which path_of ensures.
    std::optional<std::size_t> parent;
    std::string key;
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
        // Joining with a control character instead of " / " keeps a single name that contains " /
        // " apart from a real two-level path. Case is kept here; only the comparison with stored
        // activities ignores it.
        if (depth) key += '\x1f';
        key += path[depth];
        // emplace leaves a known path alone and returns its index. For a new path, the current
        // size is the index the activity gets from the push_back below.
        auto [it, added] = by_key.emplace(key, out.activities.size());
        if (added) {
            ImportedActivity a;
            a.key = key;
            a.path.assign(path.begin(), path.begin() + std::ptrdiff_t(depth) + 1);
            a.parent = parent;
            // Only the last level holds time. ["Work", "Coding"] adds "Work" as a folder and
            // "Coding" as trackable under it, with the folder first, so parents still precede
            // children.
            a.trackable = depth + 1 == path.size();
            out.activities.push_back(std::move(a));
        } else if (depth + 1 == path.size()) {
            // Time tracked on a folder of another path: the catalogue keeps it on a trackable one.
            out.activities[it->second].trackable = true;
        }
        parent = it->second;
    }
    return *parent;
}

// Each set of tags is one activity; an annotation that Orvella wrote ("Work / Coding", ending in
// the tag) gives back the activity's place in the tree.
ParsedImport parse_timewarrior(std::string_view content, Millis now) {
    json::value doc = parse_json_file(content);
    if (!doc.is_array()) fail(1, "This is not a Timewarrior export (it is not a JSON list).");
    // The empty key selects the top-level array, which is the whole export here.
    auto lines = element_lines(content, "");
    ParsedImport out;
    out.format = ImportFormat::Timewarrior;
    // Shared by all intervals, so a path seen again gives back the same activity.
    std::map<std::string, std::size_t> by_key;
    const auto& list = doc.get_array();
    if (list.size() > kImportEntryLimit) fail(0, "The file holds more than 500000 entries.");
    for (std::size_t i = 0; i < list.size(); ++i) {
        int line = i < lines.size() ? lines[i] : 0;
        if (!list[i].is_object()) fail(line, "This is not a Timewarrior interval.");
        const auto& o = list[i].get_object();
        auto start_text = opt_text(o, "start", line);
        if (!start_text) fail(line, "The interval has no \"start\".");
        auto start = parse_compact_utc(*start_text);
        if (!start) fail(line, "The start is not a time like 20240304T090000Z.");
        std::optional<Millis> end;
        if (auto end_text = opt_text(o, "end", line)) {
            end = parse_compact_utc(*end_text);
            if (!end) fail(line, "The end is not a time like 20240304T090000Z.");
        }
        check_times(line, *start, end, now);
        std::string name;
        if (const auto* tags = field(o, "tags"); tags && tags->is_array()) {
            for (const auto& t : tags->get_array()) {
                if (!t.is_string()) fail(line, "A tag must be a text.");
                // Tags are joined in the order the file lists them: "client" and "review" make
                // "client, review".
                if (!name.empty()) name += ", ";
                name += std::string(t.get_string());
            }
        } else if (tags) {
            fail(line, "\"tags\" must be a list.");
        }
        // Covers a missing list, an empty one and tags that are empty strings. A tag of blanks
        // alone gets past this and is refused by checked_name.
        if (name.empty()) name = "Untagged";
        name = checked_name(name, line, "An activity");
        auto note = opt_text(o, "annotation", line);
        // The annotation is used only for the place in the tree; when path_of cannot use it, its
        // text is not kept.
        std::size_t activity = add_activity_path(out, by_key, path_of(name, note.value_or("")));
        out.entries.push_back({line, activity, *start, end});
    }
    return out;
}

// ---- CSV (Toggl Track, Clockify) ----

struct CsvRecord {
    // The line the record starts on, which differs from its position in the list once blank lines
    // or quoted line breaks occur.
    int line = 0;
    std::vector<std::string> cells;
};

// Splits the text into records in one pass, with doubled quotes and line breaks inside quoted
// cells. For example, "a ""b""",c gives the two cells a "b" and c.
std::vector<CsvRecord> read_csv(std::string_view text) {
    std::vector<CsvRecord> out;
    std::size_t i = 0;
    int line = 1;
    // Left in place, the mark would become part of the first header cell and that column would not
    // be found.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a byte-order mark
    while (i < text.size()) {
        CsvRecord rec;
        rec.line = line;
        std::string cell;
        bool quoted = false, was_quoted = false;
        for (;;) {
            // The text may end without a final newline, so the last cell is stored here. An open
            // quote at this point has swallowed the rest of the file, and the record's first line
            // is the useful one to report.
            if (i >= text.size()) {
                if (quoted) fail(rec.line, "A quoted cell is not closed.");
                rec.cells.push_back(std::move(cell));
                break;
            }
            char c = text[i++];
            if (quoted) {
                if (c == '"') {
                    // Inside quotes, two quotes in a row stand for one; a single quote closes the
                    // quoted part.
                    if (i < text.size() && text[i] == '"') {
                        cell += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    // Line breaks within a quoted cell belong to its text but still advance the
                    // count, so later records keep their true line.
                    if (c == '\n') ++line;
                    cell += c;
                }
                continue;
            }
            if (c == '"' && cell.empty() && !was_quoted) {
                quoted = was_quoted = true;
            } else if (c == ',') {
                rec.cells.push_back(std::move(cell));
                cell.clear();
                was_quoted = false;
            } else if (c == '\r' && i < text.size() && text[i] == '\n') {
                // Drops the carriage return of a Windows line ending and leaves the newline to end
                // the record. Inside quotes the pair stays as written.
                continue;
            } else if (c == '\n') {
                ++line;
                rec.cells.push_back(std::move(cell));
                break;
            } else {
                cell += c;
            }
        }
        // An empty line reads as one empty cell and is skipped, which also keeps it from failing
        // the cell count check in parse_csv.
        bool blank = rec.cells.size() == 1 && rec.cells[0].empty();
        if (!blank) out.push_back(std::move(rec));
    }
    return out;
}

// A local date in one of the layouts these trackers write: 2024-03-04, 03/04/2024 (month first,
// as Clockify's default profile has it) or 04.03.2024.
std::optional<date::year_month_day> parse_local_date(std::string_view s) {
    // Gives nullopt on any non-digit, so signs and blanks inside a date are refused.
    auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
        if (at + n > s.size()) return std::nullopt;
        int v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(s[at + k]))) return std::nullopt;
            v = v * 10 + (s[at + k] - '0');
        }
        return v;
    };
    std::optional<int> y, m, d;
    // The separators alone choose the layout: 03/04/2024 is 4 March, while 03.04.2024 is 3 April.
    // With no matching layout the three parts stay empty.
    if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    } else if (s.size() == 10 && s[2] == '/' && s[5] == '/') {
        m = digits(0, 2), d = digits(3, 2), y = digits(6, 4);
    } else if (s.size() == 10 && s[2] == '.' && s[5] == '.') {
        d = digits(0, 2), m = digits(3, 2), y = digits(6, 4);
    }
    if (!y || !m || !d) return std::nullopt;
    date::year_month_day ymd{date::year(*y), date::month(unsigned(*m)), date::day(unsigned(*d))};
    // Refuses dates that do not exist, such as 2024-02-30, or 25/04/2024, whose month would be 25.
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

// "09:00:00", "09:00" or "9:00 AM"; seconds since midnight.
std::optional<int> parse_local_time(std::string_view s) {
    std::string t = trim(s);
    // 0 means a 24-hour time, 1 means am and 2 means pm.
    int ampm = 0;
    std::string up = lower(t);
    if (up.size() > 2 && (up.ends_with("am") || up.ends_with("pm"))) {
        ampm = up.ends_with("am") ? 1 : 2;
        t = trim(t.substr(0, t.size() - 2));
    }
    int parts[3] = {0, 0, 0}, n = 0;
    std::string_view rest = t;
    // Reads up to three parts divided by colons; a colon after the third returns nullopt. Parts
    // not given stay 0, so "09:00" has zero seconds.
    while (n < 3) {
        std::size_t colon = rest.find(':');
        auto v = parse_int(rest.substr(0, colon));
        if (!v || *v < 0 || *v > 99) return std::nullopt;
        parts[n++] = int(*v);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
        if (n == 3) return std::nullopt;
    }
    // A bare hour such as "9 AM" is not accepted.
    if (n < 2) return std::nullopt;
    int h = parts[0];
    if (ampm) {
        if (h < 1 || h > 12) return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon's 12 is added: 12:30 AM is 1800
        // seconds and 12:30 PM is 45000.
        h = h % 12 + (ampm == 2 ? 12 : 0);
    }
    if (h > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return h * 3600 + parts[1] * 60 + parts[2];
}

// Reads the date and time as a wall clock in the zone and returns UTC milliseconds. A zone name
// the time zone database does not know is treated as UTC instead of failing the import.
Millis local_to_utc(std::string_view zone, const date::year_month_day& ymd, int seconds) {
    auto local = date::local_days(ymd) + std::chrono::seconds(seconds);
    std::chrono::sys_seconds sys;
    const date::time_zone* tz = nullptr;
    try {
        tz = date::locate_zone(zone);
    } catch (const std::exception&) {
        tz = nullptr;
    }
    // When clocks go back, a wall time occurs twice and the first is taken: 02:30 on 2024-10-27 in
    // Europe/Berlin is 00:30 UTC. A time skipped when clocks go forward maps to the moment of the
    // change.
    if (tz)
        sys = tz->to_sys(local, date::choose::earliest);
    else
        sys = std::chrono::sys_seconds(local.time_since_epoch());
    return std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
}

// "01:30:00" or "1.5" (hours); milliseconds.
std::optional<Millis> parse_duration(std::string_view s) {
    std::string t = trim(s);
    if (t.find(':') != std::string::npos) {
        int parts[3] = {0, 0, 0}, n = 0;
        std::string_view rest = t;
        while (n < 3) {
            std::size_t colon = rest.find(':');
            auto v = parse_int(rest.substr(0, colon));
            if (!v || *v < 0 || *v > 100000) return std::nullopt;
            parts[n++] = int(*v);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
            if (n == 3) return std::nullopt;
        }
        // The colon form needs all three parts, so "1:30" is refused.
        if (n != 3 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
        // The hours are widened first because up to 100000 hours in milliseconds do not fit an
        // int. "01:30:00" gives 5400000, the same as "1.5".
        return (Millis(parts[0]) * 3600 + parts[1] * 60 + parts[2]) * 1000;
    }
    // Accepts a decimal comma, so "1,5" is one and a half hours.
    std::replace(t.begin(), t.end(), ',', '.');
    char* end = nullptr;
    double hours = std::strtod(t.c_str(), &end);
    // strtod stops quietly at the first character it cannot use, so the end pointer must be at the
    // end of the text. Writing the test as !(hours >= 0) also refuses NaN.
    if (t.empty() || end != t.c_str() + t.size() || !(hours >= 0) || hours > 100000)
        return std::nullopt;
    return Millis(std::llround(hours * 3600000.0));
}

ParsedImport parse_csv(ImportFormat format, std::string_view content, Millis now,
                       std::string_view zone) {
    auto records = read_csv(content);
    const char* tracker = format == ImportFormat::TogglCsv ? "Toggl Track" : "Clockify";
    if (records.empty())
        fail(1, std::string("This is not a ") + tracker + " CSV file: it is empty.");
    const auto& header = records.front();
    std::unordered_map<std::string, std::size_t> col;
    // Column names are matched trimmed and in lower case, in whatever order the file has them. If
    // a name occurs twice, the later column is used.
    for (std::size_t i = 0; i < header.cells.size(); ++i) col[lower(trim(header.cells[i]))] = i;
    auto find = [&](std::initializer_list<const char*> names) -> std::optional<std::size_t> {
        for (const char* n : names)
            if (auto it = col.find(n); it != col.end()) return it->second;
        return std::nullopt;
    };
    auto start_date = find({"start date"});
    auto start_time = find({"start time"});
    auto end_date = find({"end date"});
    auto end_time = find({"end time"});
    auto duration = format == ImportFormat::TogglCsv ? find({"duration"})
                                                     : find({"duration (h)", "duration (decimal)"});
    auto project = find({"project"});
    auto description = find({"description"});
    auto path_col = find({"activity path"});
    // A row needs a start and either a duration or a full end, and something to name its activity
    // by. Only the first missing column is reported.
    std::string missing;
    if (!start_date)
        missing = "Start date";
    else if (!start_time)
        missing = "Start time";
    else if (!duration && !(end_date && end_time))
        missing = format == ImportFormat::TogglCsv ? "Duration" : "Duration (h)";
    else if (!project && !description)
        missing = "Project";
    if (!missing.empty())
        fail(1, std::string("This is not a ") + tracker + " CSV file: it has no \"" + missing +
                    "\" column.");

    ParsedImport out;
    out.format = format;
    std::map<std::string, std::size_t> by_key;
    if (records.size() - 1 > kImportEntryLimit) fail(0, "The file holds more than 500000 entries.");
    for (std::size_t r = 1; r < records.size(); ++r) {
        const auto& rec = records[r];
        int line = rec.line;
        // Equal counts are what make the column indexes taken from the header valid for this row.
        if (rec.cells.size() != header.cells.size())
            fail(line, "The row has " + std::to_string(rec.cells.size()) +
                           " cells; the header has " + std::to_string(header.cells.size()) + ".");
        auto cell = [&](std::optional<std::size_t> c) -> std::string {
            return c ? trim(rec.cells[*c]) : std::string();
        };
        // Text a spreadsheet would run as a formula is refused rather than stored; the
        // apostrophe that Orvella's own export puts before such text is taken off again.
        auto text = [&](std::optional<std::size_t> c, const char* name) -> std::string {
            // With the apostrophe rule, '-5 kg comes back as -5 kg, while a bare -5 kg fails the
            // row. An apostrophe before any other character is part of the text.
            std::string v = cell(c);
            if (v.size() > 1 && v[0] == '\'' &&
                std::string_view("=+-@").find(v[1]) != std::string::npos)
                return v.substr(1);
            if (!v.empty() && std::string_view("=+-@").find(v[0]) != std::string::npos)
                fail(line, std::string("The \"") + name + "\" cell starts with \"" + v[0] +
                               "\", as a spreadsheet formula does.");
            return v;
        };
        auto sd = parse_local_date(cell(start_date));
        if (!sd) fail(line, "The start date is not a date.");
        auto st = parse_local_time(cell(start_time));
        if (!st) fail(line, "The start time is not a time.");
        Millis start = local_to_utc(zone, *sd, *st);
        std::optional<Millis> end;
        // An end date in the row takes precedence over the duration. Both branches set an end or
        // fail, so a CSV import never holds a running entry.
        if (end_date && end_time && !cell(end_date).empty()) {
            auto ed = parse_local_date(cell(end_date));
            if (!ed) fail(line, "The end date is not a date.");
            auto et = parse_local_time(cell(end_time));
            if (!et) fail(line, "The end time is not a time.");
            end = local_to_utc(zone, *ed, *et);
        } else {
            // When the file has no duration column, cell gives an empty text, which parse_duration
            // refuses, so a row with neither end nor duration fails here.
            auto d = parse_duration(cell(duration));
            if (!d) fail(line, "The duration is not a duration.");
            end = start + *d;
        }
        check_times(line, start, end, now);
        std::string name = text(project, "Project");
        std::string desc = text(description, "Description");
        // The description names the activity only when the project cell is empty; otherwise it is
        // not stored.
        if (name.empty()) name = desc;
        if (name.empty()) name = "No project";
        name = checked_name(name, line, "An activity");
        std::string path = path_col ? text(path_col, "Activity path") : std::string();
        std::size_t activity = add_activity_path(out, by_key, path_of(name, path));
        out.entries.push_back({line, activity, start, end});
    }
    return out;
}

// ---- Planning ----

struct Existing {
    std::int64_t id;
    std::string name;
    std::optional<std::int64_t> parent;
    bool trackable, deleted;
    std::string path_key;  // lower-cased names joined by \x1f
    std::string path;
};

// Loads the user's activities, deleted ones included, and builds each one's path from the root by
// following its parents.
std::vector<Existing> load_existing(Db& db, std::int64_t user_id) {
    std::vector<Existing> rows;
    for (auto& a : activities_for_import(db, user_id))
        rows.push_back(Existing{a.id, std::move(a.name), a.parent, a.trackable, a.deleted, {}, {}});
    std::unordered_map<std::int64_t, const Existing*> by_id;
    // The pointers refer to elements of rows, so rows must not grow from here on.
    for (auto& e : rows) by_id[e.id] = &e;
    for (auto& e : rows) {
        std::vector<std::string> names{e.name};
        auto at = e.parent;
        // The bound ends the walk even if stored parents form a loop. A parent that is not among
        // the rows ends the path there.
        for (int depth = 0; at && depth < 64; ++depth) {
            auto it = by_id.find(*at);
            if (it == by_id.end()) break;
            names.insert(names.begin(), it->second->name);
            at = it->second->parent;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) {
                e.path_key += '\x1f';
                e.path += " / ";
            }
            e.path_key += lower(names[i]);
            e.path += names[i];
        }
    }
    return rows;
}

std::string path_text(const std::vector<std::string>& path) {
    std::string s;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i) s += " / ";
        s += path[i];
    }
    return s;
}

// Must build keys exactly as load_existing does, with lower-cased names and the same separator, or
// no activity of a file would match a stored one.
std::string path_key(const std::vector<std::string>& path) {
    std::string s;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i) s += '\x1f';
        s += lower(path[i]);
    }
    return s;
}

// What the plan decided for each entry, for apply_import.
enum class EntryFate { Add, Duplicate, Overlap };

// The plan is the part shown to the caller. targets runs parallel to file.activities and fates to
// file.entries, and apply_import works from those two.
struct FullPlan {
    ImportPlan plan;
    std::vector<std::optional<std::int64_t>> targets;  // per file activity: existing id
    std::vector<EntryFate> fates;                      // per file entry
};

FullPlan make_plan(Db& db, std::int64_t user_id, const ParsedImport& file,
                   const ImportMapping& mapping, Millis now) {
    // Works out the outcome of the import without writing. An invalid mapping throws before any
    // matching starts.
    FullPlan full;
    auto& plan = full.plan;
    auto existing = load_existing(db, user_id);
    // These maps point into existing, which must stay unchanged until the matching is done. Live
    // and deleted activities are kept apart so that a deleted one cannot hide a live one on the
    // same path.
    std::unordered_map<std::string, const Existing*> live_by_path, deleted_by_path;
    std::unordered_map<std::int64_t, const Existing*> by_id;
    for (auto& e : existing) {
        by_id[e.id] = &e;
        auto& index = e.deleted ? deleted_by_path : live_by_path;
        // If two stored activities share a path, emplace keeps the one loaded first.
        index.emplace(e.path_key, &e);
    }
    std::unordered_map<std::string, std::int64_t> chosen(mapping.begin(), mapping.end());
    std::unordered_set<std::string> keys;
    for (const auto& a : file.activities) keys.insert(a.key);
    // Checks the caller's choices: the key must occur in the file, and the id must be one of the
    // loaded activities, live and trackable. Matching below can then use by_id.at without a
    // further check.
    for (const auto& [key, id] : mapping) {
        if (!keys.count(key))
            throw field_error("mapping", "The file has no activity \"" + key + "\".");
        auto it = by_id.find(id);
        if (it == by_id.end() || it->second->deleted || !it->second->trackable)
            throw field_error("mapping", "Choose an activity you can track.");
    }
    for (const auto& a : file.activities)
        if (!a.trackable && chosen.count(a.key))
            throw field_error("mapping", "A folder of the file cannot be mapped.");

    full.targets.resize(file.activities.size());
    plan.activities.reserve(file.activities.size());
    for (std::size_t i = 0; i < file.activities.size(); ++i) {
        const auto& a = file.activities[i];
        ImportPlan::ActivityPlan ap;
        ap.key = a.key;
        ap.path = path_text(a.path);
        ap.trackable = a.trackable;
        const Existing* match = nullptr;
        // An explicit choice wins over a match by path.
        if (auto c = chosen.find(a.key); c != chosen.end()) {
            match = by_id.at(c->second);
        } else {
            std::string k = path_key(a.path);
            // A live activity matches only when both are folders or both are trackable, so a
            // stored folder "Work" does not take the entries of a trackable "Work". A deleted
            // activity is considered only for one the file itself marks as deleted.
            auto live = live_by_path.find(k);
            if (live != live_by_path.end() && live->second->trackable == a.trackable)
                match = live->second;
            else if (a.deleted)
                if (auto d = deleted_by_path.find(k); d != deleted_by_path.end()) match = d->second;
        }
        if (match) {
            ap.existing_id = match->id;
            ap.existing_path = match->path;
            // Left empty when nothing matched, which apply_import takes as the order to create the
            // activity.
            full.targets[i] = match->id;
        }
        plan.activities.push_back(std::move(ap));
    }
    for (const auto& area : file.areas) {
        if (!area_named(db, user_id, area.name)) plan.areas_created.push_back(area.name);
    }

    // Entries in start order; each is compared with what is there and with the file's own
    // earlier entries (both sets never overlap themselves, so a sweep suffices).
    std::vector<std::size_t> order(file.entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Equal starts are ordered by line, so if the first one listed is added, a later one at the
    // same instant is its duplicate or an overlap.
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const auto &a = file.entries[x], &b = file.entries[y];
        return a.start != b.start ? a.start < b.start : a.line < b.line;
    });
    plan.entries_in_file = std::int64_t(file.entries.size());
    full.fates.assign(file.entries.size(), EntryFate::Add);
    if (order.empty()) return full;
    // The earliest start in the file bounds what is loaded, so stored entries are not read from
    // the beginning. The sweep below relies on old being in start order.
    Millis span_from = file.entries[order.front()].start;
    auto old = entries_for_import(db, user_id, span_from);
    // A running entry counts as lasting until now.
    auto end_of = [&](const EntryForImport& o) { return o.end.value_or(std::max(now, o.start)); };
    // The cursor only moves forward. It keeps a stored entry that starts at the same instant, even
    // one of zero length, because that one must still be compared.
    std::size_t cursor = 0;
    // Only added entries are remembered. Given 09:00-10:00, 09:30-10:30 and 10:00-11:00, the
    // second overlaps and is dropped, so the third is still added. Added entries do not overlap,
    // so the last one has the latest end.
    const ImportedEntry* last_added = nullptr;
    Millis last_added_end = std::numeric_limits<Millis>::min();
    for (std::size_t idx : order) {
        const auto& e = file.entries[idx];
        Millis end = e.end.value_or(kOpenEnd);
        auto target = full.targets[e.activity];
        // Skip what ends before this entry starts; later entries start later still.
        while (cursor < old.size() && end_of(old[cursor]) <= e.start && old[cursor].start < e.start)
            ++cursor;
        EntryFate fate = EntryFate::Add;
        ImportPlan::Overlap overlap;
        // The bound includes end so that a zero-length entry still meets a stored one starting at
        // the same instant.
        for (std::size_t k = cursor; k < old.size() && old[k].start <= end; ++k) {
            const auto& o = old[k];
            // A duplicate needs the same activity, start and end, with two running entries
            // counting as equal ends. An activity that is yet to be created has no target and so
            // no duplicates in the store.
            bool same = target && o.activity_id == *target && o.start == e.start &&
                        (e.end ? o.end == *e.end : !o.end);
            if (same) {
                fate = EntryFate::Duplicate;
                break;
            }
            // Entries that merely touch do not overlap: 09:00-10:00 beside a stored 10:00-11:00
            // passes. The extra test on equal starts catches zero-length entries, which the range
            // comparison misses.
            bool overlaps = o.start < end && e.start < end_of(o);
            if (overlaps || (o.start == e.start)) {
                fate = EntryFate::Overlap;
                overlap.existing_entry_id = o.id;
                break;
            }
        }
        if (fate == EntryFate::Add && last_added) {
            bool same = last_added->activity == e.activity && last_added->start == e.start &&
                        last_added->end == e.end;
            if (same) {
                fate = EntryFate::Duplicate;
            } else if (e.start < last_added_end || e.start == last_added->start) {
                fate = EntryFate::Overlap;
                overlap.other_line = last_added->line;
            }
        }
        // Stored by the entry's position in the file, not in the sorted order, since apply_import
        // walks the file's own order.
        full.fates[idx] = fate;
        if (fate == EntryFate::Duplicate) {
            ++plan.duplicates;
        } else if (fate == EntryFate::Overlap) {
            ++plan.overlap_count;
            // The listing is capped, but overlap_count above goes on counting.
            if (plan.overlaps.size() < ImportPlan::kListedOverlaps) {
                overlap.line = e.line;
                overlap.start = e.start;
                overlap.end = e.end;
                overlap.activity = path_text(file.activities[e.activity].path);
                plan.overlaps.push_back(std::move(overlap));
            }
        } else {
            ++plan.entries_to_add;
            last_added = &e;
            last_added_end = end;
            ++plan.activities[e.activity].entry_count;
        }
        // The range shown covers the whole file, including entries that will be skipped; a running
        // entry is shown as ending now.
        if (!plan.first_start || e.start < *plan.first_start) plan.first_start = e.start;
        Millis shown_end = e.end.value_or(now);
        if (!plan.last_end || shown_end > *plan.last_end) plan.last_end = shown_end;
    }
    return full;
}

}  // namespace

// Matches the exact lower-case names only; anything else gives nullopt for the caller to handle.
std::optional<ImportFormat> parse_import_format(std::string_view text) {
    if (text == "orvella") return ImportFormat::Orvella;
    if (text == "timewarrior") return ImportFormat::Timewarrior;
    if (text == "toggl") return ImportFormat::TogglCsv;
    if (text == "clockify") return ImportFormat::ClockifyCsv;
    return std::nullopt;
}

ParsedImport parse_import(ImportFormat format, std::string_view content, Millis now,
                          std::string_view zone) {
    check_lines(content);
    switch (format) {
        case ImportFormat::Orvella:
            return parse_orvella(content, now);
        case ImportFormat::Timewarrior:
            return parse_timewarrior(content, now);
        // Both CSV formats end here. They are the only ones that need the zone, since their times
        // are wall-clock times.
        default:
            return parse_csv(format, content, now, zone);
    }
}

ImportPlan plan_import(Db& db, std::int64_t user_id, const ParsedImport& file,
                       const ImportMapping& mapping, Millis now) {
    return make_plan(db, user_id, file, mapping, now).plan;
}

ImportResult apply_import(Db& db, std::int64_t user_id, const ParsedImport& file,
                          const ImportMapping& mapping, Millis now) {
    Transaction tx(db);
    // Planned afresh here and not taken from an earlier plan_import, because the stored data may
    // have changed since that preview.
    FullPlan full = make_plan(db, user_id, file, mapping, now);
    ImportResult result;

    // Areas: the user's area of the same name, or a new one at the end of the list.
    std::unordered_map<std::int64_t, std::int64_t> area_ids;
    for (const auto& area : file.areas) {
        auto found = area_named(db, user_id, area.name);
        if (!found) found = add_imported_area(db, user_id, area.name, area.color, now);
        // Maps the file's area id to the stored one for the shares below. An area that already
        // exists keeps its own colour.
        area_ids[area.ref] = *found;
    }

    // Activities the plan did not map are made, parents first (the file lists them so).
    for (std::size_t i = 0; i < file.activities.size(); ++i) {
        // A matched activity is left as it is: the file's goal, icon, shares and tile are not
        // applied to it.
        if (full.targets[i]) continue;
        const auto& a = file.activities[i];
        NewImportedActivity made{a.path.back(), a.icon,       a.icon_color, std::nullopt,
                                 a.trackable,   std::nullopt, std::nullopt};
        // The parent comes earlier in the file, so its target is already set, either to a matched
        // activity or to one made in this loop.
        if (a.parent) made.parent = full.targets[*a.parent];
        // Goals, like the shares below, are written only for trackable activities, so those the
        // file gives to a folder are dropped.
        if (a.goal && a.trackable) made.goal_json = goal_to_stored(*a.goal);
        // The file holds only a flag, so the time of the import becomes the time of deletion.
        if (a.deleted) made.deleted_at = now;
        std::int64_t id = add_imported_activity(db, user_id, made, now);
        // Filled in so that children and entries further on can refer to the new activity.
        full.targets[i] = id;
        ++result.activities_created;
        if (a.trackable) {
            std::vector<std::pair<std::int64_t, std::int64_t>> shares;
            shares.reserve(a.shares.size());
            for (const auto& [ref, pct] : a.shares) shares.emplace_back(area_ids.at(ref), pct);
            add_imported_shares(db, id, shares);
        }
        if (a.tile && !a.deleted) add_imported_tile(db, user_id, id, a.tile->first, a.tile->second);
    }

    // Lives outside the callback because the callback resumes from it on its next call.
    std::size_t at = 0;
    // The callback hands over one entry per call and returns false when the file is exhausted, so
    // no second list of entries is built.
    add_imported_entries(db, user_id, now, [&](EntryForImport& out) {
        for (; at < file.entries.size(); ++at) {
            if (full.fates[at] != EntryFate::Add) continue;
            // Advances past the entry before returning, since the loop's own increment is not
            // reached; without this the same entry would be handed over again.
            const auto& e = file.entries[at++];
            // Each target has a value by now, because the loop above created whatever the plan
            // left unmatched.
            out = EntryForImport{0, *full.targets[e.activity], e.start, e.end};
            ++result.entries_added;
            if (!e.end) result.running_started = true;
            return true;
        }
        return false;
    });
    // Comes after the last write, so areas, activities and entries are committed together.
    tx.commit();
    result.plan = std::move(full.plan);
    // Gives the activities just created their new ids, so that the returned plan has an id for
    // each activity of the file.
    for (std::size_t i = 0; i < file.activities.size(); ++i)
        if (!result.plan.activities[i].existing_id)
            result.plan.activities[i].existing_id = full.targets[i];
    return result;
}

}  // namespace orvella
