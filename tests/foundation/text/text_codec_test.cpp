/*
 * Tests pin the conversion between QString and single bytes of the Windows-1250 code page. Polish
 * letters map both ways, characters outside the page become "?", and all 256 byte values survive a
 * round trip.
 */
#include "foundation/text/text_codec.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(TextCodec, PolishLettersRoundTripThroughWindows1250) {
    struct Case {
        const char16_t* text;
        const char* bytes;
    };
    const Case cases[] = {
        {u"ąćęłńóśźż", "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"},
        {u"ĄĆĘŁŃÓŚŹŻ", "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF"},
        {u"Węzeł 12 €", "W\xEAze\xB3 12 \x80"},
        {u"plain ASCII\t\r\n", "plain ASCII\t\r\n"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QByteArray bytes(c.bytes);
        EXPECT_EQ(EncodeAnsi(text), bytes) << text.toStdString();
        EXPECT_EQ(DecodeAnsi(bytes), text) << text.toStdString();
    }
}

TEST(TextCodec, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // The emoji is a surrogate pair yet gives a single "?", so five characters give five bytes.
    EXPECT_EQ(EncodeAnsi(u"aЉbč😀"), QByteArray("a?b\xE8?"));
    // A real SUB control character is not mistaken for a failed conversion.
    EXPECT_EQ(EncodeAnsi(u"\x1A"
                         u"ł"),
              QByteArray("\x1A\xB3"));
}

TEST(TextCodec, EveryByteDecodesToOneUnitAndBack) {
    // Decoding each byte value to exactly one unit and encoding back shows that no byte is lost or
    // merged.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = DecodeAnsi(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeAnsi(text), all);
}

} // namespace
} // namespace corvane
