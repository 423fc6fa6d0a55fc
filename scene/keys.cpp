// The eight keys that change the view.
#include "scene/scene.h"

ViewSettings ViewState = {0, 0, -5.0f, 0, 0};

static const int angleLimit = 74;
static const float nearestDistance = -2.5f;
static const float farthestDistance = -20.0f;

static void StepAngle(int* angle, int step)
{
    *angle += step;
    if (*angle < -angleLimit)
        *angle = -angleLimit;
    if (*angle > angleLimit)
        *angle = angleLimit;
}

static void StepMode(FilterMode* mode)
{
    if (++*mode > highestFilterMode)
        *mode = 0;
}

// The step is taken in double precision and stored in single precision, so
// the distances are those of a float, not exact tenths.
static void StepDistance(double step)
{
    ViewState.distance = static_cast<float>(static_cast<double>(ViewState.distance) + step);
    if (ViewState.distance > nearestDistance)
        ViewState.distance = nearestDistance;
    if (ViewState.distance < farthestDistance)
        ViewState.distance = farthestDistance;
}

int AppKeyDown(WPARAM key)
{
    switch (key) {
    case VK_LEFT:
        StepAngle(&ViewState.angleY, -1);
        return 1;
    case VK_UP:
        StepAngle(&ViewState.angleX, -1);
        return 1;
    case VK_RIGHT:
        StepAngle(&ViewState.angleY, 1);
        return 1;
    case VK_DOWN:
        StepAngle(&ViewState.angleX, 1);
        return 1;
    case '1':
        StepMode(&ViewState.leftMode);
        return 1;
    case '2':
        StepMode(&ViewState.rightMode);
        return 1;
    case VK_ADD:
        StepDistance(0.1);
        return 1;
    case VK_SUBTRACT:
        StepDistance(-0.1);
        return 1;
    }
    return 0;
}
