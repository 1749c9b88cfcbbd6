#pragma once

#include <QIcon>

// The application icon, drawn at 32 by 32 and 16 by 16 pixels.
QIcon ApplicationIcon();
