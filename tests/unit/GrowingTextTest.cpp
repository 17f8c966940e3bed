// The string that grows a character at a time: whatever mix of appends, reads, replacements
// and edits, it reads as the same operations on a plain QString would leave it.

#include "platform/GrowingText.h"

#include <gtest/gtest.h>

namespace bt
{
namespace
{

TEST(GrowingText, ReadsAsAPlainStringAfterAnyMixOfChanges)
{
    struct Row {
        const char *name;
        // a<c>: append one character; s<text>;: append a text; r: read; =<text>;: assign;
        // i<pos><c>: insert through edit()
        const char *ops;
    };
    const Row rows[] = {
        {"characters only", "aaabac"},
        {"reads between characters", "axrayrazr"},
        {"texts and characters", "s12;a3s45;a6r"},
        {"assign drops what waits", "axay=new;azr"},
        {"assigned empty, then grown", "s-page-;r=;apaq"},
        {"edit sees what waits", "aaab i0X r ac"},
        {"one-character text is a character", "s1;s2;r"},
    };
    for (const Row &r : rows) {
        GrowingText grown;
        QString plain;
        for (const char *p = r.ops; *p; ++p) {
            switch (*p) {
            case 'a':
                grown.append(QChar(QLatin1Char(*++p)));
                plain.append(QLatin1Char(*p));
                break;
            case 's':
            case '=': {
                const char op = *p;
                QString text;
                while (*++p != ';')
                    text.append(QLatin1Char(*p));
                if (op == 's') {
                    grown.append(text);
                    plain.append(text);
                } else {
                    grown.assign(text);
                    plain = text;
                }
                break;
            }
            case 'i': {
                const int at = *++p - '0';
                grown.edit().insert(at, QLatin1Char(*++p));
                plain.insert(at, QLatin1Char(*p));
                break;
            }
            case 'r':
                EXPECT_EQ(grown.str(), plain) << r.name;
                break;
            default:
                break;
            }
            EXPECT_EQ(grown.size(), plain.size()) << r.name;
        }
        EXPECT_EQ(grown.str(), plain) << r.name;
    }
}

} // namespace
} // namespace bt
