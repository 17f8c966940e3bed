#pragma once
// Whether the registry's commits wait for a standby server. A reservation is the only record
// that an address went out; on a primary whose commits do not wait for a standby, the last
// reservations before a failover can be missing on the promoted server, and an address can
// then go out twice. The adapter reads the server's settings at each new connection and the
// operator is told, once, when the commits do not wait (or wait for a standby that is not
// there: then every reservation runs into the time limit).

#include <QString>

namespace bt
{

// What the connection can see of the server's replication.
struct StandbySettings {
    QString synchronousCommit;       // SHOW synchronous_commit (off, local, remote_write, on, …)
    QString synchronousStandbyNames; // SHOW synchronous_standby_names (empty: none)
    int senders = 0;                 // rows of pg_stat_replication (WAL senders)
    int sendersShown = 0;            // those whose sync_state this role may see
    int synchronous = 0;             // those in sync_state 'sync' or 'quorum'
};

enum class CommitWait {
    ForStandby,       // a commit returns once a synchronous standby has it
    NotForStandby,    // a commit returns once the primary alone has it
    ForMissingStandby // synchronous standbys are named, but none is connected
};

CommitWait commitWait(const StandbySettings &s);

// What the operator is told about the server at `where`; empty when commits wait for a
// standby.
QString standbyNotice(const StandbySettings &s, const QString &where);

} // namespace bt
