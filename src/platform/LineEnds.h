#pragma once
// The CR LF normaliser: the files this program writes end every line with CR LF, and the
// MAC list is cut at CR LF, whatever line ends the text came with. Used by the switch logs
// (text that arrives chunk by chunk) and the MAC list query (a whole file).

#include <QString>
#include <QStringView>

namespace bt
{

// Text with every line end (CR LF, a lone LF or a lone CR) as CR LF.
//  - afterCr, when given, carries whether the text before ended with a CR: a CR LF split
//    over two pieces stays one line end. It is updated for the next piece.
//  - changed, when given, is set when a line end had another form than CR LF (a CR at the
//    very end counts as lone only when afterCr is not given: the next piece may bring its LF).
QString withCrLf(QStringView text, bool *afterCr = nullptr, bool *changed = nullptr);

} // namespace bt
