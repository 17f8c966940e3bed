#pragma once
// The pre-flight of a MAC run. Called by the MAC programming switch once the list is
// loaded, before anything is sent: every row left in the run (macna .. lmc - 1) must hold
// an address of six hexadecimal pairs with one separator between each (17 characters and
// nothing else) that no other row of the list and no line of the MAC report "/macnamac.txt"
// holds, and a serial number that is not empty and no other row of the list holds.
// Addresses are compared by their six pairs, whatever separates them.
//
// checkMacRows is the check itself, on the table and the report's text; macPreflight reads
// the report, runs it, asks the factory's registry (when the bench has one) about the rows
// to come, and tells the operator why a run is refused.

#include "state/MacTable.h"

#include <QString>

#include <vector>

namespace bt
{
class Session;

struct MacRowFault {
    long long row = 0;
    QString serial;
    QString address;
    QStringList reasons;
    bool inReport = false;   // the address is recorded in the report already
    bool inRegistry = false; // the factory's registry holds the address for someone else
};

// The rows from..lmc-1 of table that are at fault, in row order; the list is rows
// 0..lmc-1, report the text of the MAC report (one "serial TAB address" per line).
std::vector<MacRowFault> checkMacRows(const MacTable &table, long long from, long long lmc,
                                      const QString &report);

// The six pairs of a well-formed address in lower case, or "" when the address is not one.
QString macPairs(const QString &address);

// Returns true when the run may start; otherwise the operator has been told why (message
// box and Label1) and nothing was changed.
bool macPreflight(Session &f);

// The text for Label1 of how many rows are left in the run.
QString macRowsLeft(const Session &f);

} // namespace bt
