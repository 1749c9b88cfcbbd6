#pragma once

#include <QDialog>

#include <functional>

// The About box: product name and version, the maker's notice, and OK.
class CAboutBox final : public QDialog {
public:
    // `onHelp` runs when F1 is pressed while the box is open.
    explicit CAboutBox(QWidget* parent = nullptr, std::function<void()> onHelp = {});
};

// The maker's notice of the About box.
inline constexpr const char* kMakerNotice = "Copyright (C) Ostrel Inc.";
