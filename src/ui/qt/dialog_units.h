#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units of a dialog font: a quarter of the font's average character width across,
// an eighth of its height down. Templates are laid out in them so that a dialog keeps its
// proportions with whatever font the system substitutes.
class DialogUnits final {
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

// The font the dialog templates name: "MS Sans Serif", 8 point, or the system's sans-serif
// font of that size where it is missing.
QFont DialogTemplateFont();
