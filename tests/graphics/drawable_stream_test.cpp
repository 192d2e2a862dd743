/*
 * Tests how drawables are saved to and loaded from a binary memory streamer. One test fixes the
 * abstract record byte for byte, and another checks that a nested group survives a save, load and
 * save again with identical bytes. Malformed records and nesting that is too deep must throw
 * without touching the group being loaded. A registry maps one-byte signatures to classes in both
 * directions, and a kind defined outside graphics can join it and then be stored in groups.
 */
#include "graphics/drawable_classes.h"
#include "graphics/drawable_group.h"
#include "graphics/geom_object.h"

#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "stub_drawable.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A kind that graphics does not know, added as a higher layer adds its own.
class TOutsideKind : public TStubDrawable {
protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override {
        return std::make_unique<TOutsideKind>();
    }
};
constexpr uint8_t kOutsideSignature = 250;
CORVANE_REGISTER_DRAWABLE(TOutsideKind, kOutsideSignature);

std::unique_ptr<TStreamer> MemStreamer() {
    return std::make_unique<TStreamer>(std::make_unique<TMemStream>(0));
}

// The bytes written so far (the memory stream keeps one spare byte beyond them); the position
// goes back to the start.
QByteArray Bytes(TStreamer& s) {
    // Sizing from Position keeps the spare byte the stream holds beyond the written data out of
    // the result.
    QByteArray b(int(s.Position()), Qt::Uninitialized);
    s.SetPosition(0);
    s.ReadBuffer(b.data(), b.size());
    s.SetPosition(0);
    return b;
}

std::unique_ptr<TStreamer> StreamerOf(const QByteArray& bytes) {
    auto s = MemStreamer();
    s->WriteBuffer(bytes.constData(), bytes.size());
    // Rewinding means LoadFromStreamer reads these bytes from the first one.
    s->SetPosition(0);
    return s;
}

TEST(DrawableStream, AbstractRecord) {
    TStubDrawable d;
    d.Flags = 0x40000009;
    d.SetId({TVariant(int32_t(5)), TVariant::Null()});
    auto s = MemStreamer();
    d.SaveToStreamer(*s);
    const QByteArray expected = QByteArray::fromHex("09000040"
                                                    "02000000"
                                                    "030005000000"
                                                    "0100");
    EXPECT_EQ(Bytes(*s), expected);

    TStubDrawable back;
    // The id set here must be replaced by the stored one, not merged with it.
    back.SetId({TVariant(int32_t(1))});
    back.LoadFromStreamer(*s);
    EXPECT_EQ(back.Flags, 0x40000009u);
    EXPECT_EQ(back.Id(), d.Id());
    // Loading consumes exactly the record, no more and no less.
    EXPECT_EQ(s->Position(), expected.size());
}

TEST(DrawableStream, GroupRoundTrip) {
    TDrawableGroup g;
    g.Flags = 0x20000000;
    // The id mixes a 64-bit integer, a non-Latin string and a double, so each variant type makes
    // the round trip.
    g.SetId({TVariant(int64_t(1) << 40), TVariant(QStringLiteral("łąka")), TVariant(2.5)});
    auto* inner = static_cast<TDrawableGroup*>(g.AddMember(std::make_unique<TDrawableGroup>()));
    inner->SetId({TVariant(true)});
    inner->AddMember(std::make_unique<TDrawableGroup>());
    g.AddMember(std::make_unique<TDrawableGroup>());

    auto s = MemStreamer();
    g.SaveToStreamer(*s);
    const QByteArray bytes = Bytes(*s);
    // After the group's own record (flags, key count, three keys): two members, both groups.
    const QByteArray head = QByteArray::fromHex("02000000"
                                                "0101");
    EXPECT_TRUE(bytes.contains(head));

    TDrawableGroup back;
    int destroyed = 0;
    // The member present before loading must be destroyed, which the counter records, and replaced
    // by the two stored members.
    back.AddMember(std::make_unique<TStubDrawable>(7, &destroyed));
    back.LoadFromStreamer(*s);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(s->Position(), bytes.size());
    EXPECT_EQ(back.Flags, 0x20000000u);
    EXPECT_EQ(back.Id(), g.Id());
    ASSERT_EQ(back.NoMembers(), 2);
    auto* innerBack = dynamic_cast<TDrawableGroup*>(back.Member(0));
    ASSERT_NE(innerBack, nullptr);
    EXPECT_EQ(innerBack->Id(), inner->Id());
    EXPECT_EQ(innerBack->NoMembers(), 1);

    auto again = MemStreamer();
    back.SaveToStreamer(*again);
    // Saving the loaded group again gives the same bytes, so nothing was lost or reordered.
    EXPECT_EQ(Bytes(*again), bytes);
}

TEST(DrawableStream, BadGroupRecordsAreRejected) {
    const QByteArray emptyRecord = QByteArray::fromHex("00000000"
                                                       "00000000");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"negative key count", QByteArray::fromHex("00000000"
                                                   "FFFFFFFF")},
        {"key count beyond the bytes", QByteArray::fromHex("00000000"
                                                           "FFFFFF7F"
                                                           "0100")},
        {"member count beyond the bytes", emptyRecord + QByteArray::fromHex("10000000"
                                                                            "01")},
        {"negative member count", emptyRecord + QByteArray::fromHex("FFFFFFFF")},
        {"unknown signature", emptyRecord +
                                  QByteArray::fromHex("02000000"
                                                      "0104") +
                                  emptyRecord + QByteArray::fromHex("00000000") + emptyRecord},
        {"void signature", emptyRecord +
                               QByteArray::fromHex("01000000"
                                                   "00") +
                               emptyRecord},
        {"truncated member", emptyRecord + QByteArray::fromHex("01000000"
                                                               "01"
                                                               "000000")},
        {"unknown variant type", QByteArray::fromHex("00000000"
                                                     "01000000"
                                                     "0900")},
    };
    // Each bad record throws EStreamError. The group keeps its one earlier member, so a failed
    // load changes nothing.
    for (const Case& c : cases) {
        TDrawableGroup g;
        g.AddMember(std::make_unique<TDrawableGroup>());
        auto s = StreamerOf(c.bytes);
        EXPECT_THROW(g.LoadFromStreamer(*s), EStreamError) << c.what;
        EXPECT_EQ(g.NoMembers(), 1) << c.what;
    }

    TDrawableGroup g;
    auto s = StreamerOf(emptyRecord +
                        QByteArray::fromHex("01000000"
                                            "08") +
                        emptyRecord);
    // This record is refused with the narrower EDrawableSignatureError.
    EXPECT_THROW(g.LoadFromStreamer(*s), EDrawableSignatureError);
}

TEST(DrawableStream, DeepNestingIsRejected) {
    const QByteArray emptyRecord = QByteArray::fromHex("00000000"
                                                       "00000000");
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += emptyRecord + QByteArray::fromHex("01000000"
                                                   "01");
    bytes += emptyRecord + QByteArray::fromHex("00000000");
    TDrawableGroup g;
    auto s = StreamerOf(bytes);
    // 200 levels of groups, each holding the next, exceed the nesting limit and throw EReadError,
    // while 10 levels load below.
    EXPECT_THROW(g.LoadFromStreamer(*s), EReadError);

    // Shallow nesting loads.
    QByteArray shallow;
    for (int i = 0; i < 10; ++i)
        shallow += emptyRecord + QByteArray::fromHex("01000000"
                                                     "01");
    shallow += emptyRecord + QByteArray::fromHex("00000000");
    auto ok = StreamerOf(shallow);
    // The same group loads fine after the failed attempt and ends with only the outermost stored
    // member.
    g.LoadFromStreamer(*ok);
    EXPECT_EQ(g.NoMembers(), 1);
}

TEST(DrawableStream, ClassesBySignature) {
    const std::unique_ptr<TAbstractDrawable> group = DrawableClassOf(ddsDrawableGroup)();
    EXPECT_NE(dynamic_cast<TDrawableGroup*>(group.get()), nullptr);
    EXPECT_EQ(DrawableSignatureOf(*group), ddsDrawableGroup);
    // The void signature and an unregistered byte both name no class.
    EXPECT_THROW(DrawableClassOf(ddsVoid0), EDrawableSignatureError);
    EXPECT_THROW(DrawableClassOf(200), EDrawableSignatureError);
    // A geometry object without style has no signature: it cannot be stored as a member.
    TDrawableGroup g;
    g.AddMember(std::make_unique<TGeomObject>());
    auto s = MemStreamer();
    EXPECT_THROW(g.SaveToStreamer(*s), EDrawableSignatureError);
}

TEST(DrawableStream, RegisteredKindsAreStoredInGroups) {
    TDrawableGroup g;
    g.AddMember(std::make_unique<TOutsideKind>())->SetId({TVariant(int32_t(3))});
    g.AddMember(std::make_unique<TDrawableGroup>());
    auto s = MemStreamer();
    g.SaveToStreamer(*s);
    EXPECT_TRUE(Bytes(*s).contains(QByteArray::fromHex("02000000"
                                                       "FA01")));
    TDrawableGroup back;
    back.LoadFromStreamer(*s);
    ASSERT_EQ(back.NoMembers(), 2);
    ASSERT_NE(dynamic_cast<TOutsideKind*>(back.Member(0)), nullptr);
    EXPECT_EQ(back.Member(0)->Id(), g.Member(0)->Id());

    // The same pair again is harmless; a taken signature or a registered class is refused.
    const auto make = DrawableClassOf(kOutsideSignature);
    RegisterDrawableClass(kOutsideSignature, typeid(TOutsideKind), make);
    EXPECT_THROW(RegisterDrawableClass(kOutsideSignature, typeid(TStubDrawable), make),
                 EDrawableSignatureError);
    EXPECT_THROW(RegisterDrawableClass(251, typeid(TOutsideKind), make), EDrawableSignatureError);
    EXPECT_THROW(DrawableClassOf(251), EDrawableSignatureError);
    EXPECT_THROW(DrawableSignatureOf(TStubDrawable()), EDrawableSignatureError);
}

} // namespace
} // namespace corvane
