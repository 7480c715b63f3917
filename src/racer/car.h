#pragma once
// A racer: one piece of sushi on the course, its motion and its collisions.
#include <vector>

#include "platform/math.h"
#include "course/course_data.h"
#include "course/field_item.h"
#include "racer/racer_state.h"
#include "racer/sushi_type.h"

class CComputerGraphic;
class CFont;
struct RacerWorld;
struct SeatControls;

class Car {
public:
    // A racer seated in a race moves the race's own record of it (raceState);
    // a racer alone (a tool, a test) keeps its own.
    Car(int seat, const SCarParameter& parameter, const VectorD& startPosition, double startHeading,
        RacerState* raceState = nullptr);
    virtual ~Car();
    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;

    virtual int SetFreeSteering(bool freeSteering);
    virtual bool IsFreeSteering() const;
    // One frame of the seat's controls: throttle, brake and steering.
    virtual void Control(const SeatControls& controls);

    // Puts the model (and its collision part) at position and heading.
    void PlaceModel();
    // Puts the collision part back where the state says it was last placed
    // (a saved race put back).
    void PlaceModelAsSaved();
    // Slow zones and slicks: may multiply drag by 10, once.
    void ApplySlowZones(const std::vector<std::vector<IntPoint2>>& slowZones, const std::vector<Blackhole>& blackholes);
    // Item pick-up and the effect in force.
    void UpdateItem(std::vector<FieldItem>& items);
    // The motion and collision step.
    void Move(const CourseWalls& walls);
    // The first outline with a segment that cuts the collision part, or -1.
    int TouchedWall(const CourseWalls& walls) const;
    int TouchesOtherCar() const;
    int TouchedGate(const std::vector<Gate>& gates) const;
    // The model and the seat label. The race view draws every racer's model
    // first and the labels last, so nothing drawn over the racers hides one.
    void Draw() const;
    void DrawModelOnly() const;
    void DrawSeatLabel() const;

    int modelHandle = -1;
    int seat = 0;
    // The sushi's handling, fixed for the racer's life.
    double power = 0.0;
    double accelRate = 0.0;
    double topSpeed = 0.0;
    double brakeRate = 0.0;
    double baseTurnRate = 0.0;
    double brakeTurnFactor = 0.0;
    double baseDrag = 0.0;
    // The other racers, slicks and roe balls of its race, and where it reports
    // the sounds it causes: set when its race seats it (none for a racer alone).
    const RacerWorld* world = nullptr;

private:
    RacerState ownState_;

public:
    RacerState& state;

protected:
    struct RacerTouch {
        Car* other;
        VectorD normal;
    };
    // What the collision part touches where Move placed it, in the order the
    // searches find it. Members only so their room is kept from frame to frame.
    std::vector<VectorD> touchedWalls;
    std::vector<RacerTouch> touchedRacers;
    void FindTouchingWalls(const CourseWalls& walls);
    void ReportEffect(int slot) const;
    void FindTouchingRacers();

    // Services taken when the racer is made.
    CComputerGraphic* graphic = nullptr;
    CFont* font = nullptr;
};
