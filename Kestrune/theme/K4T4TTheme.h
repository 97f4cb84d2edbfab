#pragma once

// The application's named colours, each with a light and a dark value that follow the
// appearance of the view drawing them. Constants shared for the life of the process; any
// thread. The root view makes `accent` the accent colour of everything it shows.

#include "ViewKit/Color.h"

namespace kestrune::K4T4TTheme {

using lumaro::viewkit::DynamicColor;

inline constexpr DynamicColor accent{"accent", {0.7, 0.22, 0.075, 1}, {1.0, 0.49, 0.25, 1}};
inline constexpr DynamicColor liveActive{"liveActive", {0.05, 0.43, 0.34, 1}, {0.2, 0.83, 0.65, 1}};
inline constexpr DynamicColor sidebarBackground{
    "sidebarBackground", {0.953, 0.953, 0.961, 1}, {0.106, 0.106, 0.118, 1}};
inline constexpr DynamicColor pageBackground{
    "pageBackground", {0.976, 0.976, 0.982, 1}, {0.125, 0.125, 0.137, 1}};
inline constexpr DynamicColor headerBackground{
    "headerBackground", {0.992, 0.992, 0.996, 1}, {0.137, 0.137, 0.15, 1}};
inline constexpr DynamicColor cardSurface{
    "cardSurface", {1.0, 1.0, 1.0, 1}, {0.165, 0.165, 0.18, 1}};
inline constexpr DynamicColor cardSurfaceHover{
    "cardSurfaceHover", {0.978, 0.982, 0.989, 1}, {0.192, 0.192, 0.212, 1}};
inline constexpr DynamicColor slotConfigured{
    "slotConfigured", {0.945, 0.947, 0.955, 1}, {0.22, 0.222, 0.244, 1}};
inline constexpr DynamicColor slotEmpty{
    "slotEmpty", {0.972, 0.973, 0.978, 1}, {0.145, 0.145, 0.16, 1}};
inline constexpr DynamicColor slotHover{
    "slotHover", {0.918, 0.922, 0.935, 1}, {0.258, 0.262, 0.288, 1}};
inline constexpr DynamicColor hairlineBorder{"hairlineBorder", {0, 0, 0, 0.085}, {1, 1, 1, 0.095}};
inline constexpr DynamicColor hoverBorder{"hoverBorder", {0, 0, 0, 0.16}, {1, 1, 1, 0.18}};
inline constexpr DynamicColor cardShadow{"cardShadow", {0, 0, 0, 0.045}, {0, 0, 0, 0.28}};

}  // namespace kestrune::K4T4TTheme
