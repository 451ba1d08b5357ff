// Statistics, history and the per-period goal lists against the real service, checked against
// figures worked out by hand for a user in Berlin (UTC+1 in March).
#include "domain/periods.h"
#include "domain/statistics.h"
#include "tests/editing_harness.h"
#include "util/time.h"

namespace orvella::editing_test {
namespace {

// Gives each test a service with one user's small, fixed set of areas, activities and entries,
// which the tests then only read through get(). The expected figures are all derived from these
// entries and shares, so changing one in SetUp means working out the totals, percentages and
// history points again.
class StatsService : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: area() and entry() need the port and token, the activities name the
        // area ids in their shares, and the entries name the activity ids.
        port = service.port();
        token = sign_up(port, "stats@example.com", "Europe/Berlin");
        // This user gets no areas, activities or entries, so whatever a test finds under this
        // token would have leaked from the first user.
        other = sign_up(port, "other@example.com");
        job = area("Job", "#111111");
        growth = area("Growth", "#222222");
        // The only activity with a goal, and the only one split over two areas. Read belongs
        // wholly to Growth and Sleep to no area, which gives the reports their unassigned row.
        work = make_activity(
            port, token, "Work",
            json::object{{"goalType", "minimum"}, {"targetMinutes", 120}, {"periodType", "daily"}},
            json::array{json::object{{"area_id", job}, {"percentage", 75}},
                        json::object{{"area_id", growth}, {"percentage", 25}}});
        read = make_activity(port, token, "Read", nullptr,
                             json::array{json::object{{"area_id", growth}, {"percentage", 100}}});
        sleep = make_activity(port, token, "Sleep");
        // Sleep 22:00-06:00 local across midnight into Monday 10 March; Work and Read on Monday;
        // Work on Tuesday.
        entry(sleep, "2025-03-09T21:00:00Z", "2025-03-10T05:00:00Z");
        // Per local day the entries add up to 120 minutes on Sunday (Sleep until midnight), 360 +
        // 120 + 30 = 510 on Monday and 60 on Tuesday, 690 in all.
        entry(work, "2025-03-10T08:00:00Z", "2025-03-10T10:00:00Z");
        entry(read, "2025-03-10T10:00:00Z", "2025-03-10T10:30:00Z");
        entry(work, "2025-03-11T08:00:00Z", "2025-03-11T09:00:00Z");
    }
    // Throws instead of using ASSERT, because GoogleTest's fatal assertions only work in functions
    // that return void.
    std::int64_t area(const char* name, const char* color) {
        auto r = request(port, "POST", "/api/areas/",
                         json::object{{"name", name}, {"color", color}}, token);
        if (r.status != 201 && r.status != 200) throw std::runtime_error(json::serialize(r.body));
        return r.body.at("id").to_number<std::int64_t>();
    }
    void entry(std::int64_t activity, const char* start, const char* end) {
        auto r = request(
            port, "POST", "/api/time-tracking/create-entry/",
            json::object{{"activity_id", activity}, {"start_time", start}, {"end_time", end}},
            token);
        // A fatal failure returns from entry() only, so SetUp goes on with the next entry, but
        // GoogleTest then skips the test body.
        ASSERT_EQ(r.status, 201) << json::serialize(r.body);
    }
    // Uses EXPECT, so the body comes back even when the status is wrong. An empty `as` means the
    // first user's token.
    json::value get(const std::string& target, int status = 200, const std::string& as = {}) {
        auto r = request(port, "GET", target, {}, as.empty() ? token : as);
        EXPECT_EQ(r.status, status) << target << " " << json::serialize(r.body);
        return r.body;
    }

    Service service;
    int port = 0;
    std::string token, other;
    std::int64_t job = 0, growth = 0, work = 0, read = 0, sleep = 0;
};

// (id or -1 for null, minutes, percentage) per item, in order.
struct Row {
    std::int64_t id;
    double minutes;
    double percentage;
};
// Compares by position, so the order of the rows is part of what is checked. The size is asserted
// first so that the loop can't index past the shorter list.
void expect_items(const json::value& report, const std::vector<Row>& rows) {
    const auto& items = report.at("items").as_array();
    ASSERT_EQ(items.size(), rows.size()) << json::serialize(report);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& item = items[i];
        if (rows[i].id < 0)
            EXPECT_TRUE(item.at("id").is_null()) << i;
        else
            EXPECT_EQ(item.at("id").to_number<std::int64_t>(), rows[i].id) << i;
        EXPECT_NEAR(number(item.at("minutes")), rows[i].minutes, 1e-6) << i;
        EXPECT_NEAR(number(item.at("percentage")), rows[i].percentage, 1e-6) << i;
    }
}

TEST_F(StatsService, ReportsForEachPeriodKindMatchHandFigures) {
    auto day = get("/api/statistics/?group_by=activity&period_type=day&date=2025-03-10");
    EXPECT_EQ(day.at("period"), (json::object{{"start", "2025-03-10"}, {"end", "2025-03-10"}}));
    EXPECT_NEAR(number(day.at("total_minutes")), 510, 1e-6);
    // With 510 minutes in total, a share in percent is minutes x 100 / 510, or minutes / 5.1:
    // Sleep's 360 give about 70.6. The rows run from most minutes to fewest.
    expect_items(day, {{sleep, 360, 360 / 5.1}, {work, 120, 120 / 5.1}, {read, 30, 30 / 5.1}});
    const auto& work_item = day.at("items").at(1);
    // Work shows the colour of Job, its 75 % area, and the gradient lists Job before Growth.
    EXPECT_EQ(work_item.at("color"), "#111111");
    EXPECT_EQ(work_item.at("gradient_colors"), (json::array{"#111111", "#222222"}));
    // Sleep has no area to take a colour from, so the palette colour for its id is expected.
    EXPECT_EQ(day.at("items").at(0).at("color"), json::value(palette_color(sleep)));

    struct Case {
        const char* query;
        const char* start;
        const char* end;
        double total;
    };
    // 12 March 2025 is a Wednesday. A week from Monday holds 510 + 60 = 570 minutes; one from
    // Sunday also takes in the 120 minutes of Sleep before midnight, hence 690. A custom range
    // includes its end date, so equal dates mean one whole day.
    const Case cases[] = {
        {"period_type=week&date=2025-03-12&week_start_day=1", "2025-03-10", "2025-03-16", 570},
        {"period_type=week&date=2025-03-12&week_start_day=0", "2025-03-09", "2025-03-15", 690},
        {"period_type=month&date=2025-03-31", "2025-03-01", "2025-03-31", 690},
        {"period_type=quarter&date=2025-02-14", "2025-01-01", "2025-03-31", 690},
        {"period_type=year&date=2025-06-01", "2025-01-01", "2025-12-31", 690},
        {"period_type=custom&start_date=2025-03-11&end_date=2025-03-11", "2025-03-11", "2025-03-11",
         60},
        {"period_type=day&date=2025-03-09", "2025-03-09", "2025-03-09", 120},
    };
    for (const auto& c : cases) {
        auto r = get(std::string("/api/statistics/?group_by=activity&") + c.query);
        EXPECT_EQ(r.at("period").at("start"), c.start) << c.query;
        EXPECT_EQ(r.at("period").at("end"), c.end) << c.query;
        EXPECT_NEAR(number(r.at("total_minutes")), c.total, 1e-6) << c.query;
    }
}

TEST_F(StatsService, AreasSplitTimeByShareWithAnUnassignedRow) {
    // Job 120 x 75 % = 90; Growth 120 x 25 % + 30 = 60; no area: Sleep 360.
    auto assigned =
        get("/api/statistics/"
            "?group_by=area&period_type=day&date=2025-03-10&percentage_base=assigned_only");
    // With assigned_only the areas are measured against assigned time alone: 90 of 150 minutes is
    // 60 % and 60 of 150 is 40 %. The unassigned row still uses all 510 minutes, so the column
    // adds up to more than 100.
    expect_items(assigned, {{-1, 360, 360 / 5.1}, {job, 90, 60}, {growth, 60, 40}});
    EXPECT_EQ(assigned.at("items").at(1).at("color"), "#111111");
    auto all = get(
        "/api/statistics/?group_by=area&period_type=day&date=2025-03-10&percentage_base=all_time");
    // Here every row is measured against 510 minutes, so the three shares add up to 100.
    expect_items(all, {{-1, 360, 360 / 5.1}, {job, 90, 90 / 5.1}, {growth, 60, 60 / 5.1}});
}

TEST_F(StatsService, HistoryMatchesHandFigures) {
    // The newest point is Tuesday 11 March: an offset counted back from today in Berlin. The
    // service counts from its own today, so both asks are made again if the day turned meanwhile.
    auto berlin_today = [] { return local_date_of("Europe/Berlin", SystemClock().now()); };
    json::value activity, area;
    // The first pass relies on a default LocalDate differing from today. The condition is checked
    // again after both requests, so a midnight in between, which could shift the points by a day,
    // leads to another pass.
    for (LocalDate today; today != berlin_today();) {
        today = berlin_today();
        // The offset is the number of days from 11 March to today; on 14 March 2025 it would be 3.
        // Four points then cover 8 to 11 March.
        auto history = "/api/statistics/history/?period_type=day&count=4&offset=" +
                       std::to_string(days_between(*parse_date("2025-03-11"), today));
        activity = get(history + "&item_type=activity&item_id=" + std::to_string(work));
        area = get(history + "&item_type=area&item_id=" + std::to_string(growth));
    }
    EXPECT_EQ(activity.at("goal_type"), "minimum");
    EXPECT_EQ(activity.at("item").at("name"), "Work");
    const auto& points = activity.at("data_points").as_array();
    ASSERT_EQ(points.size(), 4u);
    // Oldest first. Days without an entry still get a point, with zero minutes.
    const double minutes[] = {0, 0, 120, 60};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(number(points[i].at("minutes")), minutes[i], 1e-6) << i;
        // The goal applies to every point, even though the activity itself was only made in SetUp,
        // long after these dates.
        EXPECT_NEAR(number(points[i].at("goal_minutes")), 120, 1e-6) << i;
    }
    EXPECT_EQ(points[0].at("start_date"), "2025-03-08");
    EXPECT_EQ(points[3].at("period_label"), "Mar 11");

    EXPECT_TRUE(area.at("goal_type").is_null());
    // Monday gives Growth 25 % of Work's 120 minutes plus 30 of Read, 60 in all; Tuesday gives 25
    // % of 60, which is 15. An area has no goal, so its goal fields are null.
    EXPECT_NEAR(number(area.at("data_points").at(2).at("minutes")), 60, 1e-6);
    EXPECT_NEAR(number(area.at("data_points").at(3).at("minutes")), 15, 1e-6);
    EXPECT_TRUE(area.at("data_points").at(3).at("goal_minutes").is_null());
}

TEST_F(StatsService, GoalListsPerPeriod) {
    struct Case {
        const char* target;
        const char* field;
        int minutes;
    };
    // The daily goal of 120 minutes is scaled to the period's length: 7 x 120 = 840 for a week,
    // and 28 days for February 2025. No entry lies in February, so the list depends on the goal
    // and not on tracked time.
    const Case cases[] = {
        {"/api/activities/by-date/?date=2025-03-10", "dailyGoalMinutes", 120},
        {"/api/activities/by-week/?date=2025-03-12&week_start_day=1", "weeklyGoalMinutes", 840},
        {"/api/activities/by-month/?date=2025-02-10", "monthlyGoalMinutes", 28 * 120},
    };
    for (const auto& c : cases) {
        auto list = get(c.target).as_array();
        ASSERT_EQ(list.size(), 1u) << c.target;  // only activities with a goal in the period
        EXPECT_EQ(list[0].at("id").to_number<std::int64_t>(), work);
        EXPECT_EQ(list[0].at(c.field).to_number<int>(), c.minutes) << c.target;
    }
}

// Malformed or unsupported parameters get 400. Another user's activity gets 404, the same status
// as an area id that doesn't exist.
TEST_F(StatsService, BadQueriesAndOtherUsersItemsAreRefused) {
    get("/api/statistics/?group_by=colour&period_type=day", 400);
    get("/api/statistics/?group_by=activity&period_type=fortnight", 400);
    get("/api/statistics/?group_by=activity&period_type=custom&start_date=2025-03-01", 400);
    get("/api/statistics/?group_by=activity&period_type=day&date=2025-02-30", 400);
    get("/api/statistics/?group_by=activity&period_type=week&week_start_day=9", 400);
    get("/api/statistics/history/?item_type=activity&item_id=" + std::to_string(work) +
            "&period_type=year",
        400);
    get("/api/statistics/history/?item_type=activity&item_id=" + std::to_string(work) +
            "&period_type=day",
        404, other);
    get("/api/statistics/history/?item_type=area&item_id=999999&period_type=week", 404);
    // The same day holds 510 minutes for the first user, so an empty list shows that reports are
    // kept apart by user.
    auto others =
        get("/api/statistics/?group_by=activity&period_type=day&date=2025-03-10", 200, other);
    EXPECT_TRUE(others.at("items").as_array().empty());
}

TEST_F(StatsService, QueryDatesAndNumbersAreCheckedAlikeOnEveryRoute) {
    // Each case names the parameter at fault and the exact message. A date without zero padding is
    // refused like an impossible one, and a number too large for 64 bits counts as no valid
    // integer instead of being cut to fit.
    const struct {
        std::string target;
        const char* field;
        const char* text;
    } cases[] = {
        {"/api/statistics/?group_by=activity&period_type=day&date=2025-13-01", "date",
         "Enter a valid date (yyyy-MM-dd)."},
        {"/api/activities/by-week/?date=10.03.2025", "date", "Enter a valid date (yyyy-MM-dd)."},
        {"/api/time-tracking/entries/by-date/?date=2025-3-1", "date",
         "Enter a valid date (yyyy-MM-dd)."},
        {"/api/time-tracking/entries/by-date/", "date",
         "This query parameter is required (yyyy-MM-dd)."},
        {"/api/activities/by-week/?week_start_day=7", "week_start_day", "Must be between 0 and 6."},
        {"/api/statistics/history/?item_type=activity&item_id=1&count=x", "count",
         "A valid integer is required."},
        {"/api/statistics/history/?item_type=activity&item_id=99999999999999999999", "item_id",
         "A valid integer is required."},
        {"/api/time-tracking/next-activities/?after=1.5", "after", "A valid integer is required."},
    };
    for (const auto& c : cases) {
        auto body = get(c.target, 400);
        ASSERT_TRUE(body.is_object()) << c.target;
        // if_contains gives a null pointer when the field is missing, so the assertion below can
        // print the whole body where at() would throw. Errors are an object that maps each field
        // to a list of messages.
        const auto* errors = body.as_object().if_contains(c.field);
        ASSERT_TRUE(errors && errors->is_array()) << c.target << " " << json::serialize(body);
        EXPECT_EQ(errors->as_array().at(0), c.text) << c.target;
    }
}

}  // namespace
}  // namespace orvella::editing_test
