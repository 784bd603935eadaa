// Recurrence rules between the vCalendar 1.0 grammar ("W1 MO TU #10",
// "MP1 1+ MO 20261231T000000Z") and iCalendar 2.0 RRULE values
// ("FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,TU;COUNT=10"). The 2.0 side is read and
// written by libical.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace syncml::content {

// A 1.0 rule as a 2.0 RRULE value; nullopt when the text is no 1.0 rule.
std::optional<std::string> RecurrenceFrom10(std::string_view rule);
// A 2.0 RRULE value as a 1.0 rule; nullopt when 1.0 cannot say it (BYSETPOS,
// hourly rules, several BY parts at once...).
std::optional<std::string> RecurrenceTo10(std::string_view rrule);

}  // namespace syncml::content
