#pragma once
// Positions and sizes on the window, in twips (1/1440 inch) as the window layout computes
// them, and colours as red, green, blue. Plain values shared by every platform interface.

namespace bt
{

struct Rect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect &) const = default;
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb &) const = default;
};

} // namespace bt
