// Zoom steps like a browser's, from a third to three times; a level set elsewhere (between
// steps) moves to the nearest step in the asked direction.
#include "desktop/zoom_levels.h"

#include <array>
#include <cmath>

namespace tidewisp {
namespace {

constexpr std::array kSteps{0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0,
                            1.1,  1.25, 1.5,  1.75, 2.0, 2.5, 3.0};
constexpr double kTolerance = 0.001;

} // namespace

double zoomIn(double current) {
    for (double step : kSteps) {
        if (step > current + kTolerance) {
            return step;
        }
    }
    return kSteps.back();
}

double zoomOut(double current) {
    for (auto step = kSteps.rbegin(); step != kSteps.rend(); ++step) {
        if (*step < current - kTolerance) {
            return *step;
        }
    }
    return kSteps.front();
}

double nearestZoomStep(double level) {
    double nearest = kSteps.front();
    for (double step : kSteps) {
        if (std::abs(step - level) < std::abs(nearest - level)) {
            nearest = step;
        }
    }
    return nearest;
}

} // namespace tidewisp
