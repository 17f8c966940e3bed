#pragma once
// MAC programming against the factory's registry, when the bench has one. The registry is
// asked at Esc (reachable; this folder's identity claimed; the confirmations and skips the
// ledger holds and the registry missed recorded), by the pre-flight (the rows to come, in one
// query), right before each MAC command (the address recorded as sent by this attempt) and
// after each switch (the address confirmed). It fails closed: a registry that is configured
// but cannot be asked keeps MAC programming from starting or stops the run before an
// address leaves. Without a registry every call here passes. Every question to the server
// goes through Session::askRegistry, so what the logs hold is on the disk before a server that
// is slow to answer keeps the handler waiting.

#include "automation/MacPreflight.h"
#include "state/MacLedger.h"

#include <QString>

#include <vector>

namespace bt
{
class Session;

// Esc: connects, claims this folder's identity (made on first use, kept in
// "/benchterm-id.txt") and records what the ledger knows and the registry missed: a
// confirmation, a skip, a send that was held back. This bench's sent entries that the ledger
// holds as neither are added to *unconfirmed (the operator decides on them). Returns false
// with the operator's text in *refusal when MAC programming must not start.
bool registryReady(Session &f, std::vector<SentRow> *unconfirmed, QString *refusal);
// MAC programming went off: the identity is given up, so that another program on this
// folder may claim it.
void releaseRegistry(Session &f);

// The pre-flight's question: the rows from..lmc-1 whose addresses the registry holds (for
// anyone: a held address is spent) are added to faults (kept in row order). Returns false
// with the operator's text in *refusal when the registry cannot be asked.
bool addRegistryFaults(Session &f, long long from, long long lmc, std::vector<MacRowFault> &faults,
                       QString *refusal);
// The line the pre-flight's message ends with when a row is held in the registry.
QString registryFaultsAdvice(const Session &f);

// Right before the MAC command: records the address as sent by this send. Returns false with
// the operator's text in *refusal when the address must not be sent.
bool reserveAddress(Session &f, const SentRow &sent, QString *refusal);

// After the switch confirmed and the folder's files were written: marks the address
// confirmed. Returns false with the operator's text in *problem when the registry did not
// take it; the ledger holds the confirmation, and the next Esc records it.
bool confirmAddress(Session &f, const QString &address, const QString &reportLine,
                    QString *problem);
// The operator skipped the send: the registry's entry says so (nothing when the bench has no
// registry or the entry is not there).
bool skipAddress(Session &f, const QString &address, const QString &reason, QString *why);

} // namespace bt
