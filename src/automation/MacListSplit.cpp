// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "automation/MacListSplit.h"

namespace bt
{
QString devision1(Form1 &)
{
    return QString();
}
} // namespace bt
