// Spell-check marks and word ranges on a real edit over the table font map.
#include <gtest/gtest.h>

#include "pdfcore/font.h"
#include "program_font_map.h"
#include "richtext/edit.h"
#include "widgets/spell_check.h"

#include <QSet>

#include <memory>

using qx::platform::PathPointKind;
using qx::widgets::test::ProgramMap;

namespace {

// Edits come from IFX_Edit::CreateEdit, so they go back through DeleteEdit and not through the
// plain delete of unique_ptr.
struct EditDeleter {
    void operator()(IFX_Edit* e) const { IFX_Edit::DeleteEdit(e); }
};

// Rejects the words of its list and records what it was asked.
class ListChecker : public IPWL_SpellCheck {
public:
    int CheckWord(const QByteArray& word) override
    {
        // Accepted words are recorded too, so a test can tell a word that passed from one that was
        // never handed over.
        asked.append(word);
        // 0 rejects the word and 1 accepts it; words that are not in bad pass.
        return bad.contains(word) ? 0 : 1;
    }
    QSet<QByteArray> bad;
    QList<QByteArray> asked;
};

class SpellTest : public ::testing::Test {
protected:
    void make(const QString& text, float width = 400)
    {
        // A second call within a test replaces the edit, so places and ranges taken from the
        // earlier one no longer apply.
        edit.reset(IFX_Edit::CreateEdit());
        edit->SetFontMap(&map, 0);
        edit->SetPlateRect({0, 0, width, 200}, false, 0);
        edit->SetFontSize(10, false);
        edit->SetMultiLine(true, false);
        // With auto return the text wraps at the plate's width, which the test with a 60 wide
        // plate relies on.
        edit->SetAutoReturn(true, false);
        edit->Initialize();
        const CFVT_WordProps props = qx::richtext::test::dejaVuProps();
        edit->GetVariableText()->SetText(text, 1, nullptr, &props, 0);
        edit->Paint();
    }
    CFVT_WordData word(const CFVT_WordPlace& place)
    {
        // Moves the iterator to the place and copies the word data out, so that data for two
        // places can be compared side by side.
        IFX_Edit_Iterator* it = edit->GetIterator();
        it->SetAt(place);
        CFVT_WordData data;
        it->GetWord(data);
        return data;
    }
    CFVT_WordRange whole()
    {
        IFX_VariableText* vt = edit->GetVariableText();
        return {vt->GetBeginWordPlace(), vt->GetEndWordPlace()};
    }

    // Declared before edit and so destroyed after it: the edit was given the address of this map.
    ProgramMap map;
    std::unique_ptr<IFX_Edit, EditDeleter> edit;
    ListChecker checker;
};

TEST_F(SpellTest, MarksOnlyTheRejectedWord)
{
    make(u"good bad"_qs);
    checker.bad = {"bad"};
    const std::vector<CFVT_WordRange> found = FindMisspelledWords(edit.get(), &checker, nullptr);
    ASSERT_EQ(found.size(), 1u);
    // Places count letters from 0 with the blank included: g is 0, the blank 4, b 5 and d 7. Both
    // ends of the range name letters of the word.
    EXPECT_EQ(found[0].BeginPos, CFVT_WordPlace(0, 0, 5));
    EXPECT_EQ(found[0].EndPos, CFVT_WordPlace(0, 0, 7));
    EXPECT_EQ(checker.asked, (QList<QByteArray> {"good", "bad"}));

    qx::platform::PathData path;
    AddSquiggleForRange(path, edit.get(), found[0]);
    const CFVT_WordData first = word(found[0].BeginPos), last = word(found[0].EndPos);
    ASSERT_FALSE(path.isEmpty());
    // Each separate zigzag opens with one MoveTo, so counting them counts the zigzags.
    int moves = 0;
    for (const auto& p : path.points())
        moves += p.kind == PathPointKind::MoveTo;
    EXPECT_EQ(moves, 1);
    EXPECT_FLOAT_EQ(path.points().front().x, first.ptWord.x);
    EXPECT_LT(path.points().back().x, last.ptWord.x + last.fWidth);

    const CFVT_WordRange all = whole();
    const QByteArray text = GetSpellCheckAppStream(edit.get(), &checker, {0, 0}, &all);
    EXPECT_TRUE(text.startsWith("0 w\n"));
    EXPECT_TRUE(text.endsWith("S\n"));
    EXPECT_EQ(text.count(" m\n"), 1);
    // A range whose two ends coincide gives no bytes at all, not even the line width and the
    // stroke.
    const CFVT_WordRange empty {all.BeginPos, all.BeginPos};
    EXPECT_EQ(GetSpellCheckAppStream(edit.get(), &checker, {0, 0}, &empty), QByteArray());
    EXPECT_TRUE(FindMisspelledWords(edit.get(), nullptr, nullptr).empty());
}

// Hyphens and apostrophes belong to words, but alone (a dash between words of another script,
// one between words) they are not asked about.
TEST_F(SpellTest, ADashOrApostropheAloneIsNoWord)
{
    make(
        u"\u0421\u0430\u043d\u043a\u0442-\u041f\u0435\u0442\u0435\u0440 - well-known ' rock'n'roll"_qs);
    // The lone signs are put on the rejected list as well, so handing one over would show both in
    // asked and as an extra range.
    checker.bad = {"-", "'", "well-known"};
    const std::vector<CFVT_WordRange> found = FindMisspelledWords(edit.get(), &checker, nullptr);
    EXPECT_EQ(checker.asked, (QList<QByteArray> {"well-known", "rock'n'roll"}));
    ASSERT_EQ(found.size(), 1u);
    // The single range starts at the w of well-known, which proves that the hyphen did not split
    // the word.
    EXPECT_EQ(word(found[0].BeginPos).Word, u'w');
}

TEST_F(SpellTest, HandsAccentedLettersAsUtf8AndMarksAWrappedWordPerLine)
{
    make(u"na\u00EFve"_qs);
    // U+00EF becomes the two bytes C3 AF; a one-byte encoding would not match this entry and
    // nothing would be found.
    checker.bad = {"na\xC3\xAFve"};
    EXPECT_EQ(FindMisspelledWords(edit.get(), &checker, nullptr).size(), 1u);

    // A word longer than the plate wraps onto a second line: two zigzags.
    make(u"abcdefghijklmnopqrstuvwxyz"_qs, 60);
    checker.bad = {"abcdefghijklmnopqrstuvwxyz"};
    const std::vector<CFVT_WordRange> found = FindMisspelledWords(edit.get(), &checker, nullptr);
    ASSERT_EQ(found.size(), 1u);
    // Stops here if the word did not wrap, since the count below would then prove nothing about
    // several lines.
    ASSERT_GT(found[0].EndPos.nLineIndex, found[0].BeginPos.nLineIndex);
    qx::platform::PathData path;
    AddSquiggleForRange(path, edit.get(), found[0]);
    int moves = 0;
    for (const auto& p : path.points())
        moves += p.kind == PathPointKind::MoveTo;
    EXPECT_EQ(moves, found[0].EndPos.nLineIndex - found[0].BeginPos.nLineIndex + 1);
}

TEST(SquiggleTest, ZigzagsEveryStep)
{
    qx::platform::PathData path;
    AddSquigglePoints(path, 0, 10, 5, 2);
    // From x 0 towards 10 in steps of 2, y alternates between 5 and 5 + 2. The last point is at 8,
    // because the end itself is left out.
    const std::vector<std::pair<float, float>> expected = {{0, 5}, {2, 7}, {4, 5}, {6, 7}, {8, 5}};
    ASSERT_EQ(path.points().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(path.points()[i].x, expected[i].first);
        EXPECT_FLOAT_EQ(path.points()[i].y, expected[i].second);
    }
    qx::platform::PathData none;
    // A step of 0 would never advance along x; the path stays empty.
    AddSquigglePoints(none, 0, 10, 5, 0);
    EXPECT_TRUE(none.isEmpty());
    // The same walk as text: x 0, 2 and 4 lie before the end at 5, and y switches between 1 and 3.
    EXPECT_EQ(GetSquiggleText(0, 5, 1, 2), QByteArray("0 w\n0 1 m\n2 3 l\n4 1 l\nS\n"));
    // Unlike the path, the text for step 0 keeps its line width, starting point and stroke.
    EXPECT_EQ(GetSquiggleText(0, 5, 1, 0), QByteArray("0 w\n0 1 m\nS\n"));
}

TEST_F(SpellTest, FindsWordRanges)
{
    make(u"ab cd"_qs);
    // Delimited, inside the second word: from the blank to the last letter.
    CFVT_WordRange r = GetWordRangeAtPlace(edit.get(), {0, 0, 3}, true, false);
    EXPECT_EQ(r.BeginPos, CFVT_WordPlace(0, 0, 2));
    EXPECT_EQ(r.EndPos, CFVT_WordPlace(0, 0, 4));
    // Without the first flag the range shrinks to the given place, with both ends on it.
    r = GetWordRangeAtPlace(edit.get(), {0, 0, 3}, false, false);
    EXPECT_EQ(r.BeginPos, CFVT_WordPlace(0, 0, 3));
    EXPECT_EQ(r.EndPos, CFVT_WordPlace(0, 0, 3));
    r = GetWordRangeAtPlaceEx(edit.get(), {0, 0, 3}, true, false);
    EXPECT_EQ(r.BeginPos, CFVT_WordPlace(0, 0, 2));
    EXPECT_EQ(r.EndPos, CFVT_WordPlace(0, 0, 4));

    const CFVT_WordData d = word({0, 0, 4});
    // The point for a place is the right edge of its letter, at the height of the descent.
    const PWL_FloatPoint p = GetWordPlacePoint(edit.get(), {0, 0, 4});
    EXPECT_FLOAT_EQ(p.x, d.ptWord.x + d.fWidth);
    EXPECT_FLOAT_EQ(p.y, d.ptWord.y + d.fDescent);
    // A null edit is allowed and gives x 0.
    EXPECT_FLOAT_EQ(GetWordPlacePoint(nullptr, {0, 0, 4}).x, 0);
}

TEST(WordRangeTest, Intersects)
{
    auto at = [](int w) { return CFVT_WordPlace(0, 0, w); };
    struct Case {
        // Inputs a0..a1 and b0..b1, expected result r0..r1: 0..5 with 3..8 leaves 3..5, the later
        // begin and the earlier end.
        int a0, a1, b0, b1, r0, r1;  // r0 -1: no overlap
    } cases[] = {
        {0, 5, 3, 8, 3, 5},
        {3, 8, 0, 5, 3, 5},
        {0, 9, 2, 4, 2, 4},
        {0, 3, 3, 6, 3, 3},  // touching: the empty range there
        {0, 2, 3, 6, -1, -1},
    };
    for (const Case& c : cases) {
        const CFVT_WordRange r = IntersectWordRanges({at(c.a0), at(c.a1)}, {at(c.b0), at(c.b1)});
        if (c.r0 < 0) {
            // Ranges that lie apart give two default places, whereas touching ones give a range
            // with both ends at the shared place.
            EXPECT_EQ(r.BeginPos, CFVT_WordPlace());
            EXPECT_EQ(r.EndPos, CFVT_WordPlace());
        } else {
            EXPECT_EQ(r.BeginPos, at(c.r0));
            EXPECT_EQ(r.EndPos, at(c.r1));
        }
    }
}

}  // namespace
