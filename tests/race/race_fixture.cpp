/*
 * Gives each test a fresh game and a course with known geometry, then lets it drive a race through
 * its scene states. SetUp replaces the layout of course 0 and fills all four seats; BeginRace
 * steps the set-up frame, and RunCountdown relies on the RaceCountdown state that leaves behind.
 * The sound helpers read the call log of the last frame, so they have to be asked before the next
 * one.
 */
#include "race_fixture.h"

#include "platform/random.h"

// Seats stand 120 apart along x: seat 0 at -240, seat 3 at 120.
VectorD GridPosition(int seat) { return {-240.0 + 120.0 * seat, 0.0, -120.0}; }

void RaceTest::SetUp() {
    ASSERT_TRUE(game.Start());
    course = CCourse::GetInstance();
    items = CItem::GetInstance();
    ASSERT_NE(course, nullptr);
    course->SelectCourse(0);
    CourseData& layout = course->courses[0];
    layout.walls.clear();
    layout.slowZones.clear();
    layout.gates = {{{300, 150}, {380, 150}}, {{300, 200}, {380, 200}}, {{300, 250}, {380, 250}}};
    layout.gateCount = 3;
    layout.itemAreas = {{-300, 200, 20}};
    for (int seat = 0; seat < kSeatCount; ++seat) {
        layout.startPosition[seat] = GridPosition(seat);
        layout.startHeading[seat] = 0.0;
    }
    Seat({0, 1, 2, 3});
}

void RaceTest::TearDown() {
    SetRandomSource({});
    game.Stop();
}

void RaceTest::Seat(std::initializer_list<int> seats) {
    for (int seat = 0; seat < kSeatCount; ++seat) course->SetRacer(NoSushi, seat);
    for (int seat : seats) ASSERT_EQ(course->SetRacer(Tuna, seat), 0);
}

void RaceTest::BeginRace() {
    sceneState = RaceSetup;
    ASSERT_TRUE(game.Frame());
    ASSERT_EQ(sceneState, RaceCountdown);
}

void RaceTest::RunCountdown() {
    // The bound of 130 turns a countdown that never ends into a failed assertion below instead of
    // a hang.
    for (int frame = 0; frame < 130 && sceneState == RaceCountdown; ++frame) ASSERT_TRUE(game.Frame());
    ASSERT_EQ(sceneState, Racing);
}

void RaceTest::CompleteLap(int seat) {
    for (int gate = 0; gate < static_cast<int>(course->CurrentCourse().gates.size()); ++gate)
        course->CountGate(seat, gate);
}

int RaceTest::SoundsPlayed(int slot) const {
    int played = 0;
    for (int playedSlot : SoundSlotsPlayed()) played += playedSlot == slot;
    return played;
}

std::vector<int> RaceTest::SoundSlotsPlayed() const {
    const CMusic* music = CMusic::GetInstance();
    std::vector<int> slots;
    // The log holds sound handles, so each is matched back to its slot; slots at -1 are passed
    // over.
    for (const LoggedCall& call : CallsNamed(game.LastFrameCalls(), "PlaySoundHandle"))
        for (int slot = 0; slot < kSoundSlotCount; ++slot)
            if (music->sounds[slot] != -1 && call.args[0] == music->sounds[slot]) slots.push_back(slot);
    return slots;
}

std::vector<LoggedCall> CallsNamed(const std::vector<LoggedCall>& calls, const std::string& name) {
    std::vector<LoggedCall> named;
    for (const LoggedCall& call : calls)
        if (call.name == name) named.push_back(call);
    return named;
}

ScriptedRandom::ScriptedRandom(std::vector<int> answers) : answers_(std::move(answers)) {
    // With answers {3, 1} the draws get 3, 1, then 0 from there on. The source captures this, so
    // the destructor has to replace it.
    SetRandomSource([this](int n) {
        asked_.push_back(n);
        const std::size_t next = asked_.size() - 1;
        return next < answers_.size() ? answers_[next] : 0;
    });
}

ScriptedRandom::~ScriptedRandom() { SetRandomSource({}); }
