// GB18030 as the program converts it (Qt with ICU; the Windows program carries its own ICU):
// two- and four-byte characters both ways, a character split across two reads of the port
// arriving whole, and the refusal when an encoding is missing.

#include "platform/TextCodec.h"
#include "platform/PortText.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace bt;

namespace
{

struct CodecCase {
    const char *name;
    QString text;
    QByteArray bytes;
};

class Gb18030 : public ::testing::TestWithParam<CodecCase>
{
};

TEST_P(Gb18030, EncodesAndDecodesEveryWayTheProgramDoes)
{
    const CodecCase &c = GetParam();
    EXPECT_EQ(encodeGb18030(c.text), c.bytes);
    QByteArray appended("x");
    appendGb18030(appended, c.text);
    EXPECT_EQ(appended, "x" + c.bytes);
    bool clean = false;
    EXPECT_EQ(decodeFileBytes(c.bytes, &clean), c.text);
    EXPECT_TRUE(clean);
    // The port's reads may cut a character anywhere: every cut gives the same text.
    for (qsizetype cut = 1; cut < c.bytes.size(); ++cut) {
        PortText port;
        port.add(c.bytes.left(cut));
        port.add(c.bytes.mid(cut));
        EXPECT_EQ(port.take(0), c.text) << "cut after byte " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Gb18030,
    ::testing::Values(
        CodecCase{"TwoByteChinese", QStringLiteral("中文测试"),
                  QByteArray("\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4")},
        CodecCase{"FourByteMicroSign", QString(QChar(0x00B5)), QByteArray("\x81\x30\x85\x38")},
        CodecCase{"FourByteOutsideTheBmp", QString::fromUcs4(U"\U0001F600"),
                  QByteArray("\x94\x39\xFC\x36")},
        CodecCase{"FourBytePrivateUse", QString(QChar(0xE7C7)), QByteArray("\x81\x35\xF4\x37")},
        CodecCase{"AsciiAroundChinese", QStringLiteral("MAC 地址 ok"),
                  QByteArray("MAC \xB5\xD8\xD6\xB7 ok")}),
    [](const auto &i) { return std::string(i.param.name); });

TEST(Encodings, TheProgramRefusesToWorkWithoutOne)
{
    EXPECT_EQ(missingCodecMessage(), QString()) << "GB18030 must be there";
    const QString refusal = missingCodecMessage("NO-SUCH-ENCODING");
    EXPECT_TRUE(refusal.contains(QStringLiteral("NO-SUCH-ENCODING"))) << qPrintable(refusal);
    EXPECT_TRUE(refusal.contains(QStringLiteral("不能运行"))) << qPrintable(refusal);
}

TEST(PortTextTake, AtMostInputLenAndNeverHalfAPair)
{
    PortText port;
    port.add(QByteArray("ab\x94\x39\xFC\x36"
                        "cd"));
    // U+1F600 is two UTF-16 units: a take of three would cut it, so the pair waits whole.
    EXPECT_EQ(port.take(3), QStringLiteral("ab"));
    EXPECT_EQ(port.take(2), QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(port.take(0), QStringLiteral("cd"));
    EXPECT_TRUE(port.isEmpty());
}

} // namespace
