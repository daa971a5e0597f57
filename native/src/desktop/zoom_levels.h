// The page zoom steps for Ctrl+Plus, Ctrl+Minus, Ctrl+0 and Ctrl+wheel, shared by both shells.
#pragma once

namespace tidewisp {

inline constexpr double kDefaultZoom = 1.0;

// The next step above or below `current`; at either end the end step itself.
double zoomIn(double current);
double zoomOut(double current);

// The step closest to `level` (a remembered one, say); beyond either end the end step.
double nearestZoomStep(double level);

} // namespace tidewisp
