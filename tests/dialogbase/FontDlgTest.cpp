// The report font dialog: which families it lists (the fixed ones and those
// "FixedFonts" adds), the sizes it offers, the size kept nearest the report's
// and the sample following the choice. Expectations come from the font
// database at run time, so the tests hold whatever fonts the machine has.

#include "dialogbase/FontDlg.h"

#include "core/SettingsKeys.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// This builds the expected family list from the font database: private families are skipped, and
// with fixedOnly so are families that are not fixed-pitch. The names are then sorted without case,
// and stable_sort keeps the database order of names that differ only in case.
QStringList Families(bool fixedOnly)
{
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family) || (fixedOnly && !QFontDatabase::isFixedPitch(family)))
            continue;
        names.push_back(family);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// The list is taken by value so the caller's copy is unchanged. The name is appended and the list
// re-sorted with the same comparison, so it lands where a sorted insert would put it.
QStringList WithInserted(QStringList names, const QString& name)
{
    names.push_back(name);
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// This reads the combo box's item texts in display order, to compare with FontNames.
QStringList Entries(const QComboBox& combo)
{
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries.push_back(combo.itemText(i));
    return entries;
}

class FontDlgTest : public testing::Test {
protected:
    // `other` ends as the last family in sorted order that is not fixed-pitch. The test is skipped
    // when the machine has no fixed-pitch family or no other family.
    void SetUp() override
    {
        fixed = Families(true);
        const QStringList all = Families(false);
        for (const QString& family : all)
            if (!fixed.contains(family))
                other = family;
        if (fixed.isEmpty() || !other)
            GTEST_SKIP() << "needs a fixed-pitch and another font family";
        // "Missing" must really be missing.
        ASSERT_FALSE(all.contains(QStringLiteral("No Such Family Qx"), Qt::CaseInsensitive));
    }
    // The FixedFonts setting is removed after each test, so no value carries over to the next
    // dialog.
    void TearDown() override { settings::remove(keys::kSettings, "FixedFonts"); }

    QStringList fixed;
    std::optional<QString> other; // installed but not fixed-pitch
};

TEST_F(FontDlgTest, FixedFontsAddsOnlyInstalledFamiliesNotListedYet)
{
    // This is an already listed fixed family in upper case, to check that names are matched
    // without case.
    const QString listedOtherCase = fixed.front().toUpper();
    // Each case's `setting` is written as the FixedFonts text of comma-separated names, and
    // `expected` is the whole face list. Padding spaces are trimmed, empty parts are skipped, and
    // a name given twice in different case is added once.
    const struct {
        const char* name;
        std::optional<QString> setting;
        QStringList expected;
    } cases[] = {
        {"missing", QStringLiteral("No Such Family Qx"), fixed},
        {"listed in other case", listedOtherCase, fixed},
        {"new", QStringLiteral("  ") + *other + QStringLiteral(" "), WithInserted(fixed, *other)},
        {"all three with empty parts", QStringLiteral("No Such Family Qx,,") + listedOtherCase + QLatin1Char(',') + *other,
         WithInserted(fixed, *other)},
        {"named twice", *other + QLatin1Char(',') + other->toLower(), WithInserted(fixed, *other)},
    };
    for (const auto& c : cases) {
        settings::writeText(keys::kSettings, "FixedFonts", c.setting->toStdString());
        // The second argument is true here and false in the test that expects every family, so
        // true limits the list to fixed-pitch families.
        CFontDlg dialog(nullptr, true);
        // The lists are filled by EnsureInitialized, so both are read only after it.
        dialog.EnsureInitialized();
        EXPECT_EQ(dialog.FontNames(), c.expected) << c.name;
        EXPECT_EQ(Entries(*dialog.FaceList()), c.expected) << c.name;
    }
}

TEST_F(FontDlgTest, WithoutFixedOnlyEveryFamilyIsListed)
{
    CFontDlg dialog(nullptr, false);
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.FontNames(), Families(false));
}

TEST(FontDlgSizes, TheNearestSizeIsSelectedTheSmallerOnATie)
{
    const struct {
        std::vector<int> sizes;
        int current;
        // Each case gives the sizes, the current size and the expected result, where 0 means no
        // selection. For {8,10,12} and 11, both 10 and 12 are one away, and the smaller wins. 100
        // gives the largest, 12. 4 is half of 8 and still gives 8, while 3 is below half and gives
        // 0. An empty list gives 0.
        int selected;
    } cases[] = {{{6, 7, 8, 9, 10, 11, 12}, 10, 10},
                 {{8, 10, 12}, 11, 10},
                 {{8, 10, 12}, 13, 12},
                 {{8, 10, 12}, 100, 12},
                 {{8, 10, 12}, 4, 8},
                 {{8, 10, 12}, 3, 0}, // below half the smallest
                 {{8, 10, 12}, 0, 0},
                 {{}, 10, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CFontDlg::NearestSize(c.sizes, c.current), c.selected) << c.current;
}

TEST_F(FontDlgTest, ScalableFamiliesOfferSixToTwentyOthersTheirOwnSizes)
{
    for (const QString& family : Families(false)) {
        const std::vector<int> sizes = CFontDlg::SizesOf(family);
        // A smoothly scalable family gets the fixed range 6 to 20, whatever sizes the database
        // lists for it.
        if (QFontDatabase::isSmoothlyScalable(family)) {
            EXPECT_EQ(sizes, (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}))
                << family.toStdString();
            continue;
        }
        // Any other family offers only sizes from its own database list, within 6 to 20 and in
        // ascending order.
        for (int points : sizes) {
            EXPECT_GE(points, 6);
            EXPECT_LE(points, 20);
            EXPECT_TRUE(QFontDatabase::pointSizes(family).contains(points)) << family.toStdString();
        }
        EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    }
}

TEST_F(FontDlgTest, ChangingTheFaceKeepsTheSizeNearestTheReportsAndUpdatesTheSample)
{
    const QString first = fixed.front();
    CFontDlg dialog(nullptr, true);
    // SetCurrentFont, called before EnsureInitialized, gives the report's face and size that the
    // dialog starts from.
    dialog.SetCurrentFont(first, 11);
    dialog.EnsureInitialized();
    ASSERT_EQ(dialog.FaceList()->currentText(), first);
    // The report's face offers the report's size, whatever sizes it has.
    EXPECT_EQ(dialog.SizeList()->currentText(), QStringLiteral("11"));
    EXPECT_EQ(dialog.Sample()->toPlainText(), QStringLiteral("--Aa Bb Cc...Zz--"));

    // A size chosen from the list reaches the sample at once.
    if (dialog.SizeList()->count() > 1) {
        dialog.SizeList()->setCurrentIndex(dialog.SizeList()->count() - 1);
        const int chosen = dialog.SizeList()->currentText().toInt();
        EXPECT_EQ(dialog.GetPointSize(), chosen);
        EXPECT_EQ(dialog.Sample()->font().pointSize(), chosen);
    }

    // Another face: the size goes back to the one nearest the report's.
    const QString second = fixed.size() > 1 ? fixed.at(1) : first;
    dialog.FaceList()->setCurrentIndex(dialog.FaceList()->findText(second));
    EXPECT_EQ(dialog.FaceList()->currentText(), second);
    // For a different face, the expected size is NearestSize of that face's sizes and 11. A result
    // of 0 means nothing is selected, which shows as empty text.
    const int nearestSecond = second == first ? 11 : CFontDlg::NearestSize(CFontDlg::SizesOf(second), 11);
    EXPECT_EQ(dialog.SizeList()->currentText(), nearestSecond ? QString::number(nearestSecond) : QString());
    EXPECT_EQ(dialog.Sample()->font().family(), second);

    // Accepting stores the chosen face and size, which the getters then return.
    dialog.accept();
    EXPECT_EQ(dialog.GetFaceName(), second);
    EXPECT_EQ(dialog.GetPointSize(), nearestSecond);
}

TEST_F(FontDlgTest, TheFaceIsFoundByItsBeginningWithoutCase)
{
    const QString first = fixed.front();
    CFontDlg dialog(nullptr, true);
    // The family minus its last character (at least one character kept), lower-cased, checks that
    // the face is matched by its beginning without case.
    dialog.SetCurrentFont(first.left(std::max<qsizetype>(1, first.size() - 1)).toLower(), 10);
    dialog.EnsureInitialized();
    // Only the prefix is compared, because another family sharing that beginning may sort first
    // and be chosen.
    EXPECT_TRUE(dialog.FaceList()->currentText().startsWith(first.left(first.size() - 1), Qt::CaseInsensitive));

    CFontDlg unknown(nullptr, true);
    unknown.SetCurrentFont(QStringLiteral("No Such Family Qx"), 10);
    unknown.EnsureInitialized();
    // An unknown face leaves no selection, and accepting then gives an empty face name.
    EXPECT_EQ(unknown.FaceList()->currentIndex(), -1);
    unknown.accept();
    EXPECT_TRUE(unknown.GetFaceName().isEmpty());
}

} // namespace
