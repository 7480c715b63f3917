#pragma once
// A racer: one piece of sushi on the course, its motion and its collisions.
#include <vector>

#include "platform/math.h"
#include "course/course_data.h"
#include "course/field_item.h"
#include "racer/sushi_type.h"

class CComputerGraphic;
class CFont;
struct RacerWorld;
struct SeatControls;

class Car {
public:
    Car(int seat, const SCarParameter& parameter, const VectorD& startPosition, double startHeading);
    virtual ~Car();
    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;

    virtual int SetFreeSteering(bool freeSteering);
    virtual bool IsFreeSteering() const;
    // One frame of the seat's controls: throttle, brake and steering.
    virtual void Control(const SeatControls& controls);

    // Puts the model (and its collision part) at position and heading.
    void PlaceModel();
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
    VectorD position;
    VectorD velocity;
    VectorD acceleration;
    double throttle = 0.0;
    double heading = 0.0;
    int seat = 0;
    double turnRate = 0.0;
    double drag = 0.0;
    double powerBonus = 0.0;
    double accelFactor = 0.0;
    double topSpeedFactor = 0.0;
    int itemKind = -1;
    int itemFrames = 0;
    double spinFrames = 0.0;
    double power = 0.0;
    double accelRate = 0.0;
    double topSpeed = 0.0;
    double brakeRate = 0.0;
    double baseTurnRate = 0.0;
    double brakeTurnFactor = 0.0;
    double baseDrag = 0.0;
    // Where the last PlaceModel put the collision part (other racers see it
    // there), kept so a saved race can be put back exactly.
    VectorD placedPosition;
    double placedHeading = 0.0;
    int bumps = 0;  // times it has hit a wall or another racer (the player's pad rumbles)
    // The other racers, slicks and roe balls of its race, and where it reports
    // the sounds it causes: set when its race seats it (none for a racer alone).
    const RacerWorld* world = nullptr;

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
