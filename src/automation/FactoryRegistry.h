#pragma once
// MAC programming against the factory's registry, when the bench has one: the registry is
// asked at Esc (reachable, and any confirmation it missed recorded first), by the pre-flight
// (the rows to come, in one query), before each MAC command (the address reserved for this
// bench) and after each switch (the address confirmed). It fails closed: a registry that is
// configured but cannot be asked keeps MAC programming from starting or stops the run before
// an unreserved address is sent. Without a registry every call here passes.

#include "automation/MacPreflight.h"

#include <QString>

#include <vector>

namespace bt
{
class Session;

// Esc: connects and records a confirmation the registry missed. Returns false with the
// operator's text in *refusal when MAC programming must not start.
bool registryReady(Session &f, QString *refusal);

// The pre-flight's question: the rows from..lmc-1 whose addresses the registry holds for
// another bench, another row or a switch already confirmed are added to faults (kept in row
// order). Returns false with the operator's text in *refusal when the registry cannot be
// asked.
bool addRegistryFaults(Session &f, long long from, long long lmc, std::vector<MacRowFault> &faults,
                       QString *refusal);
// The line the pre-flight's message ends with when a row is held in the registry.
QString registryFaultsAdvice(const Session &f);

// Before the MAC command of the row: reserves its address for this bench. Returns false
// with the operator's text in *refusal when the address must not be sent.
bool reserveAddress(Session &f, long long row, const QString &serial, const QString &address,
                    QString *refusal);

// After the switch confirmed and the folder's files were written: marks the address
// confirmed. Returns false with the operator's text in *problem when the registry did not
// take it; it is kept and recorded again at the next Esc.
bool confirmAddress(Session &f, const QString &address, const QString &reportLine,
                    QString *problem);

} // namespace bt
