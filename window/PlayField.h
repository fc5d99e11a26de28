// SPDX-License-Identifier: MIT
#pragma once

// The play field's geometry, in client pixels: the window's size, the grid,
// where the ball starts, where the markers stand and the cells the ball must
// land on. The window is laid out from it and the rules play on it. The
// tests write their places as numbers of their own, so that a wrong place
// here is caught rather than shared.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace PlayField {

// The client area, the side panel's left edge within it (the play field is
// left of it; the ball can still pass under the panel).
constexpr std::int32_t ClientWidth = 561;
constexpr std::int32_t ClientHeight = 361;
constexpr std::int32_t PanelLeft = 420;

// The side of a grid cell: the ball's step on each axis and the spacing of
// the painted grid.
constexpr std::int32_t GridUnit = 30;

struct Place {
    std::int32_t Left;
    std::int32_t Top;
    friend constexpr bool operator==(Place, Place) = default;
};

// The ball's place at the start of every level, and its size.
constexpr Place BallStart {180, 151};
constexpr std::int32_t BallWidth = 30;
constexpr std::int32_t BallHeight = 29;

// The markers, 24 pixels square. The two inner ones keep their places on
// every level; the corner markers and the first inner one's column move
// for the diagonal levels, to stand over the targets counted there.
constexpr std::int32_t MarkerSize = 24;
struct MarkerPlaces {
    Place TopLeft;
    Place BottomLeft;
    std::int32_t Inner1Left;
};
constexpr MarkerPlaces OrthogonalMarkers {{4, 4}, {4, 332}, 94};
constexpr MarkerPlaces DiagonalMarkers {{64, 34}, {34, 302}, 124};
constexpr std::int32_t Inner1Top = 95;
constexpr Place Inner2Marker {394, 245};

// A target is hit when the ball's top-left corner lands exactly on its place.
enum class Target { TopLeft, TopRight, BottomLeft, BottomRight, Inner1, Inner2 };
struct TargetPlace {
    Target Which;
    Place Ball;
};
// No two targets of a table share a place, so at most one is hit in a step.
// The two on the right lie under the side panel, with no marker.
constexpr TargetPlace OrthogonalTargets[] = {
    {Target::TopLeft, {0, 1}},         {Target::TopRight, {510, 1}}, {Target::BottomLeft, {0, 331}},
    {Target::BottomRight, {510, 331}}, {Target::Inner1, {90, 91}},   {Target::Inner2, {390, 241}},
};
constexpr TargetPlace DiagonalTargets[] = {
    {Target::TopLeft, {60, 31}},
    {Target::BottomLeft, {30, 301}},
    {Target::Inner1, {120, 91}},
    {Target::Inner2, {390, 241}},
};

// A level is won once every one of its targets has been hit.
constexpr std::size_t OrthogonalWinScore = std::size(OrthogonalTargets);
constexpr std::size_t DiagonalWinScore = std::size(DiagonalTargets);

} // namespace PlayField
