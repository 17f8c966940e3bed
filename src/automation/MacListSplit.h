#pragma once
// The MAC list split: cuts the query's records into the fields of mactab and writes the
// listing "\betweenpq.txt". Called by the MAC programming switch.

#include <QString>

namespace bt
{
class Form1;

QString devision1(Form1 &f);
} // namespace bt
