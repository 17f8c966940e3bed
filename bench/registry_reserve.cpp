// What the factory registry adds to each programmed switch: one reserve before the MAC
// command and one confirm after it, against a PostgreSQL server on this machine (Unix
// socket, commits synced as a server's defaults have it). Prints the median, 95th percentile
// and largest time of the pair over N switches (default 1000), and of each call alone.
// Run it beside a throwaway server:
//   scripts/with-postgres.sh build-rel/bench/registry_reserve [N]

#include "platform/postgres/PgMacRegistry.h"
#include "support/ThrowawayPostgres.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void print(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&times](double q) { return times[size_t(q * double(times.size() - 1))]; };
    std::printf("%-18s median %7.0f us   p95 %7.0f us   max %7.0f us\n", what, at(0.5), at(0.95),
                times.back());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int switches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const bt::test::ThrowawayPostgres pg;
    if (!pg.available()) {
        std::fprintf(stderr, "run it as: scripts/with-postgres.sh %s [N]\n", argv[0]);
        return 2;
    }
    const QString db =
        QStringLiteral("registry_reserve_%1").arg(QCoreApplication::applicationPid());
    QString why;
    if (!pg.createDatabase(db, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    bt::RegistryConfig config;
    config.configured = true;
    config.url = pg.url(db);
    config.bench = QStringLiteral("bench-1");
    bt::PgMacRegistry registry(config);
    if (!registry.connect(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }

    std::vector<double> pair;
    std::vector<double> reserve;
    std::vector<double> confirm;
    const int warmUp = 20;
    for (int i = 0; i < warmUp + switches; ++i) {
        bt::Reservation r;
        r.address = QStringLiteral("02:00:00:%1:%2:%3")
                        .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                        .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                        .arg(i & 0xff, 2, 16, QLatin1Char('0'));
        r.serial = QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0'));
        r.folder = QStringLiteral("/home/bench/benchterm");
        r.row = i;
        const auto t0 = Clock::now();
        const bt::ReserveResult reserved = registry.reserve(r);
        const auto t1 = Clock::now();
        const bool confirmed = registry.confirm(r.address, r.serial + u'\t' + r.address, &why);
        const auto t2 = Clock::now();
        if (reserved.status != bt::ReserveResult::Status::Reserved || !confirmed) {
            std::fprintf(stderr, "switch %d: %s%s\n", i, qPrintable(reserved.error),
                         qPrintable(why));
            return 1;
        }
        if (i < warmUp)
            continue;
        reserve.push_back(micros(t1 - t0));
        confirm.push_back(micros(t2 - t1));
        pair.push_back(micros(t2 - t0));
    }
    std::printf("%d switches against PostgreSQL on %s\n", switches, qPrintable(pg.host()));
    print("reserve + confirm", pair);
    print("reserve", reserve);
    print("confirm", confirm);
    return 0;
}
