#include "replay/ghost.h"

#include "media/computer_graphic.h"
#include "platform/files/files.h"
#include "platform/model/model.h"
#include "platform/render/graphics.h"
#include "race/course.h"
#include "racer/car_collision.h"
#include "replay/packed_file.h"
#include "replay/replay.h"

namespace {
// Room for laps of up to three minutes before a path has to grow.
constexpr std::size_t kLapPointsReserve = 60 * 60 * 3;
constexpr std::size_t kMaxGhostFileSize = 4u << 20;
constexpr int kGhostOpacity = 128;
constexpr int kToppingMaterial = 1;

GhostPoint PointOf(const Car& car) {
    return {static_cast<float>(car.state.position.x), static_cast<float>(car.state.position.z), static_cast<float>(car.state.heading)};
}
}  // namespace

void Ghost::RaceStarted(const CCourse& course) {
    following_ = !course.replaying;
    showing_ = false;
    if (!following_) return;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        lapPath_[seat].clear();
        lapPath_[seat].reserve(kLapPointsReserve);
        lapSeen_[seat] = course.race.lap[seat];
    }
    fastest_.lapMs = NoTime;
    fastest_.points.clear();
    fastest_.points.reserve(kLapPointsReserve);
    recordAtStart_ = course.CurrentCourse().bestLap;
    ShowRecordOf(course);
}

// A player alone on the course races the record lap, when the record's path
// was driven on this very course file.
void Ghost::ShowRecordOf(const CCourse& course) {
    racerSeat_ = -1;
    int racers = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!course.cars[seat]) continue;
        ++racers;
        racerSeat_ = seat;
    }
    if (racers != 1 || course.IsComputerSeat(racerSeat_)) return;
    std::string bytes;
    GhostPath record;
    if (ReadWholeFile(PlayerFilePath(GhostFilePath(course.race.courseIndex, course.CurrentCourse().fileHash)), kMaxGhostFileSize, bytes) != FileRead::Ok ||
        !DecodeGhost(bytes, record))
        return;
    const CourseData& layout = course.CurrentCourse();
    // Past the first three a course's number follows the list; its file names it.
    const bool sameCourse = course.race.courseIndex >= kBestLapFileCourses || record.courseIndex == course.race.courseIndex;
    if (!sameCourse || record.courseHash != layout.fileHash || record.lapMs != layout.bestLap)
        return;
    record_ = std::move(record);
    racerIntoLap_ = 0;
    racerHome_ = racerFinished_ = false;
    showing_ = true;
}

void Ghost::RaceStepped(const CCourse& course, const RaceInputFrame&) {
    if (!following_) return;
    if (course.race.phase == RacePhase::Results) {
        KeepIfRecord(course);
        following_ = false;
        return;
    }
    if (course.race.raceStartTime < 0) return;  // laps start with the start signal
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!course.cars[seat]) continue;
        std::vector<GhostPoint>& path = lapPath_[seat];
        if (path.size() < kGhostMaxPoints) path.push_back(PointOf(*course.cars[seat]));
        if (seat == racerSeat_) racerIntoLap_ = path.size() - 1;
        if (course.race.lap[seat] == lapSeen_[seat]) continue;

        // A lap ended in this frame; its time is in the lap table unless the seat had finished.
        const std::size_t lap = lapSeen_[seat] - 1;
        const std::vector<int>& times = course.race.lapTimes[seat];
        lapSeen_[seat] = course.race.lap[seat];
        if (lap < times.size() && times[lap] != NoTime) {
            const int lapMs = times[lap] - (lap > 0 ? times[lap - 1] : 0);
            // Computers' laps never become records, so never ghosts.
            if (lapMs > 0 && lapMs < fastest_.lapMs && path.size() < kGhostMaxPoints && !course.IsComputerSeat(seat)) {
                fastest_.courseIndex = course.race.courseIndex;
                fastest_.courseHash = course.CurrentCourse().fileHash;
                fastest_.lapMs = lapMs;
                fastest_.sushi = course.race.sushiType[seat];
                fastest_.points.assign(path.begin(), path.end());
            }
        }
        path.clear();
    }
    if (!showing_) return;
    // The ghost drives the player's finishing lap to its end, then goes.
    racerHome_ = racerFinished_;
    racerFinished_ = course.race.finished & (1u << racerSeat_);
}

void Ghost::KeepIfRecord(const CCourse& course) {
    if (fastest_.lapMs >= recordAtStart_ || fastest_.points.empty()) return;
    if (course.CurrentCourse().bestLap != fastest_.lapMs) return;
    WriteReplayFile(PlayerFilePath(GhostFilePath(course.race.courseIndex, course.CurrentCourse().fileHash)), EncodeGhost(fastest_));
}

const GhostPoint* Ghost::Shown() const {
    if (!showing_ || racerHome_ || racerSeat_ < 0 || record_.points.empty()) return nullptr;
    // The ghost is as far into its lap as the player is into theirs; before the
    // start signal it waits at the start of its path.
    return racerIntoLap_ < record_.points.size() ? &record_.points[racerIntoLap_] : nullptr;
}

void Ghost::DrawOverRacers(const CCourse& course) {
    const GhostPoint* point = Shown();
    if (!point) return;
    if (model_ < 0 || modelSushi_ != record_.sushi) {
        CComputerGraphic* graphic = CComputerGraphic::GetInstance();
        const SCarParameter* handling = course.handling[record_.sushi].get();
        if (!graphic || !handling) return;
        graphic->ReleaseModelCopy(model_);
        model_ = graphic->DuplicateModelSlot(handling->modelSlot);
        modelSushi_ = record_.sushi;
        if (handling->textureImage >= 0 && handling->textureImage < kImageSlotCount)
            SetModelTextureImage(model_, GetMaterialTextureIndex(model_, kToppingMaterial),
                                 graphic->images[handling->textureImage], 1);
        SetModelFrameVisible(model_, kCollisionFrame, 0);
    }
    SetModelMatrix(model_, MatrixMultiplyD(MatrixRotateYD(point->heading), MatrixTranslateD({point->x, 0.0, point->z})));
    SetBlendMode(1, kGhostOpacity);
    DrawModel(model_);
    SetBlendMode(0, 0);
}
