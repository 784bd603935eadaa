// Conversion of recurrence rules between the 1.0 and 2.0 grammars.
#include "content/recurrence.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace syncml::content {
namespace {

// Indexed by day of week with Sunday first, so a libical day-of-week number (1 for Sunday) minus
// one picks its two-letter name.
constexpr std::string_view kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

bool IsDay(std::string_view t) {
    for (std::string_view d : kDays)
        if (t == d) return true;
    return false;
}

// Splits on runs of spaces only, so "W1  MO" gives two tokens and leading or trailing spaces give
// no empty ones.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The six-digit limit keeps the later atoi well inside int range.
bool Digits(std::string_view t) {
    if (t.empty() || t.size() > 6) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// "3+" / "2-" / "7" / "LD" as a signed number (LD = -1); 0 when no such token.
int Ordinal(std::string_view t) {
    if (t == "LD") return -1;
    // A sign suffix marks a count from the start or the end: "3+" gives 3, "2-" gives -2.
    if (t.size() >= 2 && (t.back() == '+' || t.back() == '-') && Digits(t.substr(0, t.size() - 1))) {
        const int n = std::atoi(std::string(t.substr(0, t.size() - 1)).c_str());
        return t.back() == '-' ? -n : n;
    }
    return Digits(t) ? std::atoi(std::string(t).c_str()) : 0;
}

// A date token begins with eight characters of which the first six are digits, as in
// "20261231T000000Z".
bool IsEndDate(std::string_view t) { return t.size() >= 8 && Digits(t.substr(0, 6)); }

std::string Normalized(const std::string& rrule) {
    // Parse errors must not abort, since libical only flags them and the result is judged by its
    // freq.
    icalerror_set_errors_are_fatal(0);
    struct icalrecurrencetype r = icalrecurrencetype_from_string(rrule.c_str());
    icalerror_clear_errno();
    // Text libical cannot read as a rule comes back with no frequency; the empty string then tells
    // the caller to give nullopt.
    if (r.freq == ICAL_NO_RECURRENCE) return {};
    char* text = icalrecurrencetype_as_string_r(&r);
    std::string out = text ? text : "";
    free(text);
    return out;
}

}  // namespace

std::optional<std::string> RecurrenceFrom10(std::string_view rule) {
    const std::vector<std::string_view> tokens = Tokens(rule);
    if (tokens.empty()) return std::nullopt;
    std::string_view head = tokens[0];
    std::string freq, by;
    std::size_t digits = 0;
    // The head names frequency and BY part, and the digits after it are the interval; MP and the
    // other two-letter heads skip two characters, W and D skip one.
    if (head.rfind("MP", 0) == 0) freq = "MONTHLY", by = "BYDAY", digits = 2;
    else if (head.rfind("MD", 0) == 0) freq = "MONTHLY", by = "BYMONTHDAY", digits = 2;
    else if (head.rfind("YM", 0) == 0) freq = "YEARLY", by = "BYMONTH", digits = 2;
    else if (head.rfind("YD", 0) == 0) freq = "YEARLY", by = "BYYEARDAY", digits = 2;
    else if (head.rfind("W", 0) == 0) freq = "WEEKLY", by = "BYDAY", digits = 1;
    else if (head.rfind("D", 0) == 0) freq = "DAILY", digits = 1;
    else return std::nullopt;
    const std::string_view interval = head.substr(digits);
    if (!Digits(interval)) return std::nullopt;
    std::string out = "FREQ=" + freq + ";INTERVAL=" + std::string(interval);
    std::string list, end = ";COUNT=2";  // a rule without an end runs twice
    int position = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i];
        // "#n" is a repeat count, and "#0" means no end at all, so no COUNT is written.
        if (t[0] == '#') {
            if (!Digits(t.substr(1))) return std::nullopt;
            end = t == "#0" ? "" : ";COUNT=" + std::string(t.substr(1));
        } else if (IsDay(t) && by == "BYDAY") {
            if (!list.empty()) list += ',';
            if (position) list += std::to_string(position);
            list += t;
        } else if (by == "BYDAY" && freq == "MONTHLY" && Ordinal(t) != 0 && t.size() <= 3) {
            position = Ordinal(t);
        } else if ((by == "BYMONTHDAY" || by == "BYMONTH" || by == "BYYEARDAY") && Ordinal(t) != 0) {
            if (!list.empty()) list += ',';
            list += std::to_string(Ordinal(t));
        } else if (IsEndDate(t)) {
            end = ";UNTIL=" + std::string(t);
        } else {
            return std::nullopt;
        }
    }
    // Trace "MP1 1+ MO #3": FREQ=MONTHLY;INTERVAL=1;BYDAY=1MO;COUNT=3, which libical then reads
    // and rewrites in its own order.
    if (!list.empty()) out += ";" + by + "=" + list;
    out += end;
    std::string normalized = Normalized(out);
    if (normalized.empty()) return std::nullopt;
    return normalized;
}

std::optional<std::string> RecurrenceTo10(std::string_view rrule) {
    icalerror_set_errors_are_fatal(0);
    struct icalrecurrencetype r = icalrecurrencetype_from_string(std::string(rrule).c_str());
    icalerror_clear_errno();
    // libical ends each BY array with ICAL_RECURRENCE_ARRAY_MAX, so a first element equal to it
    // means the part is absent.
    const auto given = [](const short* list) { return list[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    if (given(r.by_second) || given(r.by_minute) || given(r.by_hour) || given(r.by_week_no) ||
        given(r.by_set_pos))
        return std::nullopt;
    // An interval of zero or less, as when none is given, is written as 1.
    const int interval = r.interval > 0 ? r.interval : 1;
    std::string out;
    std::string mods;
    // For example, BYMONTHDAY=1,-1 adds " 1 1-" after the interval.
    const auto numbers = [&](const short* list) {  // "1 100 1-": a count from the end gets '-'
        for (int i = 0; list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int v = list[i];
            mods += ' ';
            mods += std::to_string(v < 0 ? -v : v);
            if (v < 0) mods += '-';
        }
    };
    switch (r.freq) {
        case ICAL_DAILY_RECURRENCE:
            if (given(r.by_day) || given(r.by_month_day) || given(r.by_month)) return std::nullopt;
            out = "D";
            break;
        case ICAL_WEEKLY_RECURRENCE:
            if (given(r.by_month_day) || given(r.by_month)) return std::nullopt;
            out = "W";
            for (int i = 0; r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                mods += " " + std::string(kDays[icalrecurrencetype_day_day_of_week(r.by_day[i]) - 1]);
            break;
        case ICAL_MONTHLY_RECURRENCE:
            if (given(r.by_month)) return std::nullopt;
            if (given(r.by_day)) {
                if (given(r.by_month_day)) return std::nullopt;
                out = "MP";
                for (int i = 0; r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
                    const int pos = icalrecurrencetype_day_position(r.by_day[i]);
                    if (pos == 0) return std::nullopt;  // every such weekday: no 1.0 form
                    // Each weekday keeps its own ordinal: BYDAY=1MO,-1FR gives " 1+ MO 1- FR".
                    mods += " " + std::to_string(pos < 0 ? -pos : pos) + (pos < 0 ? "-" : "+") + " " +
                            std::string(kDays[icalrecurrencetype_day_day_of_week(r.by_day[i]) - 1]);
                }
            } else {
                out = "MD";
                numbers(r.by_month_day);
            }
            break;
        case ICAL_YEARLY_RECURRENCE:
            // A yearly rule with only BYMONTH, or with no BY part, takes the YM form.
            if (given(r.by_day) || given(r.by_month_day)) return std::nullopt;
            if (given(r.by_year_day)) {
                if (given(r.by_month)) return std::nullopt;
                out = "YD";
                numbers(r.by_year_day);
            } else {
                out = "YM";
                numbers(r.by_month);
            }
            break;
        default:
            return std::nullopt;
    }
    // For example, FREQ=WEEKLY;BYDAY=MO,TU;COUNT=10 gives "W1 MO TU #10".
    out += std::to_string(interval) + mods;
    if (r.count > 0) {
        out += " #" + std::to_string(r.count);
    } else if (!icaltime_is_null_time(r.until)) {
        char* until = icaltime_as_ical_string_r(r.until);
        out += " " + std::string(until);
        free(until);
    } else {
        // An endless 2.0 rule is written "#0", which RecurrenceFrom10 reads back as a rule with no
        // COUNT.
        out += " #0";
    }
    return out;
}

}  // namespace syncml::content
