// At every start, once the list is loaded: have the guests due to arrive arrived, and have those
// due to leave left? Arrivals are marked on the stay, departures leave the list.
#pragma once

#include "main/letter_desk.h"
#include "main/state.h"
#include "reservations/reservation_record.h"
#include "toolkit/toolkit.h"

namespace dobrana {

// Every stay whose arrival is due and not confirmed, in list order.
void ArrivalReminder(toolkit::Toolkit& tk, const Session& session, DataFiles& data);
// Every stay whose departure is due: the stays after the head in list order, the head last. A
// confirmed departure may produce the missing invoice (LetterDeskOf) and leaves the list; in
// the protected set its takings go into the year-end file first (LeaveAfterDeparture).
void DepartureReminder(const LetterParts& parts);

// A stay whose departure was confirmed leaves the list. In the protected set its year-end records
// are appended and the list saved without it, as one critical section: a run that stops between
// the two leaves the crash marker, and the records the file already holds for this stay are not
// appended again, so no stay is counted twice or lost unnoticed. An append that fails is offered
// again; false when the user gave up: the stay stays in the list.
bool LeaveAfterDeparture(toolkit::Toolkit& tk, const Session& session, const ProgramSettings& settings, DataFiles& data,
                         const reservations::ReservationRecord& stay);

}  // namespace dobrana
