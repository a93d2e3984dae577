/*
 * Runs the font-selection dialog. The constructor places the controls at fixed pixel positions. On
 * first show, EnsureInitialized builds the sorted face list, fills the face and size combo boxes
 * and sets up the sample. BuildFontList gathers the installed, non-private families (only
 * fixed-pitch ones when asked), plus the installed families the FixedFonts setting names.
 * FillFaceList picks a face and calls FillSizeList, which takes that face's sizes from a per-face
 * cache and selects the one nearest the report's size. m_filling is raised while a list is
 * refilled, so the change slots ignore the index changes the refill causes. The slots and accept
 * copy the chosen face and size text into m_face and m_sizeText for the caller.
 */
#include "dialogbase/FontDlg.h"

#include "core/SettingsKeys.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FitTexts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

namespace tarnwick {

namespace {

// The value used when the settings hold no FixedFonts entry.
constexpr char kFixedFontsDefault[] = "PrestigeFixed";

// Case-insensitive order shared by the stable_sort of m_fontNames and the lower_bound in
// InsertSorted; the two must agree or the binary search lands in the wrong place.
bool LessNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

QStringList InstalledFamilies()
{
    QStringList families;
    // Families the font database marks private are never offered.
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family))
            families.push_back(family);
    }
    return families;
}

QString FixedFontsSetting()
{
    // Reads the FixedFonts value under the settings group as one comma-separated text; the default
    // applies when the key is absent.
    auto store = settings::open();
    store->beginGroup(QString::fromLatin1(keys::kSettings));
    return settings::commaListText(store->value(QString::fromLatin1(keys::kFixedFonts),
                                                QString::fromLatin1(kFixedFontsDefault)));
}

} // namespace

// Every size is in fixed pixels: the dialog's 290 by 196 fits the Cancel button's right edge at
// 205+75=280 and bottom at 162+24=186, each with a 10-pixel margin. The lists stay empty until
// EnsureInitialized.
CFontDlg::CFontDlg(QWidget* parent, bool fixedOnly) : QDialog(parent), m_fixedOnly(fixedOnly)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(tr("Select Font"));
    auto* faceLabel = new QLabel(tr("Font name:"), this);
    faceLabel->setGeometry(10, 10, 180, 20);
    m_faceList = new QComboBox(this);
    m_faceList->setObjectName(ControlName(kIdFaceList));
    m_faceList->setGeometry(10, 30, 180, 24);
    faceLabel->setBuddy(m_faceList);
    auto* sizeLabel = new QLabel(tr("Font size:"), this);
    sizeLabel->setGeometry(200, 10, 80, 20);
    m_sizeList = new QComboBox(this);
    m_sizeList->setObjectName(ControlName(kIdSizeList));
    m_sizeList->setGeometry(200, 30, 80, 24);
    sizeLabel->setBuddy(m_sizeList);
    auto* sampleLabel = new QLabel(tr("Sample text:"), this);
    sampleLabel->setGeometry(10, 62, 180, 20);
    m_sample = new QTextEdit(this);
    m_sample->setObjectName(ControlName(kIdSample));
    m_sample->setGeometry(10, 82, 270, 70);
    m_sample->setAcceptRichText(false);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(ControlName(kIdOk));
    ok->setGeometry(124, 162, 75, 24);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(ControlName(kIdCancel));
    cancel->setGeometry(205, 162, 75, 24);
    connect(ok, &QPushButton::clicked, this, &CFontDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CFontDlg::reject);
    connect(m_faceList, &QComboBox::currentIndexChanged, this, &CFontDlg::OnFaceChanged);
    connect(m_sizeList, &QComboBox::currentIndexChanged, this, &CFontDlg::OnSizeChanged);
    setFixedSize(290, 196);
    // The title bar adds the program's name to the title.
    FitWindowTitle(*this);
}

// Only records the values; the lists use them when EnsureInitialized or a later refill runs. A
// size of 0 or below leaves the size text empty, so GetPointSize returns 0.
void CFontDlg::SetCurrentFont(const QString& face, int points)
{
    m_face = face;
    m_currentFace = face;
    m_currentPoints = points;
    m_sizeText = points > 0 ? QString::number(points) : QString();
}

// Empty, non-numeric or nonpositive text gives 0: "abc" or "-3" gives 0, "12" gives 12.
int CFontDlg::GetPointSize() const
{
    bool ok = false;
    const int points = m_sizeText.toInt(&ok);
    return ok && points > 0 ? points : 0;
}

void CFontDlg::EnsureInitialized()
{
    if (m_initialized)
        return;
    m_initialized = true;
    BuildFontList();
    FillFaceList();
    // The whole sample is selected so setAlignment centres every paragraph; moving the cursor to
    // the start then clears the selection.
    m_sample->setPlainText(QStringLiteral("--Aa Bb Cc...Zz--"));
    m_sample->selectAll();
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->moveCursor(QTextCursor::Start);
    // The sample opens in the face and size SetCurrentFont gave, before any choice in the lists.
    ApplySampleFont(m_face, GetPointSize());
}

void CFontDlg::showEvent(QShowEvent* event)
{
    EnsureInitialized();
    QDialog::showEvent(event);
}

void CFontDlg::InsertSorted(const QString& name)
{
    // lower_bound with the same case-insensitive order keeps m_fontNames sorted after the insert.
    const auto place = std::lower_bound(m_fontNames.begin(), m_fontNames.end(), name, LessNoCase);
    m_fontNames.insert(place, name);
}

void CFontDlg::BuildFontList()
{
    m_fontNames.clear();
    const QStringList installed = InstalledFamilies();
    // The fixed-pitch families stand for what the system's font dialog lists
    // when asked for fixed fonts; otherwise every family is listed.
    for (QString family : installed) {
        if (m_fixedOnly && !QFontDatabase::isFixedPitch(family))
            continue;
        // Trailing spaces are cut from the listed name only; the entries in installed keep them.
        while (family.endsWith(QLatin1Char(' ')))
            family.chop(1);
        m_fontNames.push_back(family);
    }
    // stable_sort keeps families that differ only in case in the database's order.
    std::stable_sort(m_fontNames.begin(), m_fontNames.end(), LessNoCase);

    // A named family is added only if it is installed (matched without regard to case) and not
    // already listed. The spelling added is the database's.
    for (const QString& part : FixedFontsSetting().split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const auto equal = [&](const QString& other) { return other.compare(name, Qt::CaseInsensitive) == 0; };
        const auto found = std::find_if(installed.begin(), installed.end(), equal);
        if (found == installed.end())
            continue;
        // This check keeps a fixed-pitch family that the setting also names from being listed
        // twice.
        if (std::none_of(m_fontNames.begin(), m_fontNames.end(), equal))
            InsertSorted(*found);
    }
}

void CFontDlg::FillFaceList()
{
    // While m_filling is set, OnFaceChanged ignores the index changes that clear, addItems and
    // setCurrentIndex raise.
    m_filling = true;
    m_faceList->clear();
    m_faceList->addItems(m_fontNames);
    // The entry that is the face, else the first that begins with it, as a
    // sorted list finds it.
    int selected = -1;
    for (int i = 0; i < m_faceList->count() && !m_face.isEmpty() && selected < 0; ++i) {
        if (m_faceList->itemText(i).compare(m_face, Qt::CaseInsensitive) == 0)
            selected = i;
    }
    for (int i = 0; i < m_faceList->count() && !m_face.isEmpty() && selected < 0; ++i) {
        if (m_faceList->itemText(i).startsWith(m_face, Qt::CaseInsensitive))
            selected = i;
    }
    // -1 leaves no face selected when m_face is empty or matches nothing; FillSizeList then uses
    // m_face itself.
    m_faceList->setCurrentIndex(selected);
    m_filling = false;
    FillSizeList();
}

const std::vector<int>& CFontDlg::FaceSizes(const QString& face)
{
    // Sizes are computed once per face name and cached in m_sizes. The returned reference stays
    // valid because std::map never moves its elements on insert.
    auto found = m_sizes.find(face);
    if (found == m_sizes.end())
        found = m_sizes.emplace(face, SizesOf(face)).first;
    return found->second;
}

std::vector<int> CFontDlg::SizesOf(const QString& family)
{
    std::vector<int> sizes;
    // A scalable family offers each whole size from 6 to 20, fifteen in all.
    if (QFontDatabase::isSmoothlyScalable(family)) {
        for (int points = kSmallestSize; points <= kLargestSize; ++points)
            sizes.push_back(points);
        return sizes;
    }
    // Bitmap sizes are sorted, clipped to 6..20 and deduplicated: 5, 8, 8, 10, 24 gives 8, 10.
    QList<int> offered = QFontDatabase::pointSizes(family);
    std::sort(offered.begin(), offered.end());
    for (int points : offered) {
        if (points >= kSmallestSize && points <= kLargestSize && (sizes.empty() || points > sizes.back()))
            sizes.push_back(points);
    }
    return sizes;
}

int CFontDlg::NearestSize(const std::vector<int>& sizes, int current)
{
    // With sizes 8, 10, 12, current 3 gives 0 (6 < 8) and current 4 gives 8. Only a strictly
    // closer size replaces best, so a tie keeps the smaller: current 11 gives 10. The long long
    // arithmetic keeps 2*current and the differences from overflowing int.
    if (sizes.empty() || 2 * static_cast<long long>(current) < sizes.front())
        return 0;
    int best = sizes.front();
    for (int points : sizes) {
        if (std::abs(static_cast<long long>(points) - current) < std::abs(static_cast<long long>(best) - current))
            best = points;
    }
    return best;
}

int CFontDlg::FillSizeList()
{
    m_filling = true;
    m_sizeList->clear();
    // With no face selected, the size list follows m_face.
    const QString face = m_faceList->currentIndex() >= 0 ? m_faceList->currentText() : m_face;
    // A copy, so adding the report's size below leaves the cache unchanged.
    std::vector<int> sizes = FaceSizes(face);
    // The report's own face offers the report's size too, even one outside
    // its list, so that the dialog opens on the font as it is and OK without
    // a choice keeps it.
    const bool reportFace = !m_currentFace.isEmpty() && face.compare(m_currentFace, Qt::CaseInsensitive) == 0;
    if (reportFace && m_currentPoints > 0) {
        // The size goes into its sorted place unless already present: sizes 8, 10, 12 and report
        // size 11 give 8, 10, 11, 12.
        const auto at = std::lower_bound(sizes.begin(), sizes.end(), m_currentPoints);
        if (at == sizes.end() || *at != m_currentPoints)
            sizes.insert(at, m_currentPoints);
    }
    for (int points : sizes)
        m_sizeList->addItem(QString::number(points));
    const int nearest = NearestSize(sizes, m_currentPoints);
    // The nearest size was added from the same list, so findText finds it; 0 leaves no size
    // selected.
    m_sizeList->setCurrentIndex(nearest ? m_sizeList->findText(QString::number(nearest)) : -1);
    m_filling = false;
    return nearest;
}

void CFontDlg::ApplySampleFont(const QString& face, int points)
{
    // An empty face or a size of 0 or below keeps the sample's current family or size.
    QFont font = m_sample->font();
    if (!face.isEmpty())
        font.setFamily(face);
    if (points > 0)
        font.setPointSize(points);
    m_sample->setFont(font);
}

void CFontDlg::OnFaceChanged(int index)
{
    if (m_filling || index < 0)
        return;
    // Refilling re-selects this face and rebuilds the size list for it, so the size text is read
    // only afterwards; m_filling keeps the refill from calling back here.
    m_face = m_faceList->itemText(index);
    FillFaceList();
    m_sizeText = m_sizeList->currentText();
    ApplySampleFont(m_face, GetPointSize());
}

void CFontDlg::OnSizeChanged(int index)
{
    if (m_filling || index < 0)
        return;
    m_sizeText = m_sizeList->itemText(index);
    ApplySampleFont(m_face, GetPointSize());
}

void CFontDlg::accept()
{
    // The result comes from the combo boxes' current text, which is empty when nothing is
    // selected; GetPointSize then gives 0.
    m_face = m_faceList->currentText();
    m_sizeText = m_sizeList->currentText();
    QDialog::accept();
}

} // namespace tarnwick
