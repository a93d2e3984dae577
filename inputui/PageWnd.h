#pragma once
// The page label shown beside the vertical scroll bar while its thumb is dragged.

#include <QLabel>

namespace tarnwick {

class CPageWnd : public QLabel {
    Q_OBJECT
public:
    CPageWnd(QWidget* view, const QString& format);
    // Shows page k at the thumb's share (0..1) of the range.
    void ShowPage(int page, double share);
    int ShownPage() const { return m_shown; }

private:
    QWidget* m_view;
    QString m_format;
    int m_shown = -1;
};

} // namespace tarnwick
