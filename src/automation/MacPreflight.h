#pragma once
// The pre-flight of a MAC run. Called by the MAC programming switch once the list is
// loaded, before anything is sent: every row left in the run (macna .. lmc - 1) must hold
// an address of six hexadecimal pairs with one separator between each (17 characters and
// nothing else) that no other row of the list, no line of the MAC report "/macnamac.txt",
// no send of the folder's ledger and no entry of the factory's registry holds, and a serial
// number that is not empty and no other row of the list holds.
// Addresses are compared by their six pairs, whatever separates them.
//
// checkMacRows is the check itself, on the table, the report's text and the ledger;
// macPreflight runs it on the report it is given, asks the factory's registry (when the bench
// has one) about the rows to come, and tells the operator why a run is refused.

#include "state/MacAddress.h"
#include "state/MacLedger.h"
#include "state/MacTable.h"

#include <QHash>
#include <QString>

#include <vector>

namespace bt
{
class Session;

struct MacRowFault {
    long long row = 0;   // from 0, as the counter file counts
    long long line = -1; // the row's line in the list file, as the operator reads it
    QString serial;
    QString address;
    QStringList reasons;
    bool inReport = false;   // the address is recorded in the report already
    bool inLedger = false;   // the folder sent the address already
    bool inRegistry = false; // the factory's registry holds the address for someone else
};

// The rows from..lmc-1 of table that are at fault, in row order; the list is rows
// 0..lmc-1 (found on the lines of the list file that lines holds), report the text of the MAC
// report (one "serial TAB address" per line), ledger the folder's sends (none: not asked).
std::vector<MacRowFault> checkMacRows(const MacTable &table, const std::vector<long long> &lines,
                                      long long from, long long lmc, const QString &report,
                                      const MacLedger *ledger = nullptr);
// The addresses the report records, by their pairs, with the serial number recorded.
QHash<QString, QString> reportedAddresses(const QString &report);

// Reads the MAC report into *report ("" when there is none yet). Returns false, having told
// the operator, when it exists and cannot be read: nothing may be sent then.
bool readMacReport(Session &f, QString *report);

// Returns true when the run may start; otherwise the operator has been told why (message
// box and Label1) and nothing was changed. report is the MAC report's text.
bool macPreflight(Session &f, const QString &report);

// The text for Label1 of how many rows are left in the run.
QString macRowsLeft(const Session &f);

// Rows as the operator reads them: the line of MACautro.txt a row of the loaded list was
// found on (1 = the file's first line, a header line included), as any editor numbers it;
// -1 for a row outside the list. The counter file macna.txt keeps counting rows from 0: texts
// that ask the operator to edit it give the number to write.
long long listLine(const Session &f, long long row);
// "第 7 行" for line 7; "" for an unknown line (-1).
QString lineText(long long line);
// lineText opening a clause ("第 7 行，"); "" for an unknown line.
QString lineClause(long long line);

} // namespace bt
