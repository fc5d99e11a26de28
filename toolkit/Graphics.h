// SPDX-License-Identifier: MIT
#pragma once

#include "Classes.h"
#include "Colors.h"

class QPainter;

namespace toolkit {

struct TFont {
    String Name = "MS Sans Serif";
    int Height = -11; // negative: character height in pixels
    TColor Color = clWindowText;
    friend bool operator==(const TFont&, const TFont&) = default;
};

enum TBrushStyle { bsSolid, bsClear, bsDiagCross };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// Drawing surface handed to a paint handler: lines one pixel wide in black
// (the canvas's pen), leaving out their end point. Only the area being
// repainted is drawn; lines wholly outside it are skipped.
class TCanvas : public TObject {
public:
    TCanvas(QPainter* painter, int areaLeft, int areaTop, int areaRight, int areaBottom)
        : painter_(painter)
        , areaLeft_(areaLeft)
        , areaTop_(areaTop)
        , areaRight_(areaRight)
        , areaBottom_(areaBottom)
    {
    }

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);

private:
    bool Outside(int left, int top, int right, int bottom) const
    {
        return right < areaLeft_ || left > areaRight_ || bottom < areaTop_ || top > areaBottom_;
    }
    QPainter* painter_;
    int areaLeft_, areaTop_, areaRight_, areaBottom_;
    int penX_ = 0;
    int penY_ = 0;
};

} // namespace toolkit
