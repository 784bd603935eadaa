// vCalendar 1.0 against iCalendar 2.0 in the field model: recurrence
// grammar, AALARM/DALARM against VALARM, TZ/DAYLIGHT local times against UTC
// and VTIMEZONE, all-day events, status and priority values.
#pragma once
#include "content/component.h"

namespace syncml::content {

// A VCALENDAR read from 1.0 text as a 2.0 one: local times of TZ/DAYLIGHT
// in UTC, all-day spans as dates, alarms as VALARM, rules in 2.0 grammar.
Component FromVCal10(const Component& vcal);
// A 2.0 VCALENDAR as 1.0: times of a TZID in UTC, dates as local day spans,
// the first display and audio alarm as DALARM/AALARM, rules in 1.0 grammar;
// what 1.0 cannot say (VTIMEZONE, detached exceptions, other rules) is left
// out, and each exception's original time becomes an EXDATE of its master.
Component ToVCal10(const Component& ical);

}  // namespace syncml::content
