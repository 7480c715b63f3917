#pragma once
#include "platform/singleton_template.h"
#include "platform/math.h"

// The one fixed overhead view of the whole course.
class CCamera : public SingletonTemplate<CCamera> {
public:
    int Init() override;

    VectorD position;
    VectorD target;
    VectorD up;
};
