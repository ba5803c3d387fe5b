/*
 * Paints a gradient by asking PlanGradient for a list of strokes and drawing them in order. A
 * stroke of one colour becomes a pen line, and the others become a GradientFill rectangle running
 * between two colours.
 */
#include "toolkit/win32/gradient.h"

#include "toolkit/gradient_plan.h"

namespace {

// LineTo stops short of its end point, so the pixel at x2, y2 is not painted.
void DrawLine(HDC context, const GradientStroke& stroke) {
    HPEN pen = CreatePen(PS_SOLID, 1, stroke.colour);
    if (pen == nullptr) return;
    HGDIOBJ previous = SelectObject(context, pen);
    MoveToEx(context, stroke.x1, stroke.y1, nullptr);
    LineTo(context, stroke.x2, stroke.y2);
    // The pen must leave the context before it can be deleted.
    SelectObject(context, previous);
    DeleteObject(pen);
}

// The vertex channels are 16 bits wide; a byte goes into their high byte.
TRIVERTEX Vertex(int32_t x, int32_t y, uint32_t colour) {
    TRIVERTEX vertex{};
    vertex.x = x;
    vertex.y = y;
    // Red is the lowest byte of a colour: 0xFF8040 gives Red 0x4000, Green 0x8000 and Blue 0xFF00.
    vertex.Red = static_cast<COLOR16>((colour & 0xFF) << 8);
    vertex.Green = static_cast<COLOR16>(((colour >> 8) & 0xFF) << 8);
    vertex.Blue = static_cast<COLOR16>(((colour >> 16) & 0xFF) << 8);
    vertex.Alpha = 0;
    return vertex;
}

void DrawRow(HDC context, const GradientStroke& stroke) {
    TRIVERTEX vertices[2] = {Vertex(stroke.x1, stroke.y1, stroke.colour),
                             Vertex(stroke.x2, stroke.y2, stroke.colour2)};
    // The two numbers are indices into vertices: one corner and the corner opposite. The colour
    // changes from left to right.
    GRADIENT_RECT rectangle{0, 1};
    GradientFill(context, vertices, 2, &rectangle, 1, GRADIENT_FILL_RECT_H);
}

}  // namespace

void Gradient(HDC context, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight) {
    if (context == nullptr) return;
    for (const GradientStroke& stroke :
         PlanGradient(left, top, right, bottom, {topLeft, topRight, bottomLeft, bottomRight})) {
        if (stroke.kind == GradientStroke::Kind::Line) {
            DrawLine(context, stroke);
        } else {
            DrawRow(context, stroke);
        }
    }
}
