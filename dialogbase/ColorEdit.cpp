/*
 * Keeps the edit's text and background colours as COLORREF values and writes both into the
 * palette's Base and Text roles after every change, so what is shown always matches the last
 * values set.
 */
#include "dialogbase/ColorEdit.h"

#include <QApplication>
#include <QPalette>

namespace tarnwick {

namespace {

COLORREF FromQColor(const QColor& color)
{
    return MakeColorRef(color.red(), color.green(), color.blue());
}

} // namespace

CColorEdit::CColorEdit(QWidget* parent)
    : QLineEdit(parent), m_background(FromQColor(QApplication::palette().color(QPalette::Button)))
{
    ApplyColors();
}

void CColorEdit::SetTextColor(COLORREF color)
{
    m_text = color;
    ApplyColors();
}

void CColorEdit::SetBkColor(COLORREF color)
{
    m_background = color;
    ApplyColors();
}

void CColorEdit::ApplyColors()
{
    QPalette colors = palette();
    // Only the Active and Inactive groups are set; the Disabled group keeps the palette's own
    // colours.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Base, ToQColor(m_background));
        colors.setColor(group, QPalette::Text, ToQColor(m_text));
    }
    setPalette(colors);
    update();
}

} // namespace tarnwick
