#pragma once
// CFontDlg ("Select Font"): the face and point size of the report view's
// font, with a sample. Asked for fixed fonts only, it lists the fixed-pitch
// families of the font database plus the installed families that the setting
// "FixedFonts" names (default "PrestigeFixed"), so that a report keeps its
// columns. A scalable family offers the sizes 6 to 20 points; any other the
// sizes it has between 6 and 20. The size list keeps the size nearest the
// report's current one selected; the report's own face also offers the
// report's size when that is not among its sizes, so the dialog opens on the
// report's font as it is.
//
// The caller reads GetFaceName and GetSizeText after OK (GetPointSize gives
// 0 when no size was chosen).

#include <QDialog>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QComboBox;
class QTextEdit;

namespace tarnwick {

class CFontDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 130;
    static constexpr int kIdFaceList = 1000;
    static constexpr int kIdSizeList = 1002;
    static constexpr int kIdSample = 1004;
    static constexpr int kSmallestSize = 6;
    static constexpr int kLargestSize = 20;

    CFontDlg(QWidget* parent, bool fixedOnly);

    // The report's font as it stands: the face selected first, and the size
    // the size list stays nearest to.
    void SetCurrentFont(const QString& face, int points);

    QString GetFaceName() const { return m_face; }
    QString GetSizeText() const { return m_sizeText; }
    int GetPointSize() const;

    // Fills the lists once, before the dialog first shows (exec and show call it).
    void EnsureInitialized();

    // The listed names, sorted without regard to case.
    const QStringList& FontNames() const { return m_fontNames; }
    QComboBox* FaceList() const { return m_faceList; }
    QComboBox* SizeList() const { return m_sizeList; }
    QTextEdit* Sample() const { return m_sample; }

    // ---- The steps ----
    void BuildFontList();
    void FillFaceList();
    // Fills the size list for the face; returns the size selected (0 none).
    int FillSizeList();
    void ApplySampleFont(const QString& face, int points);

    // The sizes a family offers between 6 and 20 points, ascending.
    static std::vector<int> SizesOf(const QString& family);
    // The size nearest to current (the smaller on a tie); 0 when there are
    // none or current is below half the smallest.
    static int NearestSize(const std::vector<int>& sizes, int current);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnFaceChanged(int index);
    void OnSizeChanged(int index);
    const std::vector<int>& FaceSizes(const QString& face);
    void InsertSorted(const QString& name);

    bool m_fixedOnly;
    bool m_initialized = false;
    QString m_face;
    QString m_currentFace; // the report's, as SetCurrentFont gave it
    QString m_sizeText;
    int m_currentPoints = 0;
    QStringList m_fontNames;
    std::map<QString, std::vector<int>> m_sizes;
    QComboBox* m_faceList = nullptr;
    QComboBox* m_sizeList = nullptr;
    QTextEdit* m_sample = nullptr;
    bool m_filling = false;
};

} // namespace tarnwick
