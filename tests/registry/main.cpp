// The registry tests: the PostgreSQL adapter against the throwaway server
// that scripts/with-postgres.sh starts around this program.

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
