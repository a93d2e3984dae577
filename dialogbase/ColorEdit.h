#pragma once
// CColorEdit: an edit control with its own text and background colours,
// given as COLORREF values (0x00BBGGRR). It starts with the button-face
// background and black text.

#include <QColor>
#include <QLineEdit>

#include <cstdint>

namespace tarnwick {

using COLORREF = std::uint32_t;

constexpr COLORREF MakeColorRef(int red, int green, int blue)
{
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
inline constexpr COLORREF kWhite = MakeColorRef(255, 255, 255);
inline constexpr COLORREF kBlue = MakeColorRef(0, 0, 255);
inline constexpr COLORREF kBlack = MakeColorRef(0, 0, 0);

inline QColor ToQColor(COLORREF color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

class CColorEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CColorEdit(QWidget* parent = nullptr);

    void SetTextColor(COLORREF color);
    void SetBkColor(COLORREF color);
    COLORREF GetTextColor() const { return m_text; }
    COLORREF GetBkColor() const { return m_background; }

private:
    void ApplyColors();

    COLORREF m_background;
    COLORREF m_text = 0;
};

} // namespace tarnwick
