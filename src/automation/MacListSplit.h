#pragma once
// The MAC list split: cuts the query's records into the fields of mactab and writes the
// listing "\betweenpq.txt". Called by the MAC programming switch.

#include <QString>

namespace bt
{
class Session;

void devision1(Session &f);
} // namespace bt
