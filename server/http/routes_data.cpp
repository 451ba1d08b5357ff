// Export of a range in four formats (streamed) and import from Orvella's own JSON, Timewarrior
// and the CSV files of Toggl Track and Clockify (a preview, then one transaction).
#include <boost/json.hpp>
#include <memory>

#include "domain/entries.h"
#include "domain/export.h"
#include "domain/import.h"
#include "domain/periods.h"
#include "http/entries_json.h"
#include "http/responses.h"
#include "http/routes.h"

namespace orvella {

namespace {

// The window of the range asked for; nullopt for "all".
std::optional<Interval> export_window(RouteContext& ctx) {
    // A request without period_type counts as "all" and returns here, so the dates and
    // week_start_day beside it are not read.
    std::string kind_text = ctx.query("period_type").value_or("all");
    if (kind_text == "all") return std::nullopt;
    auto kind = parse_period_kind(kind_text);
    if (!kind) throw field_error("period_type", "Unknown period type.");
    const std::string& zone = ctx.user().timezone;
    // Today is the date in the user's zone, not in UTC: at 23:30 UTC on 10 June a user at UTC+2
    // already has 11 June, and without a date that day picks the period.
    LocalDate today = local_date_of(zone, ctx.now());
    unsigned week_start = unsigned(ctx.int_query("week_start_day", 0, 6).value_or(1));
    DateRange period;
    if (*kind == PeriodKind::Custom) {
        // Missing dates are gathered before raising, so a request with neither is told of both.
        // The raise also keeps the dereferences below from running for a date that was not sent.
        FieldErrors errors;
        if (!ctx.query("start_date")) errors.add("start_date", "This field is required.");
        if (!ctx.query("end_date")) errors.add("end_date", "This field is required.");
        errors.raise_if_any();
        period = custom_range(*ctx.date_query("start_date"), *ctx.date_query("end_date"));
    } else {
        period = period_containing(*kind, ctx.date_query("date").value_or(today), week_start);
    }
    return range_instants(zone, period);
}

// The format and the window are checked before the response exists, so a bad query ends as a field
// error and not as a broken download. ExportStream then supplies the headers here and the body
// later.
HttpResponse export_data(RouteContext& ctx) {
    auto format = parse_export_format(ctx.query("format").value_or(""));
    if (!format)
        throw field_error("format", "Must be \"json\", \"csv\", \"ics\" or \"timewarrior\".");
    // The callable in res.stream captures no RouteContext, so what the pieces need from it (user,
    // zone, window, time) is put into the request now.
    ExportRequest request;
    request.user_id = ctx.user_id();
    request.email = ctx.user().email;
    request.zone = ctx.user().timezone;
    request.format = *format;
    request.window = export_window(ctx);
    request.now = ctx.now();
    // Shared ownership keeps the stream, and its place in the export, alive between calls after
    // this function has returned.
    auto stream = std::make_shared<ExportStream>(std::move(request));
    HttpResponse res;
    res.content_type = stream->content_type();
    res.headers.emplace_back("Content-Disposition",
                             "attachment; filename=\"" + stream->file_name() + "\"");
    res.headers.emplace_back("Cache-Control", "no-store");
    // The pieces are made later, under the store lock: from the store it guards, never from a
    // read pool connection, which its thread goes on using for other reads meanwhile.
    Db& db = ctx.app().db;
    // Call it until it returns false; the pieces add up in out. The Db is captured by reference,
    // so the App must outlive the response.
    res.stream = [stream, &db](std::string& out) { return stream->next(db, out); };
    return res;
}

// Carries the outcome of prepare_import to the preview or the import. The parsed file is shared
// and const, so copying the request does not copy the entries.
struct ImportRequest {
    std::shared_ptr<const ParsedImport> file;
    ImportMapping mapping;
};

// Reads and checks the file on the work pool, without the store lock.
ImportRequest prepare_import(RouteContext& ctx) {
    auto body = ctx.body();
    // A format that is missing, not a string or unknown ends as the same nullopt, and so in one
    // error.
    auto format_value = body.if_contains("format");
    auto format = format_value && format_value->is_string()
                      ? parse_import_format(format_value->get_string())
                      : std::nullopt;
    if (!format)
        throw field_error("format",
                          "Must be \"orvella\", \"timewarrior\", \"toggl\" or \"clockify\".");
    auto content = body.if_contains("content");
    if (!content || !content->is_string()) throw field_error("content", "This field is required.");
    ImportRequest request;
    // A missing or null mapping leaves the list empty. {"Work": 12} becomes the pair ("Work", 12),
    // and one value that is no whole number refuses the entire request.
    if (auto* m = body.if_contains("mapping"); m && !m->is_null()) {
        if (!m->is_object()) throw field_error("mapping", "Must be an object.");
        for (auto& [key, value] : m->get_object()) {
            auto id = as_whole(value);
            if (!id) throw field_error("mapping", "Each activity must be an id.");
            request.mapping.emplace_back(std::string(key), *id);
        }
    }
    // Parsing comes last, so that a malformed request is refused before the work of reading the
    // file.
    request.file = std::make_shared<const ParsedImport>(
        parse_import(*format, content->get_string(), ctx.now(), ctx.user().timezone));
    return request;
}

json::value time_or_null(const std::optional<Millis>& t) {
    return t ? json::value(format_iso(*t)) : json::value(nullptr);
}

// Shared by preview and import, so both answers describe a plan with the same keys. Absent values
// are written as null, not left out.
json::object plan_json(const ImportPlan& plan) {
    json::array activities;
    for (const auto& a : plan.activities) {
        activities.push_back(json::object{
            {"key", a.key},
            {"path", a.path},
            {"trackable", a.trackable},
            {"existing_id", a.existing_id ? json::value(*a.existing_id) : json::value(nullptr)},
            {"existing_path", a.existing_id ? json::value(a.existing_path) : json::value(nullptr)},
            {"entry_count", a.entry_count}});
    }
    json::array overlaps;
    // An other_line of 0 means that no other line of the file is involved, and is sent as null.
    for (const auto& o : plan.overlaps) {
        overlaps.push_back(json::object{
            {"line", o.line},
            {"start", format_iso(o.start)},
            {"end", time_or_null(o.end)},
            {"activity", o.activity},
            {"existing_entry_id",
             o.existing_entry_id ? json::value(*o.existing_entry_id) : json::value(nullptr)},
            {"other_line", o.other_line ? json::value(o.other_line) : json::value(nullptr)}});
    }
    json::array areas;
    for (const auto& a : plan.areas_created) areas.emplace_back(a);
    return json::object{
        {"entries_in_file", plan.entries_in_file}, {"entries_to_add", plan.entries_to_add},
        {"duplicates", plan.duplicates},           {"overlap_count", plan.overlap_count},
        {"overlaps", std::move(overlaps)},         {"first_start", time_or_null(plan.first_start)},
        {"last_end", time_or_null(plan.last_end)}, {"activities", std::move(activities)},
        {"areas_created", std::move(areas)}};
}

// The preview's plan is not kept: the import gets the file and mapping anew and answers with its
// own plan, so the numbers can differ if entries changed in between.
HttpResponse import_preview(RouteContext& ctx, const ImportRequest& request) {
    return ok(
        plan_json(plan_import(ctx.db(), ctx.user_id(), *request.file, request.mapping, ctx.now())));
}

HttpResponse import_apply(RouteContext& ctx, const ImportRequest& request) {
    auto result = apply_import(ctx.db(), ctx.user_id(), *request.file, request.mapping, ctx.now());
    json::object body = plan_json(result.plan);
    body["entries_added"] = result.entries_added;
    body["activities_created"] = result.activities_created;
    // The message carries no entry, unlike the one sent after a manual creation. An import that
    // added 0 entries sends none.
    if (result.entries_added) ctx.broadcast(json::object{{"type", "entry_created"}});
    // The running entry is read back from the store after the import, so devices get it as stored;
    // if none is found, nothing is sent.
    if (result.running_started)
        if (auto running = running_entry(ctx.db(), ctx.user_id()))
            ctx.broadcast(
                json::object{{"type", "current_state"},
                             {"entry", entry_json(*running, ctx.user().timezone, ctx.now())}});
    return ok(body);
}

}  // namespace

// Both import routes share prepare_import, so the preview and the import refuse the same malformed
// bodies.
void register_data_routes(Router& router) {
    router.add(Method::Get, "/api/data/export/", Access::User, export_data);
    router.add_prepared(Method::Post, "/api/data/import/preview/", Access::User, import_preview,
                        prepare_import);
    router.add_prepared(Method::Post, "/api/data/import/", Access::User, import_apply,
                        prepare_import);
}

}  // namespace orvella
