// SPDX-License-Identifier: MIT
#include "ZELVIKU.h"

using namespace toolkit;

// Paints the play field's grid across the client area: vertical lines, then horizontal, GridUnit
// pixels apart.
void TZELVIKForm::FormPaint(TObject*)
{
    const int h = ClientHeight;
    for (int x = 0; x <= ClientWidth - 1; x += GridUnit) {
        Canvas->MoveTo(x, 0);
        Canvas->LineTo(x, h - 1);
    }
    const int w = ClientWidth;
    // With a height of 361 the last line falls at y = 360, the bottom pixel row.
    for (int y = 0; y <= ClientHeight - 1; y += GridUnit) {
        Canvas->MoveTo(0, y);
        Canvas->LineTo(w - 1, y);
    }
}
