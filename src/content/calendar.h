// Calendar objects: reading iCalendar 2.0 and vCalendar 1.0 text into
// VCALENDAR components of 2.0 shape, one per item (a master with its
// detached RECURRENCE-ID exceptions and the time zones they use), and
// writing an item as 2.0 or 1.0.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "content/component.h"
#include "platform/error.h"

namespace syncml::content {

// Every item of a text: each VCALENDAR is split into one per UID (events and
// todos of one UID stay together), each keeping the VTIMEZONEs it refers to.
// 1.0 text comes back in 2.0 shape. error as for ReadCards.
std::vector<Component> ReadCalendars(std::string_view text, Error& error);

// Splits one 2.0 VCALENDAR into items as ReadCalendars does.
std::vector<Component> SplitCalendar(const Component& calendar);
// The items of one VCALENDAR as read (1.0 turned into 2.0 first).
std::vector<Component> CalendarItems(const Component& vcalendar);

// Writes an item as version "2.0" (iCalendar) or "1.0" (vCalendar).
std::string WriteCalendar(const Component& calendar, std::string_view version);

}  // namespace syncml::content
