/*
 * Gives a racer its model, handling and starting state, and keeps the collision part matched to a
 * recorded pose. PlaceModel stores the pose it uses in the state, and PlaceModelAsSaved rebuilds
 * the same placement from that record. The control methods do nothing here and leave steering to
 * overrides.
 */
#include "racer/car.h"

#include "media/computer_graphic.h"
#include "media/font.h"
#include "platform/collision/collision.h"
#include "platform/model/model.h"
#include "racer/race_events.h"
#include "racer/racer_world.h"
#include "racer/car_collision.h"

namespace {
constexpr int kToppingMaterial = 1;
constexpr std::size_t kTouchRoom = 32;
}  // namespace

// The state reference is bound once, to the race's record when one is given and to ownState_
// otherwise, so the methods need not know which one they write.
Car::Car(int seat_, const SCarParameter& parameter, const VectorD& startPosition, double startHeading,
         RacerState* raceState)
    : state(raceState ? *raceState : ownState_),
      graphic(CComputerGraphic::GetInstance()),
      font(CFont::GetInstance()) {
    if (graphic) modelHandle = graphic->DuplicateModelSlot(parameter.modelSlot);
    if (graphic && parameter.textureImage >= 0 && parameter.textureImage < kImageSlotCount) {
        const int texture = GetMaterialTextureIndex(modelHandle, kToppingMaterial);
        SetModelTextureImage(modelHandle, texture, graphic->images[parameter.textureImage], 1);
    }
    SetModelFrameVisible(modelHandle, kCollisionFrame, 0);
    SetupModelCollision(modelHandle, kCollisionFrame, 32, 8, 32);

    seat = seat_;
    // This wipes the race's record as well, so position, heading, turn rate and drag must be set
    // after it.
    state = RacerState{};
    state.position = startPosition;
    state.heading = startHeading;
    power = parameter.power;
    accelRate = parameter.accelRate;
    topSpeed = parameter.topSpeed;
    brakeRate = parameter.brakeRate;
    baseTurnRate = parameter.turnRate;
    brakeTurnFactor = parameter.brakeTurnFactor;
    baseDrag = parameter.drag;
    state.turnRate = baseTurnRate;
    state.drag = baseDrag;
    // Room for a crowded corner up front, so no race frame waits on the heap.
    touchedWalls.reserve(kTouchRoom);
    touchedRacers.reserve(kTouchRoom);
}

Car::~Car() {
    ReleaseModelCollision(modelHandle, kCollisionFrame);
    // Each racer set up takes a copy: a long session would otherwise pile
    // them up until no more can be made.
    if (CComputerGraphic* owner = CComputerGraphic::GetInstance()) owner->ReleaseModelCopy(modelHandle);
}

int Car::SetFreeSteering(bool) { return 0; }
bool Car::IsFreeSteering() const { return true; }
void Car::Control(const SeatControls&) {}

void Car::PlaceModel() {
    state.placedPosition = state.position;
    state.placedHeading = state.heading;
    // Rotation comes first in the product, so the model turns about its own origin, not the
    // course's.
    const MatrixD matrix = MatrixMultiplyD(MatrixRotateYD(state.heading), MatrixTranslateD(state.position));
    SetModelMatrix(modelHandle, matrix);
    RefreshModelCollision(modelHandle, kCollisionFrame);
}

// Move changes position after it has placed the model, so the recorded pose can lag a step behind;
// placing from position here would shift the collision part.
void Car::PlaceModelAsSaved() {
    const MatrixD matrix = MatrixMultiplyD(MatrixRotateYD(state.placedHeading), MatrixTranslateD(state.placedPosition));
    SetModelMatrix(modelHandle, matrix);
    RefreshModelCollision(modelHandle, kCollisionFrame);
}

void Car::ReportEffect(int slot) const {
    if (world && world->events) world->events->Effect(slot);
}
