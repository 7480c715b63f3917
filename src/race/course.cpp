// The courses and the seats: start-up, choosing the course, putting racers on seats.
#include "race/course.h"

#include "input/input.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "media/music.h"
#include "platform/files/files.h"
#include "platform/render/graphics.h"
#include "race/course_file_reader.h"
#include "race/course_picture.h"
#include "race/item.h"

// The list must exist before the records are read, because LoadBestLaps writes each record into an
// entry of courses.
int CCourse::Init() {
    LoadCoursesAndSeats();
    LoadBestLaps();
    return 0;
}

// The order matters: SetRacer refuses a sushi type whose handling set is not made yet, and takes
// each start place from the course SelectCourse has chosen.
void CCourse::LoadCoursesAndSeats(bool drawPictures) {
    font = CFont::GetInstance();
    graphic = CComputerGraphic::GetInstance();
    item = CItem::GetInstance();
    music = CMusic::GetInstance();
    input = CInput::GetInstance();
    LoadCourseList(drawPictures);
    for (int type = 0; type < kSushiTypeCount; ++type) handling[type] = MakeSushiHandling(type);

    // Set before SelectCourse, which sizes every seat's lapTimes by it.
    race.lapCount = 7;
    for (auto& seatLap : race.lap) seatLap = 1;
    SelectCourse(0);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        // SetRacer can refuse and leave the seat empty, so the car is tested before use.
        SetRacer(Tuna, seat);
        if (cars[seat]) cars[seat]->SetFreeSteering(true);
    }
}

void CCourse::LoadCourseList(bool drawPictures) {
    for (CourseData& course : courses) DeleteImage(course.picture, 0);
    courses.clear();
    courses.resize(kShippedCourseCount);
    for (int index = 0; index < kShippedCourseCount; ++index) {
        const ShippedCourse& shipped = kShippedCourses[index];
        CourseData& course = courses[static_cast<std::size_t>(index)];
        course.name = shipped.name;
        course.shipped = true;
        LoadCourseFile(index, MediaFilePath(shipped.file));
        // The list keeps the shipped path as it stands; only the loading above goes through
        // MediaFilePath.
        course.file = shipped.file;
        course.picture = LoadImageFile(shipped.picture, 0);
        // A course breaking the rules is raced on as if its file were missing:
        // nothing to drive round and no lap to count. Its problems stay known.
        if (!course.problems.empty()) SetCourseAside(course);
    }
    const std::string folder = PlayerCourseFolder();
    for (const std::string& fileName : ListFolderFiles(folder, ".scsd", kMaxCourses - kShippedCourseCount))
        AddPlayerCourse(folder, fileName, drawPictures);
}

// A file that cannot be read still gets an entry and an index; its problem makes CanRace refuse
// it.
int CCourse::AddPlayerCourse(const std::string& folder, const std::string& fileName, bool drawPictures) {
    if (CourseCount() >= kMaxCourses) return -1;
    courses.emplace_back();
    const int index = CourseCount() - 1;
    // This reference holds only until courses grows again, so nothing may be added to the list
    // before the function returns.
    CourseData& course = courses.back();
    course.name = CourseNameOfFile(fileName);
    course.file = folder + "/" + fileName;
    if (LoadCourseFile(index, course.file, folder) != 0)
        course.problems = {{0, "the file cannot be read", CourseProblemKind::Unreadable}};
    FinishOutsideCourse(course, drawPictures);
    return index;
}

std::string ReceivedCourseFolder() { return PlayerFilePath("Data/Course/Received"); }

std::string ReceivedCoursePath(std::uint64_t courseHash) {
    // An empty folder is passed on as an empty path, which AddReceivedCourse tests for, instead of
    // becoming a path at the root.
    const std::string folder = ReceivedCourseFolder();
    return folder.empty() ? folder : folder + "/" + CourseHashText(courseHash) + ".scsd";
}

std::string ReceivedPicturePath(std::uint64_t courseHash, int index) {
    const std::string folder = ReceivedCourseFolder();
    return folder.empty() ? folder : folder + "/" + CourseHashText(courseHash) + "-" + std::to_string(index) + ".png";
}

// The first raceable match wins, so a shipped or player's course with the same content is used
// before a received one.
int CCourse::FindCourse(std::uint64_t courseHash) const {
    for (int k = 0; k < CourseCount(); ++k)
        if (courses[static_cast<std::size_t>(k)].fileHash == courseHash && CanRace(k)) return k;
    return -1;
}

// Counts up to the first received course, so it relies on those standing behind all others in the
// list.
int CCourse::ListedCourseCount() const {
    int listed = 0;
    while (listed < CourseCount() && !courses[static_cast<std::size_t>(listed)].received) ++listed;
    return listed;
}

int CCourse::AddReceivedCourse(std::uint64_t courseHash, const std::string& name, bool drawPictures) {
    // A course already listed keeps its entry and its name; the name given here is then ignored.
    if (const int known = FindCourse(courseHash); known >= 0) return known;
    const std::string path = ReceivedCoursePath(courseHash);
    if (path.empty() || CourseCount() >= kMaxCourses) return -1;
    courses.emplace_back();
    const int index = CourseCount() - 1;
    CourseData& course = courses.back();
    course.name = name.empty() ? "?" : name;
    course.file = path;
    course.received = true;
    const bool read = LoadCourseFile(index, path, "", courseHash) == 0;
    // A kept file that was changed or damaged since is not that course.
    if (!read || course.fileHash != courseHash || !course.problems.empty()) {
        // The handles are freed before the entry holding them goes. Since the entry is the last
        // one, removing it shifts no other course's index.
        for (std::uint32_t i = 0; i < course.backgroundCount; ++i) DeleteImage(course.backgrounds[i], 0);
        courses.pop_back();
        return -1;
    }
    FinishOutsideCourse(course, drawPictures);
    return index;
}

void CCourse::FinishOutsideCourse(CourseData& course, bool drawPictures) {
    if (!course.problems.empty()) {
        SetCourseAside(course);
        return;
    }
    // The first background that loaded doubles as the picture, sharing its handle: with
    // backgrounds -1, 12, 15 the picture becomes 12.
    for (std::uint32_t i = 0; i < course.backgroundCount && course.picture == -1; ++i) course.picture = course.backgrounds[i];
    // No picture of its own: one drawn from the course, kept for next time.
    if (course.picture == -1 && drawPictures) {
        // Reaching this point means every background handle is -1, or the loop above would have
        // taken one as the picture.
        const CoursePictureHandles drawn = DrawnCoursePictures(course);
        if (drawn.background != -1) {
            for (std::uint32_t i = 0; i < course.backgroundCount; ++i) DeleteImage(course.backgrounds[i], 0);
            course.backgrounds = std::make_unique<int[]>(1);
            course.backgrounds[0] = drawn.background;
            course.backgroundCount = 1;
        }
        course.picture = drawn.picture;
    }
}

std::string CourseNameOfFile(const std::string& fileName) {
    std::string stem = fileName;
    // The size test leaves a file called just ".scsd" with its whole name, so the stem is not
    // emptied.
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".scsd") == 0) stem.resize(stem.size() - 5);
    // Whole, printable UTF-8 characters only; anything else shows as "?".
    std::string name;
    int characters = 0;
    for (std::size_t i = 0; i < stem.size();) {
        const auto lead = static_cast<unsigned char>(stem[i]);
        // The lead byte gives the character's length. Continuation bytes, 0xC0, 0xC1 and
        // everything from 0xF5 up give 0, which marks the byte as unusable.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                          : 0;
        // Checked before the loop below, so no byte past the end of the stem is read.
        bool whole = length > 0 && i + length <= stem.size();
        // Keeps the lead byte's payload bits; each further byte adds six. For C3 A9, 0xC3 & 0x1F
        // is 3, and 3 << 6 | 0x29 gives 0xE9.
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(stem[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and control characters are no name.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // least is indexed by length: E0 80 80 decodes to 0, below the 0x800 a three-byte form
        // must reach, so it is refused.
        whole = whole && code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
                code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0);
        // Each "?" counts as a character too. The 21st adds the ellipsis in its place, so a cut
        // name shows 20 characters and then the mark.
        if (++characters > kCourseNameCharacters) {
            name += "…";
            break;
        }
        if (whole) {
            name.append(stem, i, length);
            i += length;
        } else {
            // Only one byte is skipped, so a good character right after a broken one survives: E3
            // 41 becomes "?A".
            name += '?';
            i += 1;
        }
    }
    return name.empty() ? "?" : name;
}

// Name, file, hash, pictures and problems stay, so the course remains listed while CanRace refuses
// it.
void SetCourseAside(CourseData& course) {
    course.walls.clear();
    course.gates.clear();
    course.gateCount = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course.startPosition[seat] = {};
        course.startHeading[seat] = 0.0;
    }
    course.itemAreas.clear();
    course.slowZones.clear();
}

int CCourse::SelectCourse(int index) {
    if (!HasCourse(index)) return -1;
    race.courseIndex = index;
    race.backgroundFrame = 0;
    // A negative count is taken as 0, since converted to size_t it would ask for an enormous list.
    const int gateCount = courses[static_cast<std::size_t>(index)].gateCount > 0 ? courses[static_cast<std::size_t>(index)].gateCount : 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        // resize fills only the entries it adds; flags and times already there keep their values,
        // so selecting a course does not clear a race.
        race.gatesPassed[seat].resize(static_cast<std::size_t>(gateCount), false);
        race.lapTimes[seat].resize(race.lapCount, 0);
    }
    return 0;
}

// Every refusal comes before the seat is touched, so on -1 the previous racer stays. NoSushi
// empties the seat and needs no course.
int CCourse::SetRacer(int sushi, int seat) {
    if (seat < 0 || seat >= kSeatCount) return -1;
    if (sushi == NoSushi) {
        cars[seat].reset();
        race.sushiType[seat] = NoSushi;
        race.racers[seat] = RacerState{};
        return 0;
    }
    if (sushi < 0 || sushi >= kSushiTypeCount || !handling[sushi]) return -1;
    if (!HasCourse(race.courseIndex)) return -1;
    const CourseData& course = CurrentCourse();
    // The racer is given the address of its seat's state inside race, so race must stay where it
    // is while cars exist.
    std::unique_ptr<ControllableCar> racer =
        MakeControllableCar(seat, *handling[sushi], course.startPosition[seat], course.startHeading[seat],
                            &race.racers[seat]);
    racer->world = &racerWorld;
    cars[seat] = std::move(racer);
    race.sushiType[seat] = sushi;
    return 0;
}

// An empty or invalid seat counts as steering freely.
bool CCourse::IsSeatFreeSteering(int seat) const {
    if (seat < 0 || seat >= kSeatCount || !cars[seat]) return true;
    return cars[seat]->IsFreeSteering();
}

// The course is chosen first because SetRacer reads its start places. Seats are compared before
// race is overwritten, as afterwards the sushi types would already match and no car would be
// rebuilt.
void CCourse::RestoreRace(const RaceState& saved) {
    SelectCourse(saved.courseIndex);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const bool seated = saved.sushiType[seat] != NoSushi;
        // The car itself is checked as well as the type, so a seat whose type matches but whose
        // car is absent, or the reverse, is also put right.
        if (race.sushiType[seat] != saved.sushiType[seat] || static_cast<bool>(cars[seat]) != seated)
            SetRacer(saved.sushiType[seat], seat);
    }
    // Assignment keeps the lists' room, so a rollback allocates nothing.
    race = saved;
    // Done after the assignment, which replaces the starting state SetRacer gave new racers with
    // the saved one.
    for (const std::unique_ptr<Car>& car : cars)
        if (car) car->PlaceModelAsSaved();
}
