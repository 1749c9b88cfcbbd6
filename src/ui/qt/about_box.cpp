/*
 * Lays out the About box once, in its constructor, at fixed places given in dialog units, and
 * leaves OK to close it and F1 to run the caller's help.
 */
#include "ui/qt/about_box.h"

#include "ui/qt/app_icon.h"
#include "ui/qt/dialog_units.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>

CAboutBox::CAboutBox(QWidget* parent, std::function<void()> onHelp)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About Ostrel Quillon"));
    // The font goes first: the units below are made from it, so a font set later would leave sizes
    // and places measured for the old one.
    setFont(DialogTemplateFont());
    const DialogUnits units(font());
    setFixedSize(units.Size(235, 55));

    auto* icon = new QLabel(this);
    icon->setGeometry(units.Rect(11, 17, 20, 20));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));

    auto* version = new QLabel(QStringLiteral("Quillon Version 2.2"), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextFormat(Qt::PlainText);
    version->setGeometry(units.Rect(40, 14, 119, 8));

    auto* notice = new QLabel(QString::fromLatin1(kMakerNotice), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setGeometry(units.Rect(40, 30, 119, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(units.Rect(178, 7, 50, 14));
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // An empty function gets no shortcut, since calling one throws std::bad_function_call. The box
    // is the connection's context, so the handler goes when the box does.
    if (onHelp) {
        auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
        connect(help, &QShortcut::activated, this, std::move(onHelp));
    }
}
