// Export and import against the real service: a round trip between two accounts, the file
// layouts read back, and bad files refused with nothing stored.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/editing_harness.h"

namespace orvella::editing_test {
namespace {

// The answer to an export, with its body left as text. Reply, by contrast, gives a parsed JSON
// body, which would not fit CSV or iCalendar, nor let the tests check line ends and exact layout.
struct Text {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;
};

// Sends a GET with the account's token. An empty token is allowed too: the range test uses it to
// get the 401 for a request that is not signed in.
Text get_text(int port, const std::string& target, const std::string& token) {
    auto r = test::http_request(port, test::http::verb::get, target, "",
                                test::ServerProcess::auth(token));
    return {r.status, r.body, r.headers};
}

// Posts the file as a string inside a JSON body, to the preview route or to the one that stores.
// The keys of mapping are names as the file gives them, and the values are ids of existing
// activities. An empty mapping is left out of the body altogether, so such a request looks like
// one from a user who chose nothing.
Reply import(int port, const std::string& token, const std::string& format,
             const std::string& content, bool preview = false, json::object mapping = {}) {
    json::object body{{"format", format}, {"content", content}};
    if (!mapping.empty()) body["mapping"] = mapping;
    return request(port, "POST", preview ? "/api/data/import/preview/" : "/api/data/import/", body,
                   token);
}

// Throws when the answer has no numeric "id", so a failed creation ends the test here and does not
// pass a made-up id on to later requests.
std::int64_t id_of(const Reply& r) { return r.body.at("id").to_number<std::int64_t>(); }

// Entries of the account (start, end, activity name), for comparing two accounts.
std::vector<std::string> entry_list(int port, const std::string& token) {
    auto file = get_text(port, "/api/data/export/?format=csv", token);
    std::vector<std::string> rows;
    // Skips the header line, so an account without entries gives an empty list.
    std::size_t at = file.body.find("\r\n") + 2;
    while (at < file.body.size()) {
        auto end = file.body.find("\r\n", at);
        std::string row = file.body.substr(at, end - at);
        // Without the entry id and e-mail, which differ between accounts.
        auto id_cell = row.rfind(',', row.rfind(',') - 1);
        // Keeps the cells from Project up to Areas. The first comma ends the e-mail, and the last
        // two come before the entry id and the time zone, so the zone is dropped as well. Commas
        // inside quoted cells do no harm, as they lie between these cuts: "a@b,P,...,\"Job, Inc.
        // 100%\",7,UTC" becomes "P,...,\"Job, Inc. 100%\"".
        rows.push_back(row.substr(row.find(',') + 1, id_cell - row.find(',') - 1));
        // Steps over the CRLF. The loop counts on each row, the last one included, ending in CRLF.
        at = end + 2;
    }
    return rows;
}

// Runs the command through the shell and returns what it wrote to standard output; standard error
// is not captured. A failing command marks the test as failed but does not stop it, and the output
// read so far is still returned. The status shown is the raw one from pclose, so on Linux an exit
// code of 1 appears as 256.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = ::pclose(p);
    if (status != 0) ADD_FAILURE() << command << " exited with " << status << ": " << out;
    return out;
}

// Keeps spaces and shell characters in a path literal. The text must not contain a single quote
// itself, as none is escaped.
std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// GoogleTest builds a new fixture for each test, so each has its own Service and its own first
// account. The tests lean on this: they expect entry ids to count from 1 and compare total counts
// of entries and activities. The helpers take the token as an argument because several tests work
// with two accounts.
class DataService : public ::testing::Test {
protected:
    void SetUp() override {
        port = service.port();
        // The zone matters to the expected values: Berlin is UTC+1 in winter and UTC+2 in summer,
        // so 08:00Z in March, before the clocks change, is exported as 09:00.
        token = sign_up(port, "data@example.com", "Europe/Berlin");
    }
    // Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void. After a
    // refusal, id_of is what stops the test, by throwing.
    std::int64_t area(const std::string& as, const char* name, const char* color) {
        auto r = request(port, "POST", "/api/areas/",
                         json::object{{"name", name}, {"color", color}}, as);
        EXPECT_TRUE(r.status == 201 || r.status == 200) << json::serialize(r.body);
        return id_of(r);
    }
    // A null parent puts the activity at the top level. With trackable false it makes a folder,
    // which is sent with a null icon and colour. Each share is an object with area_id and
    // percentage, and a null goal means none.
    std::int64_t activity(const std::string& as, const char* name, json::value parent,
                          bool trackable, json::array shares = {}, json::value goal = nullptr) {
        auto r = request(port, "POST", "/api/activities/",
                         json::object{{"name", name},
                                      {"icon", trackable ? json::value("book") : nullptr},
                                      {"icon_color", trackable ? json::value("#aa5500") : nullptr},
                                      {"parent_id", parent},
                                      {"trackable", trackable},
                                      {"assignments", shares},
                                      {"goal", goal}},
                         as);
        EXPECT_TRUE(r.status == 201 || r.status == 200) << json::serialize(r.body);
        return id_of(r);
    }
    void entry(const std::string& as, std::int64_t activity, Millis start, Millis end) {
        auto r = request(port, "POST", "/api/time-tracking/create-entry/",
                         json::object{{"activity_id", activity},
                                      {"start_time", format_iso(start)},
                                      {"end_time", format_iso(end)}},
                         as);
        // ASSERT leaves only this helper, not the test that called it; the test goes on with the
        // failure recorded.
        ASSERT_EQ(r.status, 201) << json::serialize(r.body);
    }
    // Counts through the JSON export without naming a period, so entries of any date are included.
    std::int64_t count_entries(const std::string& as) {
        auto file = get_text(port, "/api/data/export/?format=json", as);
        auto doc = json::parse(file.body);
        return std::int64_t(doc.at("entries").as_array().size());
    }
    std::size_t count_activities(const std::string& as) {
        return request(port, "GET", "/api/activities/", {}, as).body.as_array().size();
    }

    Service service;
    int port = 0;
    std::string token;
};

constexpr Millis kHour = 3600 * 1000;

// Fills one account with a catalogue and a year of entries, exports it, and imports the file into
// a second account. The two are then compared by statistics, by catalogue and by entry list, and a
// second import of the same file must change nothing. Ids differ between the accounts, so links
// are checked by name.
TEST_F(DataService, JsonRoundTripGivesANewAccountTheSameStatistics) {
    auto job = area(token, "Job", "#111111");
    auto health = area(token, "Health", "#222222");
    auto work = activity(token, "Work", nullptr, false);
    auto coding = activity(
        token, "Coding", json::value(work), true,
        json::array{json::object{{"area_id", job}, {"percentage", 70}},
                    json::object{{"area_id", health}, {"percentage", 30}}},
        json::object{{"goalType", "minimum"}, {"targetMinutes", 120}, {"periodType", "workday"}});
    auto sleep = activity(token, "Sleep", nullptr, true,
                          json::array{json::object{{"area_id", health}, {"percentage", 100}}});
    // The leading "=", the comma and the quotes must survive the JSON export and the import
    // unchanged. Having no areas, this activity also covers entries without shares.
    auto reading = activity(token, "=Reading, \"notes\"", json::value(work), true);
    ASSERT_EQ(
        request(port, "POST", "/api/tile-positions/save/",
                json::object{{"positions", json::array{json::object{
                                               {"activityId", sleep}, {"col", 3}, {"row", 1}}}}},
                token)
            .status,
        200);
    // A year from 2024-01-01 (local Berlin): every fourth day coding, reading, and a night's
    // sleep that crosses midnight, so days, weeks and months split entries.
    Millis day0 = *parse_iso("2023-12-31T23:00:00Z");
    // d takes the values 0, 4, ... 364, which makes 92 days with three entries each, the 92 * 3 =
    // 276 expected below. Coding ends at the minute reading starts, so touching entries must not
    // count as overlapping. The last sleep ends on 2024-12-31 at 06:30, still inside the year.
    // Days are added as 24 hours, so under summer time the local hours move one later.
    for (int d = 0; d < 366; d += 4) {
        Millis base = day0 + Millis(d) * 24 * kHour;
        entry(token, coding, base + 8 * kHour, base + 11 * kHour + 17 * 60000);
        entry(token, reading, base + 11 * kHour + 17 * 60000, base + 12 * kHour);
        entry(token, sleep, base + 22 * kHour, base + 30 * kHour + 30 * 60000);
    }

    auto file = get_text(port, "/api/data/export/?format=json", token);
    ASSERT_EQ(file.status, 200);
    // Chunked means the file is sent without its length being announced first.
    EXPECT_EQ(file.headers["transfer-encoding"], "chunked");
    EXPECT_NE(file.headers["content-disposition"].find("attachment"), std::string::npos);

    auto fresh = sign_up(port, "fresh@example.com", "Europe/Berlin");
    auto preview = import(port, fresh, "orvella", file.body, true);
    ASSERT_EQ(preview.status, 200) << json::serialize(preview.body);
    EXPECT_EQ(preview.body.at("entries_to_add"), 92 * 3);
    EXPECT_EQ(count_entries(fresh), 0) << "a preview stores nothing";
    auto applied = import(port, fresh, "orvella", file.body);
    ASSERT_EQ(applied.status, 200) << json::serialize(applied.body);
    EXPECT_EQ(applied.body.at("entries_added"), 92 * 3);

    // The dates are chosen for their edges: the first day of the year, a leap day on which nothing
    // was tracked, a day under summer time, and 2024-12-30, a Monday whose week runs on into 2025.
    // Five periods, four dates and two groupings give 40 pairs of reports.
    for (const char* kind : {"day", "week", "month", "quarter", "year"}) {
        for (const char* date : {"2024-01-01", "2024-02-29", "2024-07-15", "2024-12-30"}) {
            for (const char* group : {"activity", "area"}) {
                std::string q = std::string("/api/statistics/?period_type=") + kind +
                                "&date=" + date + "&group_by=" + group;
                auto a = request(port, "GET", q, {}, token).body.as_object();
                auto b = request(port, "GET", q, {}, fresh).body.as_object();
                // Ids differ between the accounts; names, minutes, shares and colours do not,
                // except the palette colour of an activity without areas, taken from its id.
                for (auto* report : {&a, &b})
                    for (auto& item : report->at("items").as_array()) {
                        item.as_object().erase("id");
                        if (item.at("name") == "=Reading, \"notes\"")
                            item.as_object().erase("color");
                    }
                // The texts are compared, so the order of the items counts as well as their
                // values. Erasing a key can move other keys about, but both reports go through the
                // same steps and so stay comparable.
                EXPECT_EQ(json::serialize(a), json::serialize(b)) << q;
            }
        }
    }
    auto custom =
        "/api/statistics/?period_type=custom&start_date=2024-01-01&end_date=2024-12-31"
        "&group_by=area";
    auto ca = request(port, "GET", custom, {}, token).body.as_object();
    auto cb = request(port, "GET", custom, {}, fresh).body.as_object();
    EXPECT_EQ(ca.at("total_minutes"), cb.at("total_minutes"));

    // The catalogue came with its tree, shares, goals, icons and tile.
    auto doc = json::parse(get_text(port, "/api/data/export/?format=json", fresh).body);
    auto& acts = doc.at("activities").as_array();
    ASSERT_EQ(acts.size(), 4u);
    std::map<std::string, json::object> by_name;
    // Looking activities up by name allows the checks below to compare each link with the new
    // account's own ids. A parent_id or tile carried over with the old account's id would not
    // match.
    for (auto& a : acts) by_name[std::string(a.at("name").as_string())] = a.as_object();
    EXPECT_EQ(by_name["Coding"].at("parent_id"), by_name["Work"].at("id"));
    EXPECT_EQ(by_name["Coding"].at("goal").at("periodType"), "workday");
    EXPECT_EQ(by_name["Coding"].at("icon_color"), "#aa5500");
    EXPECT_EQ(by_name["Coding"].at("assignments").as_array().size(), 2u);
    EXPECT_EQ(by_name["Work"].at("trackable"), false);
    ASSERT_EQ(doc.at("tile_positions").as_array().size(), 1u);
    EXPECT_EQ(doc.at("tile_positions").at(0).at("activity_id"), by_name["Sleep"].at("id"));
    EXPECT_EQ(entry_list(port, token), entry_list(port, fresh));

    // The same file again adds nothing and makes no activity.
    auto again = import(port, fresh, "orvella", file.body);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body.at("entries_added"), 0);
    EXPECT_EQ(again.body.at("activities_created"), 0);
    EXPECT_EQ(again.body.at("duplicates"), 92 * 3);
    EXPECT_EQ(count_entries(fresh), 92 * 3);
}

// Exports one local day in three layouts and compares them with exact text, then reads the
// Timewarrior file back into another account. The entries' places around the day's edge are what
// the range checks depend on.
TEST_F(DataService, ExportsEachFormatForARange) {
    auto job = area(token, "Job, Inc.", "#111111");
    auto work = activity(token, "Work", nullptr, false);
    auto coding = activity(token, "=SUM(A1)", json::value(work), true,
                           json::array{json::object{{"area_id", job}, {"percentage", 100}}});
    // 2024-03-04 local Berlin (UTC+1): one entry inside, one crossing into the 5th, one outside.
    entry(token, coding, *parse_iso("2024-03-04T08:00:00Z"), *parse_iso("2024-03-04T09:30:00Z"));
    // In Berlin this runs from 23:30 on the 4th to 01:15 on the 5th. It starts within the day
    // asked for, and the export must give it whole, with 01:45:00, not cut at midnight.
    entry(token, coding, *parse_iso("2024-03-04T22:30:00Z"), *parse_iso("2024-03-05T00:15:00Z"));
    entry(token, coding, *parse_iso("2024-03-07T08:00:00Z"), *parse_iso("2024-03-07T09:00:00Z"));
    std::string range = "&period_type=day&date=2024-03-04";

    auto csv = get_text(port, "/api/data/export/?format=csv" + range, token);
    ASSERT_EQ(csv.status, 200);
    EXPECT_EQ(csv.headers["content-type"], "text/csv; charset=utf-8");
    EXPECT_EQ(csv.body.substr(0, csv.body.find("\r\n")),
              "Email,Project,Description,Start date,Start time,End date,End time,Duration,Tags,"
              "Activity path,Areas,Entry id,Time zone");
    // Cells with commas are quoted; the formula-like name is text.
    EXPECT_NE(csv.body.find(",'=SUM(A1),,2024-03-04,09:00:00,2024-03-04,10:30:00,01:30:00,"
                            "\"Job, Inc.\",Work / =SUM(A1),\"Job, Inc. 100%\",1,Europe/Berlin\r\n"),
              std::string::npos)
        << csv.body;
    EXPECT_NE(csv.body.find("2024-03-04,23:30:00,2024-03-05,01:15:00,01:45:00"), std::string::npos);
    EXPECT_EQ(csv.body.find("2024-03-07"), std::string::npos) << "outside the range";

    // The ids here are not entry ids. As in Timewarrior, they count back from the newest interval,
    // so the earlier entry has 2 and the later one 1, while the list itself runs from oldest to
    // newest.
    auto tw = get_text(port, "/api/data/export/?format=timewarrior" + range, token);
    EXPECT_EQ(tw.body,
              "[\n"
              "{\"id\":2,\"start\":\"20240304T080000Z\",\"end\":\"20240304T093000Z\","
              "\"tags\":[\"=SUM(A1)\"],\"annotation\":\"Work / =SUM(A1)\"},\n"
              "{\"id\":1,\"start\":\"20240304T223000Z\",\"end\":\"20240305T001500Z\","
              "\"tags\":[\"=SUM(A1)\"],\"annotation\":\"Work / =SUM(A1)\"}\n"
              "]\n");

    auto ics = get_text(port, "/api/data/export/?format=ics" + range, token);
    EXPECT_EQ(ics.headers["content-type"], "text/calendar; charset=utf-8");
    EXPECT_NE(ics.body.find("BEGIN:VEVENT\r\nUID:orvella-entry-1@orvella\r\n"), std::string::npos);
    EXPECT_NE(ics.body.find("DTSTART:20240304T080000Z\r\nDTEND:20240304T093000Z\r\n"),
              std::string::npos);
    // A comma separates values in CATEGORIES, so the one inside the name must be escaped or a
    // reader would see two categories.
    EXPECT_NE(ics.body.find("CATEGORIES:Job\\, Inc.\r\n"), std::string::npos);
    // Every line ends in CRLF and none is longer than 75 octets.
    std::size_t at = 0;
    while (at < ics.body.size()) {
        auto end = ics.body.find("\r\n", at);
        // This must stop the test: with no CRLF found, end would be npos and the step below would
        // wrap round to the start of the text.
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at, 75u);
        EXPECT_EQ(ics.body.substr(at, end - at).find('\n'), std::string::npos);
        at = end + 2;
    }

    // Read back, the annotation gives the activity its place under its folder again.
    auto other = sign_up(port, "other@example.com");
    auto plan = import(port, other, "timewarrior", tw.body, true);
    ASSERT_EQ(plan.status, 200) << json::serialize(plan.body);
    std::vector<std::string> paths;
    for (auto& a : plan.body.at("activities").as_array())
        paths.push_back(std::string(a.at("path").as_string()) +
                        (a.at("trackable").as_bool() ? "" : " (folder)"));
    // The order is checked too: the folder is listed before the activity inside it.
    EXPECT_EQ(paths, (std::vector<std::string>{"Work (folder)", "Work / =SUM(A1)"}));

    // Another user's export holds none of it; bad parameters are refused.
    EXPECT_EQ(json::parse(get_text(port, "/api/data/export/?format=json", other).body)
                  .at("entries")
                  .as_array()
                  .size(),
              0u);
    EXPECT_EQ(get_text(port, "/api/data/export/?format=xml", token).status, 400);
    EXPECT_EQ(get_text(port, "/api/data/export/?format=csv&period_type=eon", token).status, 400);
    EXPECT_EQ(get_text(port, "/api/data/export/?format=csv", "").status, 401);
}

// Has an independent reader parse the calendar, so that folding, escaping and times are judged by
// something other than this project's own code. The script prints one line per event, and the
// whole output must match.
TEST_F(DataService, IcsIsReadBackByPythonIcalendar) {
    auto job = area(token, "Job", "#111111");
    auto fun = area(token, "Fun; games", "#222222");
    // The name takes 165 octets, so its SUMMARY must be folded over several lines, and the letters
    // of two and three octets must come back whole.
    auto long_name = std::string(150, 'x') + " \xC3\xA9t\xC3\xA9 \xE2\x80\x94 long";
    auto a = activity(token, long_name.c_str(), nullptr, true,
                      json::array{json::object{{"area_id", job}, {"percentage", 50}},
                                  json::object{{"area_id", fun}, {"percentage", 50}}});
    auto b = activity(token, "Sleep", nullptr, true);
    std::vector<std::pair<Millis, Millis>> spans;
    Millis t = *parse_iso("2024-10-26T20:00:00Z");  // over the end of summer time in Berlin
    // Each entry lasts 5 h 7 min and starts 6 h after the last, so none overlap. The first runs
    // from 20:00Z to 01:07Z, over the change at 01:00Z: 22:00 to 02:07 by the local clock.
    for (int i = 0; i < 6; ++i) {
        spans.emplace_back(t, t + 5 * kHour + 7 * 60000);
        entry(token, i % 2 ? b : a, spans.back().first, spans.back().second);
        t += 6 * kHour;
    }
    test::TempDir dir;
    std::string path = dir.path() + "/entries.ics";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Python opens it.
    std::ofstream(path, std::ios::binary)
        << get_text(port, "/api/data/export/?format=ics", token).body;
    // Categories are sorted before printing, so their order in the file does not matter; the
    // expected text has "Fun; games" before "Job" for that reason.
    std::string script =
        "import icalendar,sys\n"
        "cal=icalendar.Calendar.from_ical(open(sys.argv[1],'rb').read())\n"
        "for e in cal.walk('VEVENT'):\n"
        "  c=e.get('CATEGORIES')\n"
        "  cats=','.join(sorted(str(x) for x in c.cats)) if c is not None else ''\n"
        "  print(str(e['UID'])+'|'+e.decoded('DTSTART').strftime('%Y%m%dT%H%M%S%z')+'|'+"
        "e.decoded('DTEND').strftime('%Y%m%dT%H%M%S%z')+'|'+str(e['SUMMARY'])+'|'+cats)\n";
    std::ofstream(dir.path() + "/read.py") << script;
    // Debian's interpreter, which has Debian's python3-icalendar.
    auto out =
        run("/usr/bin/python3 " + shell_quoted(dir.path() + "/read.py") + " " + shell_quoted(path));
    std::string expected;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Turns the ISO text into what the script's strftime prints for a UTC time, here
        // 20241026T200000+0000.
        auto utc = [](Millis m) {
            std::string s = format_iso(m);  // 2024-10-26T20:00:00.000Z
            return s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2) + "T" + s.substr(11, 2) +
                   s.substr(14, 2) + s.substr(17, 2) + "+0000";
        };
        expected += "orvella-entry-" + std::to_string(i + 1) + "@orvella|" + utc(spans[i].first) +
                    "|" + utc(spans[i].second) + "|" + (i % 2 ? "Sleep" : long_name) + "|" +
                    (i % 2 ? "" : "Fun; games,Job") + "\n";
    }
    EXPECT_EQ(out, expected);
}

// Intervals made with the real `timew` (tags, across midnight, an open one) come in with the
// totals `timew summary` shows; Orvella's export in that layout reads back through `timew`.
TEST_F(DataService, TimewarriorExportComesInAndGoesBack) {
    test::TempDir dir;
    std::string db = dir.path() + "/tw";
    // TZ=UTC makes timew read and total times in the same zone as the account used below.
    // TIMEWARRIORDB keeps its data in the temporary folder, and :yes answers its prompts, such as
    // the one about creating a new database.
    std::string env = "TZ=UTC TIMEWARRIORDB=" + shell_quoted(db) + " timew :yes ";
    run(env + "track 2024-03-04T09:00:00 - 2024-03-04T10:30:00 'client A' work >/dev/null");
    run(env + "track 2024-03-04T22:00:00 - 2024-03-05T02:15:00 sleep >/dev/null");
    run(env + "track 2024-03-05T09:00:00 - 2024-03-05T09:45:00 'client A' work >/dev/null");
    // Taken before the open interval is started, so the total covers just the three closed ones:
    // 1:30 + 4:15 + 0:45 = 6:30.
    auto summary = run(env + "summary 2024-03-01 - 2024-03-08");
    run(env + "start 2024-03-06T08:00:00 reading >/dev/null");
    auto exported = run(env + "export");

    auto utc = sign_up(port, "utc@example.com", "UTC");
    auto preview = import(port, utc, "timewarrior", exported, true);
    ASSERT_EQ(preview.status, 200) << json::serialize(preview.body);
    EXPECT_EQ(preview.body.at("entries_to_add"), 4);
    std::set<std::string> paths;
    for (auto& a : preview.body.at("activities").as_array())
        paths.insert(std::string(a.at("path").as_string()));
    // An interval with several tags becomes one activity named by the tags joined with a comma.
    // Two intervals share "client A, work", so four entries need three activities.
    EXPECT_EQ(paths, (std::set<std::string>{"client A, work", "sleep", "reading"}));
    ASSERT_EQ(import(port, utc, "timewarrior", exported).status, 200);

    // timew's summary ends with the grand total, e.g. "6:30:00".
    std::string total_text;
    {
        std::istringstream lines(summary);
        // Each line that is not blank replaces the one before, which leaves the last, without its
        // indent.
        for (std::string line; std::getline(lines, line);) {
            auto s = line.find_first_not_of(' ');
            if (s != std::string::npos) total_text = line.substr(s);
        }
    }
    int h = 0, m = 0, s = 0;
    ASSERT_EQ(std::sscanf(total_text.c_str(), "%d:%d:%d", &h, &m, &s), 3) << summary;
    // The period ends on the 5th, which leaves out the running entry begun on the 6th. The total
    // should be 390 minutes, matching timew's 6:30:00.
    auto stats = request(port, "GET",
                         "/api/statistics/?period_type=custom&start_date=2024-03-01&end_date="
                         "2024-03-05",
                         {}, utc)
                     .body;
    EXPECT_NEAR(number(stats.at("total_minutes")), h * 60 + m + s / 60.0, 1e-6) << summary;
    auto current = request(port, "GET", "/api/time-tracking/current/", {}, utc).body;
    ASSERT_TRUE(current.is_object()) << "the open interval is the running entry";
    EXPECT_EQ(current.at("activity_name"), "reading");

    // Back out in Timewarrior's layout: written into a fresh data folder as its data files
    // hold intervals, `timew export` prints the same intervals.
    auto ours = get_text(port, "/api/data/export/?format=timewarrior", utc).body;
    auto intervals = json::parse(ours).as_array();
    ASSERT_EQ(intervals.size(), 4u);
    std::string db2 = dir.path() + "/tw2";
    std::string env2 = "TZ=UTC TIMEWARRIORDB=" + shell_quoted(db2) + " timew :yes ";
    // Run for its side effect: timew sets up its data folder, which the stream below needs because
    // it creates no folders.
    run(env2 + "export >/dev/null");
    {
        // All four intervals start in March 2024, so they belong in this one month file. A line
        // reads: inc 20240304T090000Z - 20240304T103000Z # "client A, work". The running interval
        // has no end part. The block closes the file before timew reads it.
        std::ofstream data(db2 + "/data/2024-03.data");
        for (auto& v : intervals) {
            auto& o = v.as_object();
            data << "inc " << o.at("start").as_string().c_str();
            if (o.contains("end")) data << " - " << o.at("end").as_string().c_str();
            data << " #";
            for (auto& tag : o.at("tags").as_array())
                data << " " << json::serialize(tag);  // quoted, as timew writes tags with spaces
            data << "\n";
        }
    }
    auto theirs = json::parse(run(env2 + "export")).as_array();
    ASSERT_EQ(theirs.size(), intervals.size());
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        auto& a = intervals[i].as_object();
        auto& b = theirs[i].as_object();
        // Ids can be compared because both sides number from the newest interval. Annotations are
        // not, as they were not written to the data file.
        EXPECT_EQ(a.at("id"), b.at("id")) << i;
        EXPECT_EQ(a.at("start"), b.at("start")) << i;
        EXPECT_EQ(a.if_contains("end") != nullptr, b.if_contains("end") != nullptr) << i;
        if (a.contains("end")) {
            EXPECT_EQ(a.at("end"), b.at("end")) << i;
        }
        EXPECT_EQ(a.at("tags"), b.at("tags")) << i;
    }
    // The activity "client A, work" is one tag here; Timewarrior keeps it whole.
}

TEST_F(DataService, TogglAndClockifyCsvComeInInTheProfileZone) {
    std::string toggl =
        "User,Email,Client,Project,Task,Description,Billable,Start date,Start time,End date,End "
        "time,Duration,Tags,Amount (USD)\r\n"
        "Ann,ann@example.com,Acme,Website,,Landing page,Yes,2024-03-04,09:00:00,2024-03-04,"
        "10:30:00,01:30:00,\"design, web\",\r\n"
        "Ann,ann@example.com,,,,Email,No,2024-03-04,23:30:00,2024-03-05,00:15:00,00:45:00,,\r\n";
    auto preview = import(port, token, "toggl", toggl, true);
    ASSERT_EQ(preview.status, 200) << json::serialize(preview.body);
    EXPECT_EQ(preview.body.at("first_start"), "2024-03-04T08:00:00.000Z") << "Berlin, UTC+1";
    EXPECT_EQ(preview.body.at("entries_to_add"), 2);
    ASSERT_EQ(import(port, token, "toggl", toggl).status, 200);
    // This is the third time the file is sent: after the preview and the real import, both rows
    // are already there and count as duplicates.
    EXPECT_EQ(import(port, token, "toggl", toggl).body.at("entries_added"), 0);

    // Clockify's import sample: a start and a duration in hours; a row overlapping the Toggl
    // entry is skipped and listed, the existing time kept.
    std::string clockify =
        "Project,Client,Description,Task,Email,Tags,Billable,Start Date,Start Time,Duration "
        "(h)\n"
        "Website,Acme,Review,,ann@example.com,,Yes,03/06/2024,14:00,1.5\n"
        "Website,Acme,Clash,,ann@example.com,,Yes,03/04/2024,10:00,1\n";
    auto plan = import(port, token, "clockify", clockify, true);
    ASSERT_EQ(plan.status, 200) << json::serialize(plan.body);
    // The first row, 14:00 plus 1.5 hours, ends at 15:30 and is free. The second, 10:00 to 11:00
    // on 4 March, runs into the Toggl entry of 09:00 to 10:30.
    EXPECT_EQ(plan.body.at("entries_to_add"), 1);
    EXPECT_EQ(plan.body.at("overlap_count"), 1);
    EXPECT_EQ(plan.body.at("overlaps").at(0).at("line"), 3);
    // "Website" maps to the activity the Toggl file made.
    auto& acts = plan.body.at("activities").as_array();
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_FALSE(acts[0].at("existing_id").is_null());
    auto done = import(port, token, "clockify", clockify);
    EXPECT_EQ(done.body.at("entries_added"), 1);
    auto csv = get_text(port, "/api/data/export/?format=csv", token).body;
    // Shows that 03/06/2024 was read with the month first, as 6 March, and that the end was worked
    // out from the duration.
    EXPECT_NE(csv.find("Website,,2024-03-06,14:00:00,2024-03-06,15:30:00,01:30:00"),
              std::string::npos)
        << csv;
    EXPECT_EQ(count_entries(token), 3);
}

TEST_F(DataService, MappingChosenByTheUserIsUsedAndChecked) {
    auto mine = activity(token, "Deep work", nullptr, true);
    auto other = sign_up(port, "other@example.com");
    auto foreign = activity(other, "Theirs", nullptr, true);
    std::string file =
        "[\n{\"id\":1,\"start\":\"20240304T090000Z\",\"end\":\"20240304T100000Z\","
        "\"tags\":[\"focus\"]}\n]\n";
    auto preview = import(port, token, "timewarrior", file, true);
    EXPECT_TRUE(preview.body.at("activities").at(0).at("existing_id").is_null());
    // The key is the file's tag and the value an id that exists but belongs to the other account.
    // The whole import must be refused, not just that activity.
    auto refused = import(port, token, "timewarrior", file, false, {{"focus", foreign}});
    EXPECT_EQ(refused.status, 400) << "another user's activity";
    EXPECT_EQ(count_entries(token), 0);
    auto done = import(port, token, "timewarrior", file, false, {{"focus", mine}});
    ASSERT_EQ(done.status, 200) << json::serialize(done.body);
    EXPECT_EQ(done.body.at("activities_created"), 0);
    // Still one activity: the entry went to the chosen one, and no "focus" was made beside it.
    EXPECT_EQ(count_activities(token), 1u);
    auto csv = get_text(port, "/api/data/export/?format=csv", token).body;
    EXPECT_NE(csv.find(",Deep work,,2024-03-04,10:00:00"), std::string::npos) << csv;
}

TEST_F(DataService, BadFilesAreRefusedWithTheLineAndStoreNothing) {
    auto a = activity(token, "Kept", nullptr, true);
    // One entry and one activity exist beforehand, so the counts at the end would show both
    // something added and something lost.
    entry(token, a, *parse_iso("2024-01-01T08:00:00Z"), *parse_iso("2024-01-01T09:00:00Z"));
    std::string good = get_text(port, "/api/data/export/?format=json", token).body;
    std::string toggl_head =
        "Email,Project,Description,Start date,Start time,End date,End time,Duration\n";
    // At 10 MiB, this also shows that a large import gets through to the line check and is
    // answered with 400, not turned away for its size.
    std::string long_line(10 * 1024 * 1024, 'x');
    struct Case {
        const char* name;
        const char* format;
        std::string content;
        std::string detail;  // the start of the message
    };
    // Line numbers count from 1 and include a CSV header or the opening bracket of a JSON list. In
    // both "end before start" cases a valid row comes first, so they also show that a good row is
    // not kept when a later one fails. For the truncated file only "Line " is checked, as where it
    // breaks depends on the export.
    std::vector<Case> cases = {
        {"truncated json", "orvella", good.substr(0, good.size() / 2 + 3), "Line "},
        {"not an export", "orvella", "{\"hello\": 1}", "Line 1: This is not an Orvella export"},
        {"timew that is csv", "timewarrior", toggl_head, "Line 1: This is not valid JSON"},
        {"wrong column", "toggl", "Email,Project,Begin,Start time,Duration\nx,y,z,09:00,01:00:00\n",
         "Line 1: This is not a Toggl Track CSV file: it has no \"Start date\" column."},
        {"end before start", "timewarrior",
         "[\n{\"id\":2,\"start\":\"20240304T090000Z\",\"end\":\"20240304T100000Z\",\"tags\":[\"a\"]"
         "},"
         "\n{\"id\":1,\"start\":\"20240305T090000Z\",\"end\":\"20240305T080000Z\",\"tags\":[\"a\"]}"
         "\n]\n",
         "Line 3: The end is before the start."},
        {"end before start csv", "toggl",
         toggl_head + "a@b,P,,2024-03-04,09:00:00,2024-03-04,10:00:00,01:00:00\n"
                      "a@b,P,,2024-03-04,12:00:00,2024-03-04,11:00:00,01:00:00\n",
         "Line 3: The end is before the start."},
        {"future", "timewarrior",
         "[\n{\"id\":1,\"start\":\"20990304T090000Z\",\"tags\":[\"a\"]}\n]\n",
         "Line 2: The start is in the future."},
        {"long line", "toggl", toggl_head + long_line + "\n",
         "Line 2: The line is longer than 65536 characters."},
        {"formula cell", "toggl",
         toggl_head + "a@b,=HYPERLINK(\"x\"),,2024-03-04,09:00:00,2024-03-04,10:00:00,01:00:00\n",
         "Line 2: The \"Project\" cell starts with \"=\", as a spreadsheet formula does."},
        {"short row", "clockify",
         "Project,Email,Start Date,Start Time,Duration (h)\nP,a@b,2024-03-04,09:00\n",
         "Line 2: The row has 4 cells; the header has 5."},
    };
    for (const auto& c : cases) {
        // The preview must refuse a file with the same message as the import itself, so a user
        // learns of the fault before anything is applied.
        for (bool preview : {true, false}) {
            auto r = import(port, token, c.format, c.content, preview);
            EXPECT_EQ(r.status, 400) << c.name;
            // Without a "detail" text the whole answer is used instead, so the failure message
            // still shows what came back.
            std::string detail = r.body.is_object() && r.body.as_object().contains("detail")
                                     ? std::string(r.body.at("detail").as_string())
                                     : json::serialize(r.body);
            EXPECT_EQ(detail.substr(0, c.detail.size()), c.detail) << c.name << ": " << detail;
        }
    }
    EXPECT_EQ(count_entries(token), 1);
    EXPECT_EQ(count_activities(token), 1u);
}

}  // namespace
}  // namespace orvella::editing_test
