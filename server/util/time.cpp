/*
 * Converts between UTC milliseconds, ISO texts and calendar days in a time zone, using the date
 * library. Texts are checked field by field before any arithmetic, and refused ones give nullopt.
 * The day functions build on local_day_start and local_date_of, which both fall back to UTC when
 * find_zone knows no such zone, so their results agree.
 */
#include "util/time.h"

#include <date/date.h>
#include <date/tz.h>

#include <chrono>
#include <cstdio>

namespace orvella {

namespace {

using namespace std::chrono;

// locate_zone throws for an unknown name; here that becomes nullptr, which callers take as UTC or
// as invalid. The zone belongs to the library's database and must not be freed.
const date::time_zone* find_zone(std::string_view name) {
    if (name.empty()) return nullptr;
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Does not check the date: 30 February passes through, and parse_date refuses it with ok().
date::year_month_day to_ymd(const LocalDate& d) {
    return date::year_month_day{date::year{d.year}, date::month{d.month}, date::day{d.day}};
}

LocalDate from_ymd(const date::year_month_day& ymd) {
    return LocalDate{int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())};
}

// An empty text is not a number, hence the final test.
bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Expects text that digits has accepted, and short enough for an int; callers pass at most four
// characters.
int to_int(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

Millis SystemClock::now() const {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Millis OffsetClock::now() const { return SystemClock().now() + m_offset.load(); }

std::string format_iso(Millis instant) {
    auto tp = sys_time<milliseconds>{milliseconds{instant}};
    // floor rounds towards the past, so instants before 1970 work too: -1 ms falls on 1969-12-31
    // with a time of day of 23:59:59.999.
    auto day = floor<date::days>(tp);
    date::year_month_day ymd{day};
    date::hh_mm_ss<milliseconds> tod{tp - day};
    int year = int(ymd.year());
    // The fixed template below has room for four year digits and no sign, so other years take this
    // slower path.
    if (year < 0 || year > 9999) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", year,
                      unsigned(ymd.month()), unsigned(ymd.day()), int(tod.hours().count()),
                      int(tod.minutes().count()), int(tod.seconds().count()),
                      int(tod.subseconds().count()));
        return buf;
    }
    // Written by hand: this runs for every instant of every answer.
    std::string out = "0000-00-00T00:00:00.000Z";
    // Fills digits from the right and pads with zeros: value 7 with width 2 writes "07".
    auto put = [&](std::size_t at, int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            out[at + i] = char('0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    put(5, int(unsigned(ymd.month())), 2);
    put(8, int(unsigned(ymd.day())), 2);
    put(11, int(tod.hours().count()), 2);
    put(14, int(tod.minutes().count()), 2);
    put(17, int(tod.seconds().count()), 2);
    put(20, int(tod.subseconds().count()), 3);
    return out;
}

std::optional<Millis> parse_iso(std::string_view s) {
    // yyyy-MM-ddTHH:mm[:ss[.fff]](Z|±HH:mm)
    if (s.size() < 16 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') ||
        s[13] != ':')
        return std::nullopt;
    // The length check above guarantees that the date, hour and minute positions exist.
    auto date_part = parse_date(s.substr(0, 10));
    if (!date_part) return std::nullopt;
    if (!digits(s.substr(11, 2)) || !digits(s.substr(14, 2))) return std::nullopt;
    int hh = to_int(s.substr(11, 2)), mm = to_int(s.substr(14, 2)), ss = 0;
    long frac_ms = 0;
    size_t i = 16;
    if (i < s.size() && s[i] == ':') {
        if (s.size() < i + 3 || !digits(s.substr(i + 1, 2))) return std::nullopt;
        ss = to_int(s.substr(i + 1, 2));
        i += 3;
        if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
            ++i;
            size_t start = i;
            int scale = 100;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                // Digits after the third are read but dropped: ".123456" adds 100, 20 and 3, then
                // scale is 0. A single ".5" gives 500.
                if (scale > 0) frac_ms += (s[i] - '0') * scale;
                scale /= 10;
                ++i;
            }
            if (i == start) return std::nullopt;
        }
    }
    // Second 60 is let through for leap seconds and counts on into the next minute.
    if (hh > 23 || mm > 59 || ss > 60) return std::nullopt;
    long offset_min = 0;
    if (i == s.size()) return std::nullopt;  // an instant must name its offset
    if (s[i] == 'Z' || s[i] == 'z') {
        ++i;
    } else if (s[i] == '+' || s[i] == '-') {
        int sign = s[i] == '-' ? -1 : 1;
        auto rest = s.substr(i + 1);
        int oh = 0, om = 0;
        // Accepts +02:30, +0230 and +02. The offset must fill the rest of the text, so i can jump
        // to the end afterwards.
        if (rest.size() == 5 && rest[2] == ':' && digits(rest.substr(0, 2)) &&
            digits(rest.substr(3, 2))) {
            oh = to_int(rest.substr(0, 2));
            om = to_int(rest.substr(3, 2));
        } else if (rest.size() == 4 && digits(rest)) {
            oh = to_int(rest.substr(0, 2));
            om = to_int(rest.substr(2, 2));
        } else if (rest.size() == 2 && digits(rest)) {
            oh = to_int(rest);
        } else {
            return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offset_min = sign * (oh * 60 + om);
        i = s.size();
    } else {
        return std::nullopt;
    }
    // Catches text left over after Z.
    if (i != s.size()) return std::nullopt;
    auto days = date::sys_days{to_ymd(*date_part)}.time_since_epoch();
    // The offset is subtracted to reach UTC: 14:30 at +02:30 is 870 - 150 = 720 minutes, or 12:00.
    Millis ms = duration_cast<milliseconds>(days).count() + ((hh * 60L + mm) * 60L + ss) * 1000L +
                frac_ms - offset_min * 60000L;
    return ms;
}

std::optional<LocalDate> parse_date(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    if (!digits(s.substr(0, 4)) || !digits(s.substr(5, 2)) || !digits(s.substr(8, 2)))
        return std::nullopt;
    LocalDate d{to_int(s.substr(0, 4)), unsigned(to_int(s.substr(5, 2))),
                unsigned(to_int(s.substr(8, 2)))};
    // ok() knows month lengths and leap years, so 2023-02-29 is refused and 2024-02-29 accepted.
    if (d.year < 1900 || d.year > 9999 || !to_ymd(d).ok()) return std::nullopt;
    return d;
}

std::string format_date(const LocalDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, d.month, d.day);
    return buf;
}

bool is_valid_time_zone(std::string_view name) { return find_zone(name) != nullptr; }

Millis local_day_start(std::string_view zone, const LocalDate& d) {
    auto local = date::local_days{to_ymd(d)};
    if (auto* tz = find_zone(zone)) {
        // A day that starts inside a gap begins at the first valid instant after it.
        auto info = tz->get_info(local);
        // When midnight occurs twice, info.first holds the offset before the change, which gives
        // the earlier of the two. Where clocks jump from 00:00 to 01:00, the day begins at the
        // jump itself, second.begin.
        sys_seconds start;
        if (info.result == date::local_info::nonexistent)
            start = info.second.begin;
        else
            start = sys_seconds{local.time_since_epoch()} - info.first.offset;
        return duration_cast<milliseconds>(start.time_since_epoch()).count();
    }
    return duration_cast<milliseconds>(local.time_since_epoch()).count();
}

LocalDate local_date_of(std::string_view zone, Millis instant) {
    auto tp = sys_time<milliseconds>{milliseconds{instant}};
    if (auto* tz = find_zone(zone)) {
        auto local = tz->to_local(tp);
        return from_ymd(date::year_month_day{floor<date::days>(local)});
    }
    return from_ymd(date::year_month_day{floor<date::days>(tp)});
}

// Goes through the local date instead of cutting the instant to 24 hours, because local days can
// be longer or shorter.
Millis local_midnight(std::string_view zone, Millis instant) {
    return local_day_start(zone, local_date_of(zone, instant));
}

// The end is the next day's start, so neighbouring days meet without gap or overlap.
Interval local_day_bounds(std::string_view zone, const LocalDate& d) {
    return Interval{local_day_start(zone, d), local_day_start(zone, add_days(d, 1))};
}

// Counts in whole days, so month ends and leap days come out right: 2024-02-28 plus 2 is
// 2024-03-01. A negative count goes back.
LocalDate add_days(const LocalDate& d, int days) {
    return from_ymd(date::year_month_day{date::sys_days{to_ymd(d)} + date::days{days}});
}

unsigned weekday_of(const LocalDate& d) {
    return date::weekday{date::sys_days{to_ymd(d)}}.c_encoding();
}

}  // namespace orvella
