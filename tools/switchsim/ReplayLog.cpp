#include "ReplayLog.h"

#include "platform/TextCodec.h"

#include <QDateTime>
#include <QStringDecoder>

#include <vector>

namespace switchsim
{

namespace
{

// A capture log page is logged when the drawing area is full: far more than this.
constexpr qsizetype kMinPage = 200;

// The log's text, each character with the number of the file line it is on.
struct Numbered {
    QString chars;
    std::vector<int> lineOf;

    void append(const Numbered &from, qsizetype begin, qsizetype end)
    {
        chars += QStringView(from.chars).mid(begin, end - begin);
        lineOf.insert(lineOf.end(), from.lineOf.begin() + begin, from.lineOf.begin() + end);
    }
};

Numbered numbered(const QString &text)
{
    Numbered out{text, std::vector<int>(size_t(text.size()))};
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.lineOf[size_t(i)] = line;
        const QChar c = text[i];
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return out;
}

QString lineEndsOf(const QString &text, int &lines)
{
    int crlf = 0, lf = 0, cr = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++crlf;
            ++i;
        } else if (text[i] == u'\r') {
            ++cr;
        } else if (text[i] == u'\n') {
            ++lf;
        }
    }
    const bool lastOpen = !text.isEmpty() && !text.endsWith(u'\r') && !text.endsWith(u'\n');
    lines = crlf + lf + cr + (lastOpen ? 1 : 0);
    if ((crlf > 0) + (lf > 0) + (cr > 0) > 1)
        return QStringLiteral("mixed");
    if (cr > 0)
        return QStringLiteral("CR");
    if (lf > 0)
        return QStringLiteral("LF");
    return QStringLiteral("CR LF");
}

bool repeatsAt(QStringView text, qsizetype at, QStringView what)
{
    return text.mid(at).startsWith(what);
}

// The end (a CR LF) of the record that starts at `from`: the first CR LF after `after` that
// the same record follows again; -1 when none does.
qsizetype recordEnd(QStringView text, qsizetype from, qsizetype after)
{
    for (qsizetype e = text.indexOf(u"\r\n", after); e >= 0; e = text.indexOf(u"\r\n", e + 1)) {
        if (repeatsAt(text, e + 2, text.mid(from, e - from)))
            return e;
    }
    return -1;
}

// In machine control the capture log's page text is not emptied after a page is logged, so
// each record holds the one before it and goes on: the text of the records is played once.
Numbered withoutRepeatedPages(const Numbered &in, int &skipped)
{
    const QStringView t(in.chars);
    const qsizetype start = t.startsWith(u"\r\n") ? 2 : 0;
    const qsizetype first =
        start + kMinPage > t.size() ? -1 : recordEnd(t, start, start + kMinPage);
    if (first < 0)
        return in;
    Numbered out;
    out.append(in, 0, first);
    qsizetype from = start;
    qsizetype end = first;
    while (end + 2 < t.size() && repeatsAt(t, end + 2, t.mid(from, end - from))) {
        ++skipped;
        const qsizetype next = end + 2;
        const qsizetype goesOn = next + (end - from);
        const qsizetype nextEnd = recordEnd(t, next, goesOn);
        if (nextEnd < 0) {
            out.append(in, goesOn, t.size());
            return out;
        }
        out.append(in, goesOn, nextEnd);
        from = next;
        end = nextEnd;
    }
    out.append(in, end, t.size());
    return out;
}

// "2026/12/13 4:33:31" (the system's general date format), also with "-" or "." between the
// date's parts, the year last, or AM/PM; milliseconds since the epoch.
std::optional<qint64> stampTime(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*(\d{1,4})[/.-](\d{1,2})[/.-](\d{1,4})\s+(\d{1,2}):(\d{2}):(\d{2})\s*(AM|PM|上午|下午)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    if (m.captured(1).size() < 4) {
        // month/day/year
        year = m.captured(3).toInt();
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        if (year < 100)
            year += 2000;
    }
    int hour = m.captured(4).toInt();
    const QString half = m.captured(7).toUpper();
    if ((half == QLatin1String("PM") || half == QStringLiteral("下午")) && hour < 12)
        hour += 12;
    if ((half == QLatin1String("AM") || half == QStringLiteral("上午")) && hour == 12)
        hour = 0;
    const QDate date(year, month, day);
    const QTime time(hour, m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}

// Takes out the time stamps (a ":" of the switch followed by eight blanks, the date and time
// and "@_@", each on a line of its own) and the time-stamp key's "€€€"; `stamps` gets each
// stamp's place in the text that is left and its time.
Numbered withoutStamps(const Numbered &in, std::vector<std::pair<qsizetype, qint64>> &stamps,
                       int &count)
{
    static const QRegularExpression stamp(
        QStringLiteral(":\\x20{8}\\r\\n([^\\r\\n]{1,48})\\r\\n@_@\\r\\n|€€€"));
    Numbered out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = stamp.globalMatch(in.chars);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(in, done, m.capturedStart());
        if (m.captured(0) != QStringLiteral("€€€")) {
            // The ":" stays: it is the switch's.
            out.append(in, m.capturedStart(), m.capturedStart() + 1);
            ++count;
            if (const std::optional<qint64> at = stampTime(m.captured(1)))
                stamps.emplace_back(out.chars.size() - 1, *at);
        }
        done = m.capturedEnd();
    }
    out.append(in, done, in.chars.size());
    return out;
}

struct LogLine {
    QString text;
    int number = 0;
    bool ended = false;
    bool endedByLoneCr = false;
    std::optional<qint64> stamp;
};

QList<LogLine> linesOf(const Numbered &in, const std::vector<std::pair<qsizetype, qint64>> &stamps)
{
    QList<LogLine> lines;
    const QString &t = in.chars;
    size_t s = 0;
    qsizetype begin = 0;
    auto close = [&](qsizetype end, bool ended) {
        LogLine l;
        l.text = t.mid(begin, end - begin);
        l.number = begin < qsizetype(in.lineOf.size()) ? in.lineOf[size_t(begin)]
                                                       : (in.lineOf.empty() ? 1 : in.lineOf.back());
        l.ended = ended;
        while (s < stamps.size() && stamps[s].first < end) {
            if (!l.stamp)
                l.stamp = stamps[s].second;
            ++s;
        }
        lines.append(l);
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u'\r' && t[i] != u'\n')
            continue;
        close(i, true);
        if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
            ++i;
        else if (t[i] == u'\r')
            lines.last().endedByLoneCr = true;
        begin = i + 1;
    }
    if (begin < t.size())
        close(t.size(), false);
    return lines;
}

enum class PromptKind { None, BootLoader, Login, Command, Own };

struct Prompt {
    PromptKind kind = PromptKind::None;
    qsizetype length = 0;
};

Prompt promptOf(const QString &line, const QList<QRegularExpression> &extra)
{
    static const QList<std::pair<PromptKind, QRegularExpression>> rules{
        {PromptKind::BootLoader,
         QRegularExpression(QStringLiteral(R"(^\[[^\[\]]{1,32}\][:#>] ?)"))},
        {PromptKind::Login,
         QRegularExpression(QStringLiteral(R"(^(?:[Uu]ser ?[Nn]ame|[Ll]ogin|[Pp]assword): ?)"))},
        {PromptKind::Command, QRegularExpression(QStringLiteral(
                                  R"(^[A-Za-z][\w.-]{0,62}(?:\([\w./-]{1,40}\))?[#>] ?)"))},
        {PromptKind::Command, QRegularExpression(QStringLiteral(R"(^<[\w.-]{1,63}> ?)"))},
    };
    for (const QRegularExpression &re : extra) {
        const QRegularExpressionMatch m = re.match(line, 0, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch() && m.capturedLength() > 0)
            return {PromptKind::Own, m.capturedLength()};
    }
    for (const auto &[kind, re] : rules) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch())
            return {kind, m.capturedLength()};
    }
    return {};
}

// The control key a line names ("Ctrl+E to RESTART again."); 0 when none.
char namedKey(const QString &line)
{
    static const QRegularExpression re(QStringLiteral(R"(\bCtrl\+([A-Za-z])\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return 0;
    return char(m.captured(1).toUpper().at(0).unicode() - 'A' + 1);
}

// The end of a line whose wait came before it: at once, with no pause of its own.
ReplayStep lineEnd(int line)
{
    ReplayStep s;
    s.text = QStringLiteral("\r\n");
    s.line = line;
    return s;
}

// "Please TURN OFF the power and RESTART again.": the operator power-cycles the switch.
bool asksForPowerCycle(const QString &line)
{
    static const QRegularExpression re(
        QStringLiteral(R"(\b(?:turn|switch|power)[ -]?off\b|\bpower[ -]?cycle|断电|关闭电源)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(line).hasMatch();
}

} // namespace

int ReplayLog::waits() const
{
    int n = 0;
    for (const ReplayStep &s : steps)
        n += s.kind == ReplayStep::Kind::Key || s.kind == ReplayStep::Kind::Line;
    return n;
}

const QRegularExpression &macAddressPattern()
{
    static const QRegularExpression re(QStringLiteral(
        R"((?<![0-9A-Fa-f])[0-9A-Fa-f]{2}([-:.])[0-9A-Fa-f]{2}(?:\1[0-9A-Fa-f]{2}){4}(?![0-9A-Fa-f]))"));
    return re;
}

QString macDigits(const QString &address)
{
    QString digits;
    for (const QChar c : address) {
        if (c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'))
            digits += c.toLower();
    }
    return digits;
}

QString macLike(const QString &digits, const QString &like)
{
    const QChar separator = like.size() > 2 ? like[2] : QChar(u':');
    bool upper = false;
    for (const QChar c : like)
        upper = upper || (c >= u'A' && c <= u'F');
    QStringList pairs;
    for (int i = 0; i + 1 < digits.size() && pairs.size() < 6; i += 2)
        pairs.append(upper ? digits.mid(i, 2).toUpper() : digits.mid(i, 2));
    return pairs.join(separator);
}

ReplayLog parseReplayLog(const QByteArray &bytes, const QList<QRegularExpression> &extraPrompts)
{
    ReplayLog log;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    log.encoding = utf8.hasError() ? QStringLiteral("GB18030") : QStringLiteral("UTF-8");
    const QString text = bt::decodeFileBytes(bytes);
    log.lineEnds = lineEndsOf(text, log.lines);

    std::vector<std::pair<qsizetype, qint64>> stamps;
    const Numbered played =
        withoutStamps(withoutRepeatedPages(numbered(text), log.pagesSkipped), stamps, log.stamps);
    const QList<LogLine> lines = linesOf(played, stamps);
    const qint64 firstStamp = stamps.empty() ? 0 : stamps.front().second;

    QList<Prompt> prompts;
    for (const LogLine &l : lines)
        prompts.append(promptOf(l.text, extraPrompts));

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LogLine &l = lines[i];
        // On the picture screen a typed line is logged as typed, ended by the Enter key's CR,
        // and then again as the switch echoes it: the second is the same echo.
        if (i > 0 && lines[i - 1].endedByLoneCr && log.lineEnds == QLatin1String("mixed") &&
            log.steps.size() >= 2 &&
            log.steps[log.steps.size() - 2].kind == ReplayStep::Kind::Line && !l.text.isEmpty() &&
            log.steps[log.steps.size() - 2].text == l.text)
            continue;
        const QString end = l.ended ? QStringLiteral("\r\n") : QString();
        ReplayStep first;
        first.line = l.number;
        first.newLine = true;
        if (l.stamp)
            first.stampMs = *l.stamp - firstStamp;
        const Prompt prompt = prompts[i];
        const QString echo = l.text.mid(prompt.length);
        // The line up to the wait, the wait, then the line's end.
        auto waitIn = [&](const QString &before, ReplayStep wait) {
            first.text = before;
            log.steps.append(first);
            wait.line = l.number;
            log.steps.append(wait);
            if (l.ended)
                log.steps.append(lineEnd(l.number));
        };
        if (prompt.kind != PromptKind::None && (!echo.isEmpty() || l.ended)) {
            ReplayStep wait;
            wait.kind = ReplayStep::Kind::Line;
            wait.text = echo;
            wait.prompt = l.text.left(prompt.length);
            waitIn(wait.prompt, wait);
            continue;
        }
        char key = namedKey(l.text);
        if (key == 0x02) {
            // A switch nobody broke into boots on to its login or command prompt.
            for (qsizetype j = i + 1; j < lines.size(); ++j) {
                if (prompts[j].kind == PromptKind::None)
                    continue;
                if (prompts[j].kind == PromptKind::Login || prompts[j].kind == PromptKind::Command)
                    key = 0;
                break;
            }
        }
        if (key != 0) {
            ReplayStep wait;
            wait.kind = ReplayStep::Kind::Key;
            wait.key = key;
            wait.prompt = l.text;
            waitIn(l.text, wait);
            continue;
        }
        first.text = l.text + end;
        log.steps.append(first);
        if (i + 1 < lines.size() && asksForPowerCycle(l.text)) {
            ReplayStep power;
            power.kind = ReplayStep::Kind::Power;
            power.line = l.number;
            power.prompt = l.text;
            log.steps.append(power);
        }
    }
    return log;
}

} // namespace switchsim
