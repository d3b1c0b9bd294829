#pragma once

#include <QPixmap>

// Pictures the window draws itself, so nothing but code ships with it.

// 19 x 18: a small window with an orange title bar and a green plus sign in its lower right
// corner, painted over every cell of the "管理" column.
QPixmap ManagePicture();

enum class Glyph { Help, Update, HomePage, Refresh, EndProcess };

// A 16 x 16 button glyph.
QPixmap ButtonGlyph(Glyph glyph);
