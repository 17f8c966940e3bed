// Not built yet: its issue fills this unit. Until then the entry points do nothing.
#include "automation/MacListQuery.h"

namespace bt
{
double query1(Form1 &, const QString &)
{
    return 0;
}
void richTextBox3DblClick(Form1 &) {}
} // namespace bt
