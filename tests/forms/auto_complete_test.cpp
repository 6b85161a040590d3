// The auto-complete store and its file, the placement of the pop-up and the names of the
// form filler's undo items.
#include "forms/auto_complete.h"
#include "forms/auto_complete_store.h"
#include "forms/undo_items.h"

#include "../common/qx_test_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QStringList texts(const CGW_AutoCompleteDefaultDS& store, const QString& field)
{
    QStringList out;
    if (const auto* entries = store.Entries(field))
        for (const ATCTDS_VALUE& e : *entries)
            out << QStringLiteral("%1 %2").arg(e.text).arg(e.count);
    return out;
}

QByteArray utf16(const QString& text, bool bom)
{
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(AutoCompleteStore, WritesTheCityStoreAsFiveLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AutoFnsd.vfd"));
    CGW_AutoCompleteDefaultDS store(path);
    ASSERT_TRUE(store.Load(true, QStringLiteral("Form")));
    // Created at once with the name line only, readable by its owner alone.
    EXPECT_EQ(readFile(path), utf16(QStringLiteral("Name=Form\r\n"), true));
    EXPECT_EQ(QFileInfo(path).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
            QFileDevice::WriteUser);
    for (int i = 0; i < 3; ++i)
        store.AddValue(QStringLiteral("City"), QStringLiteral("Rome"));
    store.AddValue(QStringLiteral("City"), QStringLiteral("Oslo"));
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(readFile(path),
        utf16(QStringLiteral("Name=Form\r\nBegin=city\r\n2:0052006f006d0065\r\n"
                             "0:004f0073006c006f\r\nEnd\r\n"),
            true));
    EXPECT_EQ(QFileInfo(path).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
            QFileDevice::WriteUser);

    // Unchanged: the second save writes nothing.
    QFile::remove(path);
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(QFileInfo::exists(path));

    // Read back, with and without the byte-order mark, the same.
    for (bool bom : {true, false}) {
        writeFile(path,
            utf16(QStringLiteral("Name=Form\r\nBegin=city\r\n2:0052006f006d0065\r\n"
                                 "0:004f0073006c006f\r\nEnd\r\n"),
                bom));
        CGW_AutoCompleteDefaultDS back(path);
        ASSERT_TRUE(back.Load(false, QString()));
        EXPECT_EQ(back.GetName(), QStringLiteral("Form")) << bom;
        EXPECT_EQ(texts(back, QStringLiteral("CITY")),
            QStringList({QStringLiteral("Rome 2"), QStringLiteral("Oslo 0")}))
            << bom;
        EXPECT_FALSE(back.IsDirty());
    }
}

TEST(AutoCompleteStore, ReaderIsLenientAndSortsEachBlock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.vfd"));
    // Blanks, comments, bare line feeds, an entry without a count, a short hex group, an
    // unsorted block and a last block without End.
    writeFile(path,
        utf16(QStringLiteral("  Name=Mine  \n; a comment\n\nBegin=Town\r\n0:0041\n3:0042\n"
                             ":0043\nx:0044004\nEnd\nBegin=last\n0:005a\n5:0059\n"),
            true));
    CGW_AutoCompleteDefaultDS store(path);
    ASSERT_TRUE(store.Load(false, QString()));
    EXPECT_EQ(store.GetName(), QStringLiteral("Mine"));
    EXPECT_EQ(texts(store, QStringLiteral("town")),
        QStringList({QStringLiteral("B 3"), QStringLiteral("A 0"), QStringLiteral("D 0")}));
    EXPECT_EQ(texts(store, QStringLiteral("last")),
        QStringList({QStringLiteral("Y 5"), QStringLiteral("Z 0")}));

    // A text with a line break survives the file.
    store.AddValue(QStringLiteral("note"), QStringLiteral("two\r\nlines"));
    ASSERT_TRUE(store.Save());
    CGW_AutoCompleteDefaultDS back(path);
    ASSERT_TRUE(back.Load(false, QString()));
    EXPECT_EQ(texts(back, QStringLiteral("note")), QStringList({QStringLiteral("two\r\nlines 0")}));

    // A file that cannot be read leaves the store as it was.
    CGW_AutoCompleteDefaultDS missing(dir.filePath(QStringLiteral("none/x.vfd")));
    EXPECT_FALSE(missing.Load(false, QStringLiteral("Form")));
    EXPECT_FALSE(missing.Load(true, QStringLiteral("Form")));
}

TEST(AutoCompleteStore, ABlockOfManyValuesIsReadWithItsDuplicatesCounted)
{
    // 100,000 values, each of the 50,000 texts twice: a repeat adds one to the count.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.vfd"));
    QString text = QStringLiteral("Name=Big\nBegin=f\n");
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 50000; ++i)
            text += QStringLiteral("%1:%2\n")
                        .arg(i == 7 ? 9 : 0)
                        .arg(CGW_AutoCompleteDefaultDS::EncodeHex(QString::number(i)));
    text += QStringLiteral("End\n");
    writeFile(path, utf16(text, true));
    CGW_AutoCompleteDefaultDS store(path);
    ASSERT_TRUE(store.Load(false, QString()));
    const auto* entries = store.Entries(QStringLiteral("f"));
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->size(), 50000u);
    EXPECT_EQ((*entries)[0].text, QStringLiteral("7"));
    EXPECT_EQ((*entries)[0].count, 10);
    EXPECT_EQ((*entries)[1].count, 1);
    EXPECT_EQ((*entries)[1].text, QStringLiteral("0"));
}

TEST(AutoCompleteStore, RankingAndMatching)
{
    CGW_AutoCompleteDefaultDS store(QString {});
    auto add = [&](const QString& field, const QString& value, int times) {
        for (int i = 0; i < times; ++i)
            store.AddValue(field, value);
    };
    // Counts start at 0. Bern's second use changes places with Oslo, the first entry ranking
    // lower, and nothing shifts: Paris and Oslo stay out of alphabetical order.
    add(QStringLiteral("town"), QStringLiteral("Paris"), 2);
    add(QStringLiteral("town"), QStringLiteral("Rome"), 4);
    add(QStringLiteral("town"), QStringLiteral("Oslo"), 2);
    add(QStringLiteral("town"), QStringLiteral("Bern"), 2);
    EXPECT_EQ(texts(store, QStringLiteral("town")),
        QStringList({QStringLiteral("Rome 3"), QStringLiteral("Bern 1"), QStringLiteral("Paris 1"),
            QStringLiteral("Oslo 1")}));
    // [Rome 3, Paris 1, Oslo 1] and Oslo once more: [Rome 3, Oslo 2, Paris 1].
    store.RemoveValue(QStringLiteral("town"), QStringLiteral("Bern"));
    store.AddValue(QStringLiteral("town"), QStringLiteral("Oslo"));
    EXPECT_EQ(texts(store, QStringLiteral("town")),
        QStringList(
            {QStringLiteral("Rome 3"), QStringLiteral("Oslo 2"), QStringLiteral("Paris 1")}));
    // A new entry (count 0) goes after every entry of count 1.
    store.AddValue(QStringLiteral("town"), QStringLiteral("Athens"));
    EXPECT_EQ(texts(store, QStringLiteral("town")).last(), QStringLiteral("Athens 0"));

    // Field names ignore case, values do not; an empty value changes nothing.
    store.AddValue(QStringLiteral("City"), QStringLiteral("Rome"));
    store.AddValue(QStringLiteral("CITY"), QStringLiteral("rome"));
    store.AddValue(QStringLiteral("CITY"), QStringLiteral("Robert"));
    EXPECT_FALSE(store.AddValue(QStringLiteral("city"), QString()));
    EXPECT_EQ(store.Entries(QStringLiteral("city"))->size(), 3u);

    QStringList matches;
    EXPECT_TRUE(store.GetMatches(QStringLiteral("City"), QStringLiteral("Ro"), matches));
    EXPECT_EQ(matches,
        QStringList({QStringLiteral("Robert"), QStringLiteral("Rome"), QStringLiteral("rome")}));
    matches.clear();
    EXPECT_FALSE(store.GetMatches(QStringLiteral("city"), QStringLiteral("Rome"), matches));
    EXPECT_TRUE(matches.isEmpty());
    EXPECT_FALSE(store.GetMatches(QStringLiteral("other"), QString(), matches));

    // Removing the last entry of a field removes the field.
    store.RemoveValue(QStringLiteral("city"), QStringLiteral("ROME"));
    EXPECT_EQ(store.Entries(QStringLiteral("city"))->size(), 3u);
    for (const QString& v :
        {QStringLiteral("Rome"), QStringLiteral("rome"), QStringLiteral("Robert")})
        store.RemoveValue(QStringLiteral("city"), v);
    EXPECT_EQ(store.Entries(QStringLiteral("city")), nullptr);
}

TEST(AutoCompleteStore, SaveReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AutoFnsd.vfd"));
    CGW_AutoCompleteDefaultDS store(path);
    ASSERT_TRUE(store.Load(true, QStringLiteral("Form")));
    store.AddValue(QStringLiteral("city"), QStringLiteral("Rome"));
    ASSERT_TRUE(store.Save());
    const QByteArray before = readFile(path);
    // A folder that can no longer be written: the save fails, the old file stays whole and the
    // store keeps its change for the next try.
    store.AddValue(QStringLiteral("city"), QStringLiteral("Oslo"));
    if (::geteuid() != 0) {  // the superuser writes anyway
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool saved = store.Save();
        QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(store.IsDirty());
        EXPECT_EQ(readFile(path), before);
    }
    // The old file is never truncated in place: a second name for it keeps the old bytes.
    const QString oldName = dir.filePath(QStringLiteral("old.vfd"));
    ASSERT_EQ(
        ::link(QFile::encodeName(path).constData(), QFile::encodeName(oldName).constData()), 0);
    EXPECT_TRUE(store.Save());
    EXPECT_NE(readFile(path), before);
    EXPECT_EQ(readFile(oldName), before);
    // Clear leaves only the name line.
    store.Clear();
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(readFile(path), utf16(QStringLiteral("Name=Form\r\n"), true));
    // A link put at its name is replaced, not written through; the new file is the user's alone.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(victim, path));
    store.AddValue(QStringLiteral("city"), QStringLiteral("Lima"));
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(readFile(victim), QByteArray("theirs"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
            QFileDevice::WriteUser);
}

TEST(AutoCompletePlacement, UnderTheFieldOrAboveAndOnTheScreen)
{
    const QSize screen(1000, 800);
    struct Case {
        QRect field;
        QSize popup;
        QPoint at;
    };
    const Case cases[] = {
        {QRect(100, 200, 200, 30), QSize(150, 100), QPoint(100, 230)},  // under
        {QRect(100, 700, 200, 30), QSize(150, 100), QPoint(100, 600)},  // no room below: above
        {QRect(900, 200, 200, 30), QSize(150, 100), QPoint(850, 230)},  // kept inside on the right
        {QRect(-50, 200, 200, 30), QSize(150, 100), QPoint(0, 230)},    // never left of the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoCompletePlacement(c.field, c.popup, screen), c.at) << c.field.y();
}

TEST(FormFillerUndo, ChangeNamesShortenLongFieldNames)
{
    EXPECT_EQ(FieldChangeName(QStringLiteral("city")), QStringLiteral("Change value of city"));
    EXPECT_EQ(FieldChangeName(QStringLiteral("abcdefghij")),
        QStringLiteral("Change value of abcdefghij"));
    // 20 characters: the first, "..." and the last nine.
    EXPECT_EQ(FieldChangeName(QStringLiteral("abcdefghijklmnopqrst")),
        QStringLiteral("Change value of a...lmnopqrst"));
}

}  // namespace
