/*
 * Writes a stored entry as the client's JSON record in two ways: as a Boost.JSON object, and as
 * text appended straight to a string. The day forms set today_start_time from the day's start
 * instead of from the current time. The text form must keep the object's field order, number
 * format and nulls, since the test compares the two as strings.
 */
#include "http/entries_json.h"

#include <boost/json.hpp>

namespace orvella {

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
        // The division drops the fraction: 08:00:00 to 09:30:00.999 is 5400999 ms, which gives
        // 5400.
        o["duration"] = (*e.end - e.start) / 1000;  // whole seconds
        o["is_active"] = false;
        o["today_start_time"] = nullptr;
    } else {
        o["end_time"] = nullptr;
        o["duration"] = nullptr;
        o["is_active"] = true;
        o["today_start_time"] = format_iso(std::max(e.start, local_midnight(zone, now)));
    }
    o["created_at"] = format_iso(e.created_at);
    o["updated_at"] = format_iso(e.updated_at);
    return o;
}

boost::json::object entry_json_for_day(const EntryRow& e, std::string_view zone, Millis now,
                                       Millis day_start) {
    auto o = entry_json(e, zone, now);
    // Assigning to an existing key replaces its value in place, so the field keeps its position
    // before created_at.
    o["today_start_time"] = e.start < day_start ? boost::json::value(format_iso(day_start))
                                                : boost::json::value(nullptr);
    return o;
}

namespace {

void append_text(std::string& out, const std::string& text) {
    // Serialising through Boost.JSON gives the same quoting and escaping as the object form.
    out += boost::json::serialize(boost::json::string_view(text));
}

void append_text_or_null(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_text(out, *text);
    else
        out += "null";
}

void append_instant(std::string& out, Millis instant) {
    // Quoted without escaping, which relies on format_iso returning nothing that JSON must escape.
    out += '"';
    out += format_iso(instant);
    out += '"';
}

}  // namespace

// Takes neither zone nor current time, because day_start alone decides today_start_time, even for
// a running entry.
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
    // An entry that starts exactly at day_start counts as inside the day and gets null.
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
