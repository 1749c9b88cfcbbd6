#pragma once

#include <QIcon>
#include <QImage>

// The application icon, drawn at 32 by 32 and 16 by 16 pixels.
QIcon ApplicationIcon();

// The same drawing at `size` by `size` pixels on a transparent ground: the one source of the
// window's icon and of the icons installed for the desktop's menus. Needs no application
// object.
QImage DrawApplicationIcon(int size);
