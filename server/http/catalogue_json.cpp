/*
 * Turns request bodies into catalogue inputs, and catalogue records into JSON text. Area, activity
 * and tile bodies collect their problems inside the returned input, while the two move bodies
 * throw. Output is appended to a single string through ObjectWriter, which writes the opening
 * brace when built and the closing one when destroyed, so scopes decide the nesting.
 * ActivityListCache keeps each user's records as text that stops just before the value of today's
 * time, and fills that value in per request. Both ways of writing a list share
 * append_activity_fields and append_today, which keeps their text identical.
 */
#include "http/catalogue_json.h"

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <cstdint>
#include <limits>
#include <set>

#include "util/error.h"
#include "util/json_util.h"
#include "util/time.h"
#include "util/utf8.h"

namespace orvella {

namespace {

// The limits on text count characters, not bytes; the last two count list items.
constexpr std::size_t kAreaNameLimit = 100;
constexpr std::size_t kActivityNameLimit = 200;
constexpr std::size_t kIconLimit = 100;
constexpr std::size_t kColorLength = 7;
constexpr std::size_t kShareLimit = 100;
constexpr std::size_t kTileLimit = 5000;

// ASCII white space only: a no-break space counts as text, so a name made of it is not blank.
const char* const kBlank = " \t\r\n";

// The text without surrounding white space; nullopt when nothing else is left.
std::optional<std::string> trimmed(std::string_view text) {
    // For "  a b " the first text is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters remain:
    // "a b". Once the first search succeeds the second must as well, so the length cannot wrap.
    auto b = text.find_first_not_of(kBlank);
    if (b == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(b, text.find_last_not_of(kBlank) - b + 1));
}

std::string too_long(std::size_t limit) {
    return "Ensure this field has no more than " + std::to_string(limit) + " characters.";
}

// A required name: trimmed, not blank, at most `limit` characters.
std::optional<std::string> read_name(const json::value& v, std::size_t limit, const char* not_text,
                                     BodyProblems& problems) {
    // Each refusal returns nullopt, which looks the same as a name that was never sent; only the
    // recorded problem tells the two apart.
    if (!v.is_string()) {
        problems.add("name", not_text);
        return std::nullopt;
    }
    auto name = trimmed(v.as_string());
    if (!name) {
        problems.add("name", "This field may not be blank.");
        return std::nullopt;
    }
    // Measured after trimming, so blanks around a name do not count against the limit.
    if (utf8_length(*name) > limit) {
        problems.add("name", too_long(limit));
        return std::nullopt;
    }
    return name;
}

// Optional text: null or blank clears it.
std::optional<std::string> read_nullable_text(const json::value& v, const char* key,
                                              std::size_t limit, BodyProblems& problems) {
    // Null, blank text and a wrong type all return nullopt, but only the wrong type records a
    // problem. The callers assign the result to an optional of an optional, where this nullopt
    // means "clear it".
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) {
        problems.add(key, "Must be a string or null.");
        return std::nullopt;
    }
    std::string text(v.as_string());
    if (text.find_first_not_of(kBlank) == std::string::npos) return std::nullopt;
    // Text over the limit is still returned, untrimmed like any other; the recorded problem is the
    // only sign that it was refused.
    if (utf8_length(text) > limit) problems.add(key, too_long(limit));
    return text;
}

// A null object, a missing key and a value that is not whole give the same nullopt, so callers can
// pass the result of if_object() without testing it.
std::optional<std::int64_t> whole_at(const json::object* o, const char* key) {
    auto* v = o ? o->if_contains(key) : nullptr;
    return v ? as_whole(*v) : std::nullopt;
}

// Records no problems: a member that is missing or has the wrong type is left empty in the draft,
// and the code that receives the draft has to judge it.
GoalDraft read_goal(const json::object& g) {
    GoalDraft d;
    auto text_at = [](const json::object& o, const char* key) -> std::optional<std::string> {
        auto* v = o.if_contains(key);
        if (!v || !v->is_string()) return std::nullopt;
        return std::string(v->as_string());
    };
    d.goal_type = text_at(g, "goalType");
    d.period_type = text_at(g, "periodType");
    d.target_minutes = whole_at(&g, "targetMinutes");
    if (auto* custom = g.if_contains("customSchedule"); custom && custom->is_object()) {
        auto& c = custom->as_object();
        d.schedule_type = text_at(c, "type");
        if (auto* s = c.if_contains("schedule"); s && s->is_object()) {
            // Created before the loop so that an empty schedule object gives an empty list,
            // distinct from no schedule at all. A day whose amount is not whole keeps its place
            // with an empty amount.
            d.schedule.emplace();
            for (auto& [key, amount] : s->as_object())
                d.schedule->emplace_back(std::string(key), as_whole(amount));
        }
    }
    return d;
}

void append_int(std::string& out, std::int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminator, hence the append up to its end pointer.
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

// Writes one JSON object's members in order; keys are our own names and need no escaping.
class ObjectWriter {
public:
    // The brace is written at once, so a writer must be created exactly where its object belongs
    // in the output. The string is held by reference and must outlive the writer.
    explicit ObjectWriter(std::string& out) : m_out(out) { m_out += '{'; }
    // Nested writers must end before the one around them. A writer used as a temporary closes its
    // object at the end of the statement.
    ~ObjectWriter() {
        if (m_close) m_out += '}';
    }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // The member's name; its value is appended next by the caller.
    std::string& key(std::string_view name) {
        m_out += m_first ? "\"" : ",\"";
        m_first = false;
        m_out += name;
        m_out += "\":";
        return m_out;
    }
    // A member named by the user (a schedule's day), escaped like any text.
    std::string& user_key(std::string_view name) {
        if (!m_first) m_out += ',';
        m_first = false;
        append_json_string(m_out, name);
        m_out += ':';
        return m_out;
    }
    ObjectWriter& integer(std::string_view name, std::int64_t v) {
        // key() runs while the arguments are evaluated, so the name is already in the output when
        // append_int adds the value.
        append_int(key(name), v);
        return *this;
    }
    ObjectWriter& text(std::string_view name, std::string_view v) {
        append_json_string(key(name), v);
        return *this;
    }
    // The optional members are null when empty.
    ObjectWriter& text_or_null(std::string_view name, const std::optional<std::string>& v) {
        if (v)
            append_json_string(key(name), *v);
        else
            key(name) += "null";
        return *this;
    }
    ObjectWriter& integer_or_null(std::string_view name, const std::optional<std::int64_t>& v) {
        if (v)
            append_int(key(name), *v);
        else
            key(name) += "null";
        return *this;
    }
    ObjectWriter& boolean(std::string_view name, bool v) {
        key(name) += v ? "true" : "false";
        return *this;
    }
    // Leaves the object open for members written later by someone else.
    void leave_open() { m_close = false; }

private:
    std::string& m_out;
    bool m_first = true;
    bool m_close = true;
};

void append_goal(std::string& out, const ActivityGoal& g) {
    ObjectWriter goal(out);
    goal.text("goalType", g.goal_type)
        .text("periodType", g.period_type)
        .integer("targetMinutes", g.target_minutes);
    // This is the same string as out, positioned after the member's name. On the early return
    // below, the goal's destructor still adds its closing brace after the null.
    auto& custom = goal.key("customSchedule");
    if (!g.custom_schedule) {
        custom += "null";
        return;
    }
    ObjectWriter schedule(custom);
    schedule.text("type", g.custom_schedule->type);
    schedule.key("schedule");
    // Declared last and so destroyed first: the braces close in the order amounts, schedule, goal.
    // With no days the member becomes {}.
    ObjectWriter amounts(out);
    for (auto& [day, minutes] : g.custom_schedule->schedule)
        append_int(amounts.user_key(day), minutes);
}

void append_area(std::string& out, const Area& a) {
    ObjectWriter(out)
        .integer("id", a.id)
        .text("name", a.name)
        .text_or_null("color", a.color)
        .integer("order", a.order);
}

// Append is called with the output and one item and must write exactly one JSON value; commas and
// brackets are added here, and an empty list gives [].
template <class T, class Append>
void append_list(std::string& out, const std::vector<T>& items, Append append) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        append(out, items[i]);
    }
    out += ']';
}

}  // namespace

// A key missing from the body leaves its field unset, so "not sent" stays distinct from "clear
// it": a null colour sets the outer optional around an empty inner one.
AreaInput parse_area_input(const json::object& body) {
    AreaInput in;
    if (auto* v = body.if_contains("name"))
        in.name = read_name(*v, kAreaNameLimit,
                            v->is_null() ? "This field may not be null." : "Must be a string.",
                            in.problems);
    if (auto* v = body.if_contains("color")) {
        if (v->is_null())
            in.color.emplace();
        else if (!v->is_string() || !is_hex_color(std::string(v->as_string())))
            in.problems.add("color", "Enter a colour as # and six hexadecimal digits.");
        else
            in.color = std::string(v->as_string());
    }
    return in;
}

AreaMove parse_area_move(const json::object& body) {
    AreaMove move{req_int(body, "area_id"), req_int(body, "new_order")};
    if (move.new_order < 0) throw field_error("new_order", "Must be 0 or more.");
    return move;
}

// Null has two meanings here. For icon, icon_color, parent_id and goal it is a value, clearing the
// field; for trackable and assignments it counts as not sent. Reading goes on after a problem, so
// one answer can report several fields.
ActivityInput parse_activity_input(const json::object& body) {
    ActivityInput in;
    auto& problems = in.problems;
    if (auto* v = body.if_contains("name"))
        in.name = read_name(*v, kActivityNameLimit, "This field is required.", problems);
    if (auto* v = body.if_contains("icon"))
        in.icon = read_nullable_text(*v, "icon", kIconLimit, problems);
    if (auto* v = body.if_contains("icon_color")) {
        auto color = read_nullable_text(*v, "icon_color", kColorLength, problems);
        if (color && !is_hex_color(*color))
            problems.add("icon_color", "Enter a colour as # and six hexadecimal digits.");
        // Assigned even when the colour is empty: the outer optional is then set around an empty
        // inner one, so null or blank clears the colour.
        in.icon_color = color;
    }
    if (auto* v = body.if_contains("parent_id")) {
        if (v->is_null())
            in.parent_id.emplace();
        else if (auto id = as_whole(*v))
            in.parent_id = id;
        else
            problems.add("parent_id", "A valid integer is required.");
    }
    if (auto* v = body.if_contains("trackable"); v && !v->is_null()) {
        if (v->is_bool())
            in.trackable = v->as_bool();
        else
            problems.add("trackable", "Must be a boolean.");
    }
    if (auto* v = body.if_contains("assignments"); v && !v->is_null()) {
        // The size is checked before anything is copied, so a list of 101 shares is refused whole
        // and assignments stays unset.
        if (!v->is_array() || v->as_array().size() > kShareLimit) {
            problems.add("assignments", "Must be a list of {area_id, percentage}.");
        } else {
            auto& shares = in.assignments.emplace();
            for (auto& item : v->as_array()) {
                // An item that is not an object gives a null pointer here and becomes a share with
                // both fields empty, so it is passed on as incomplete instead of vanishing from
                // the list.
                auto* o = item.if_object();
                shares.push_back({whole_at(o, "area_id"), whole_at(o, "percentage")});
            }
        }
    }
    if (auto* v = body.if_contains("goal")) {
        if (v->is_null())
            in.goal.emplace();
        else if (v->is_object())
            in.goal = std::optional<GoalDraft>(read_goal(v->as_object()));
        else
            problems.add("goal", "Goal must be an object or null.");
    }
    return in;
}

ActivityMove parse_activity_move(const json::object& body) {
    ActivityMove move;
    move.activity_id = req_int(body, "activity_id");
    move.new_order = req_int(body, "new_order");
    if (move.new_order < 0) throw field_error("new_order", "Must be 0 or more.");
    // The key must be present even when its value is null, so that leaving it out cannot be taken
    // for a move to the top level.
    if (!body.contains("new_parent_id"))
        throw field_error("new_parent_id", "This field is required.");
    move.new_parent_id = opt_int(body, "new_parent_id");
    return move;
}

TileLayout parse_tile_layout(const json::object& body) {
    TileLayout layout;
    // Moves layout out, so it must be used only as the returned value. Positions read before the
    // fault are still in the result; the caller has to look at problems first.
    auto fail = [&](std::string message) {
        layout.problems.add("positions", std::move(message));
        return std::move(layout);
    };
    auto* list = body.if_contains("positions");
    if (!list || !list->is_array()) return fail("A list of positions is required.");
    // Checked before the loop, which bounds both the set of ids and the list of positions.
    if (list->as_array().size() > kTileLimit) return fail("Too many positions.");
    std::set<std::int64_t> seen;
    for (auto& item : list->as_array()) {
        auto* o = item.if_object();
        auto id = whole_at(o, "activityId"), col = whole_at(o, "col"), row = whole_at(o, "row");
        if (!id || !col || !row) return fail("Each position must be {activityId, col, row}.");
        if (*col < 0 || *col > 11) return fail("col must be from 0 to 11.");
        if (*row < 0 || *row > 100000) return fail("row must be 0 or more.");
        // insert() reports false for an id already in the set, so activity 7 placed at both (0, 0)
        // and (3, 1) is refused at its second position.
        if (!seen.insert(*id).second) return fail("An activity appears twice.");
        layout.positions.push_back({*id, *col, *row});
    }
    return layout;
}

// Copies runs of ordinary bytes in one piece and stops only at those that need escaping. For a"b
// it copies a, writes the escaped quote, and the final append adds b. Bytes from 0x80 up pass
// through unchanged and are not checked for valid UTF-8.
void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, the bytes of non-ASCII text would be negative and be mistaken for
        // control characters without this cast.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

std::string area_json(const Area& area) {
    std::string out;
    append_area(out, area);
    return out;
}

std::string areas_json(const std::vector<Area>& areas) {
    std::string out;
    append_list(out, areas, append_area);
    return out;
}

std::string area_reorder_json(const AreaReorderResult& result) {
    std::string out;
    {
        // The inner block destroys the writer before the return, so the closing brace is in the
        // string whether the return moves it or not.
        ObjectWriter answer(out);
        append_list(answer.key("areas"), result.areas, append_area);
        answer.boolean("rebalanced", result.rebalanced);
    }
    return out;
}

namespace {

// Every member of an activity record up to today's time, which is written last.
void append_activity_fields(ObjectWriter& record, const Activity& a) {
    // The cache keeps this text for as long as the catalogue stamp matches, so nothing that
    // depends on the current time may be written here.
    record.integer("id", a.id)
        .text("name", a.name)
        .text_or_null("icon", a.icon)
        .text_or_null("icon_color", a.icon_color)
        .integer_or_null("parent_id", a.parent_id)
        .integer("order", a.order)
        .boolean("trackable", a.trackable);
    auto& shares = record.key("assignments");
    shares += '[';
    for (std::size_t i = 0; i < a.assignments.size(); ++i) {
        if (i) shares += ',';
        ObjectWriter(shares)
            .integer("area_id", a.assignments[i].area_id)
            .integer("percentage", a.assignments[i].percentage);
    }
    shares += ']';
    if (a.goal)
        append_goal(record.key("goal"), *a.goal);
    else
        record.key("goal") += "null";
    record.text("created_at", format_iso(a.created_at))
        .text("updated_at", format_iso(a.updated_at));
}

// Whole seconds of today's finished time, split for the tile's clock.
void append_today(std::string& out, Millis tracked_today) {
    // Part seconds are dropped and a negative total shows as zero. 5025999 ms is 5025 s, written
    // as 1 hour, 23 minutes and 45 seconds. Hours are not wrapped at 24.
    std::int64_t seconds = std::max<std::int64_t>(0, tracked_today / 1000);
    ObjectWriter(out)
        .integer("hours", seconds / 3600)
        .integer("minutes", seconds % 3600 / 60)
        .integer("seconds", seconds % 60);
}

}  // namespace

void append_activity(std::string& out, const Activity& a, std::string_view extra_field,
                     std::int64_t extra_value) {
    // The extra member goes after today's time. Its name is written without escaping, and when it
    // is empty the value is ignored.
    ObjectWriter record(out);
    append_activity_fields(record, a);
    append_today(record.key("todayTrackedTime"), a.tracked_today);
    if (!extra_field.empty()) record.integer(extra_field, extra_value);
}

std::string activity_json(const Activity& activity) {
    std::string out;
    append_activity(out, activity);
    return out;
}

std::string activities_json(const std::vector<Activity>& activities) {
    return activities_json(activities, {}, {});
}

// extra_values is matched to activities by index; records beyond its end get 0 instead of losing
// the member.
std::string activities_json(const std::vector<Activity>& activities, std::string_view extra_field,
                            const std::vector<std::int64_t>& extra_values) {
    std::string out;
    // About 420 bytes per record with shares and a goal: one allocation for the usual list.
    out.reserve(64 + activities.size() * 512);
    out += '[';
    for (std::size_t i = 0; i < activities.size(); ++i) {
        if (i) out += ',';
        append_activity(out, activities[i], extra_field,
                        i < extra_values.size() ? extra_values[i] : 0);
    }
    out += ']';
    return out;
}

std::string activity_reorder_json(const ReorderResult& result) {
    std::string out;
    {
        ObjectWriter answer(out);
        answer.key("activities") += activities_json(result.activities);
        answer.boolean("rebalanced", result.rebalanced);
    }
    return out;
}

std::string tile_positions_json(const std::vector<TilePosition>& positions) {
    std::string out;
    append_list(out, positions, [](std::string& o, const TilePosition& p) {
        ObjectWriter(o)
            .integer("activityId", p.activity_id)
            .integer("col", p.col)
            .integer("row", p.row);
    });
    return out;
}

}  // namespace orvella

namespace orvella {

// The byte limit counts the rendered text only; the ids and offsets stored beside it are not
// included.
ActivityListCache::ActivityListCache(std::size_t max_users, std::size_t max_bytes)
    : m_max_users(max_users), m_max_bytes(max_bytes) {}

// Today's time is read on each call and never kept, so midnight or a finished entry needs no new
// rendering. When the stamp has changed, the listing brings its own stamp, and keep() stores that
// one so that text and stamp belong together.
std::string ActivityListCache::list(Db& db, std::int64_t user_id, std::string_view zone,
                                    Millis now) {
    auto rendered = find(user_id, catalogue_stamp(db, user_id));
    if (!rendered) rendered = keep(user_id, list_catalogue(db, user_id));
    return answer(*rendered, tracked_today(db, user_id, zone, now));
}

// The shared pointer lets the caller go on reading the text after another thread has dropped or
// replaced the slot. A slot with an old stamp is left in place for keep() to replace.
std::shared_ptr<const ActivityListCache::Rendered> ActivityListCache::find(
    std::int64_t user_id, const CatalogueStamp& stamp) {
    std::lock_guard lock(m_mutex);
    auto it = m_users.find(user_id);
    if (it == m_users.end() || !(it->second.rendered->stamp == stamp)) return nullptr;
    // A counter of uses, not a time, so two uses cannot tie when keep() looks for the oldest.
    it->second.last_use = ++m_clock;
    return it->second.rendered;
}

// Renders before taking the mutex, which then covers only the map and the byte count. The result
// is usable even when it is too large to be kept.
std::shared_ptr<const ActivityListCache::Rendered> ActivityListCache::keep(
    std::int64_t user_id, const CatalogueListing& listing) {
    auto rendered = std::make_shared<Rendered>();
    rendered->stamp = listing.stamp;
    rendered->ids.reserve(listing.activities.size());
    rendered->ends.reserve(listing.activities.size());
    rendered->heads.reserve(listing.activities.size() * 480);
    for (const auto& a : listing.activities) {
        ObjectWriter record(rendered->heads);
        append_activity_fields(record, a);
        // The text of a record stops right after this name. Leaving the object open stops the
        // writer from adding its brace; answer() supplies the value and the brace.
        record.key("todayTrackedTime");
        record.leave_open();
        rendered->ids.push_back(a.id);
        // The writer is still alive here, but as it adds nothing when destroyed, this is the
        // record's final end. It is also where the next record starts.
        rendered->ends.push_back(rendered->heads.size());
    }
    std::size_t size = rendered->heads.size();
    std::lock_guard lock(m_mutex);
    // The bytes are subtracted first, because erasing the slot invalidates the iterator they are
    // read through.
    auto forget = [&](std::unordered_map<std::int64_t, Slot>::iterator it) {
        m_bytes -= it->second.rendered->heads.size();
        m_users.erase(it);
    };
    // The user's old slot goes first, so its bytes do not count against the new text and no
    // outdated list stays behind if the new one is too large.
    if (auto it = m_users.find(user_id); it != m_users.end()) forget(it);
    // Without this exit the loop below would drop the other users' lists and still leave no room.
    if (size > m_max_bytes) return rendered;
    // Makes room before inserting: with a limit of two users and two kept, the one used longest
    // ago leaves before the third enters.
    while (!m_users.empty() && (m_users.size() >= m_max_users || m_bytes + size > m_max_bytes)) {
        auto oldest = m_users.begin();
        for (auto it = m_users.begin(); it != m_users.end(); ++it)
            if (it->second.last_use < oldest->second.last_use) oldest = it;
        forget(oldest);
    }
    // The user has no slot at this point, so emplace always inserts and the byte count stays equal
    // to the sum of the kept texts.
    m_users.emplace(user_id, Slot{rendered, ++m_clock});
    m_bytes += size;
    return rendered;
}

std::string ActivityListCache::answer(const Rendered& rendered,
                                      std::vector<std::pair<std::int64_t, Millis>> today) {
    // lower_bound below needs this order. The vector was taken by value, so sorting it does not
    // disturb the caller.
    std::sort(today.begin(), today.end());
    std::string out;
    // 48 bytes per record cover the comma, the closing brace and the time object, which takes 38
    // with two-digit numbers; the last 2 are the brackets.
    out.reserve(rendered.heads.size() + rendered.ids.size() * 48 + 2);
    out += '[';
    std::size_t from = 0;
    for (std::size_t i = 0; i < rendered.ids.size(); ++i) {
        if (i) out += ',';
        // With ends of 200 and 450, the first record is bytes 0 to 199 and the second 200 to 449.
        out.append(rendered.heads, from, rendered.ends[i] - from);
        from = rendered.ends[i];
        // Pairs compare by id first, so the smallest possible time finds the first pair with this
        // id whatever its time is.
        auto it = std::lower_bound(
            today.begin(), today.end(),
            std::pair<std::int64_t, Millis>(rendered.ids[i], std::numeric_limits<Millis>::min()));
        // The search can stop at a larger id or at the end, so the id is compared again; an
        // activity without time today shows zeros.
        append_today(out, it != today.end() && it->first == rendered.ids[i] ? it->second : 0);
        out += '}';
    }
    out += ']';
    return out;
}

}  // namespace orvella
