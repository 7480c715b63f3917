// The race screen: what is drawn, in which order, and how the overlays fade.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "media/computer_graphic.h"
#include "media/font.h"
#include "platform/collision/collision.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"
#include "race/race_listener.h"
#include "race_fixture.h"

namespace {
// Checks the race screen through the log of drawing calls, comparing call names, arguments and
// order rather than pixels. A test sets the race state by hand or by stepping frames, draws, then
// reads the log. DrawOnce clears the log before it draws, so what it returns holds that one
// drawing, and it hands back a reference rather than a copy. The other helpers reduce those calls
// to overlay opacities, layers or texts. Tests that look at a single panel or racer clear the log
// and call its drawing method directly.
const std::vector<LoggedCall>& DrawOnce(CCourse& course) {
    ClearCallLog();
    course.DrawRace();
    return CurrentFrameCalls();
}

// Maps a slot to the image handle loaded for it. Logged calls carry handles, so a slot has to go
// through here before it is compared with an argument.
int ImageOf(int slot) { return CComputerGraphic::GetInstance()->images[slot]; }

// Opacity of each full-screen picture of a slot, in drawing order.
std::vector<int> OverlayOpacities(const std::vector<LoggedCall>& calls, int slot) {
    std::vector<int> opacities;
    // Blending is a state set by its own call, so it is followed along the log: SetBlendMode(1,
    // 63) makes the next pictures count as 63, and a mode other than 1 puts them back to 255
    // whatever its second argument.
    int opacity = 255;
    for (const LoggedCall& call : calls) {
        if (call.name == "SetBlendMode") opacity = call.args[0] == 1 ? int(call.args[1]) : 255;
        if (call.name == "DrawImageStretched" && call.args[4] == ImageOf(slot)) opacities.push_back(opacity);
    }
    return opacities;
}

// What each drawing call of a frame belongs to, runs of the same merged.
std::vector<std::string> DrawingLayers(const std::vector<LoggedCall>& calls) {
    std::vector<std::string> layers;
    for (const LoggedCall& call : calls) {
        // Stays empty for calls that belong to no layer, such as SetBlendMode, so these neither
        // appear in the result nor break up a run.
        std::string layer;
        if (call.name == "DrawImageFacingCamera") layer = "background";
        if (call.name == "DrawRectangle") layer = "panel";
        // Seat labels and panel texts use the same call. Two bytes ending in 'P', as in "1P", mark
        // a seat label and count with the racer's model; other texts count with the panels.
        if (call.name == "DrawTextWithFont") layer = call.text.size() == 2 && call.text[1] == 'P' ? "racer" : "panel";
        if (call.name == "DrawModel") layer = "racer";
        if (call.name == "DrawBillboard") {
            const int image = int(call.args[7]);
            // Item is what remains: a billboard with neither the slick's nor the roe ball's image.
            layer = image == ImageOf(SlickImage) ? "slick" : image == ImageOf(RoeBallImage) ? "ball" : "item";
        }
        if (call.name == "DrawImageStretched") layer = call.args[4] == ImageOf(FlashImage) ? "flash" : "overlay";
        // Adds a layer only when it differs from the last one, so four panels with their texts
        // give one "panel". A layer that comes back later is listed again, which exposes a wrong
        // order.
        if (!layer.empty() && (layers.empty() || layers.back() != layer)) layers.push_back(layer);
    }
    return layers;
}

std::vector<std::string> Texts(const std::vector<LoggedCall>& calls) {
    std::vector<std::string> texts;
    for (const LoggedCall& call : CallsNamed(calls, "DrawTextWithFont")) texts.push_back(call.text);
    return texts;
}
}  // namespace

TEST_F(RaceTest, RaceFrameIsDrawnBackToFront) {
    Seat({0, 2});
    BeginRace();
    // One item, one slick, one ball and a running flash, so that each layer has something to draw.
    FieldItem item;
    item.restImage = GariImage;
    item.life = 300;
    course->race.items = {item};
    course->race.blackholes = {{{10, 10, 10}, 50}};
    course->race.ikuraBalls = {{{20, 30, 40}, 2, 30}};
    course->race.finishFlashFrames = 5;
    const auto& calls = DrawOnce(*course);
    EXPECT_EQ(DrawingLayers(calls), (std::vector<std::string>{"background", "panel", "item", "slick", "ball", "racer",
                                                               "flash", "overlay"}));

    const auto rectangles = CallsNamed(calls, "DrawRectangle");
    ASSERT_EQ(rectangles.size(), 4u);
    // Seats run down the left side and then down the right: seat 1 is bottom left, seat 2 top
    // right. All four panels are expected although only seats 0 and 2 have racers.
    const int corners[4][2] = {{0, 0}, {0, 300}, {880, 0}, {880, 300}};
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(rectangles[seat].args[0], corners[seat][0]);
        EXPECT_EQ(rectangles[seat].args[1], corners[seat][1]);
        // The far corner is one past the 80 by 300 panel, so seat 3's rectangle runs from 880, 300
        // to 961, 601.
        EXPECT_EQ(rectangles[seat].args[2], corners[seat][0] + 81);
        EXPECT_EQ(rectangles[seat].args[3], corners[seat][1] + 301);
    }
    const auto billboards = CallsNamed(calls, "DrawBillboard");
    // Index 0 is the item, already covered by the layer order; the slick and the ball follow and
    // are compared argument by argument.
    ASSERT_EQ(billboards.size(), 3u);
    EXPECT_EQ(billboards[1].args, (std::vector<double>{10, 10, 10, 0.5, 0.5, 40, 0, double(ImageOf(SlickImage)), 1, 0}));
    EXPECT_EQ(billboards[2].args, (std::vector<double>{20, 30, 40, 0.5, 0.5, 32, 0, double(ImageOf(RoeBallImage)), 1, 0}));
    const auto models = CallsNamed(calls, "DrawModel");
    // Empty seats draw no model, and the seated racers come in seat order.
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].args[0], CarOf(0).modelHandle);
    EXPECT_EQ(models[1].args[0], CarOf(2).modelHandle);

    // Every blended picture is followed by a return to opaque drawing.
    const auto blends = CallsNamed(calls, "SetBlendMode");
    // Two pairs, one for the flash and one for the overlay: even entries turn blending on, odd
    // ones turn it off. Without the second of a pair, later drawing would stay see-through.
    ASSERT_EQ(blends.size(), 4u);
    for (std::size_t i = 0; i < blends.size(); i += 2) {
        EXPECT_EQ(blends[i].args[0], 1);
        EXPECT_EQ(blends[i + 1].args, (std::vector<double>{0, 0}));
    }
}

// Drawn over the racers as the ghost is: one rectangle of its own colour.
class OverRacers : public RaceListener {
public:
    // Lets the test pick this rectangle out of the log by its colour argument, since the panels
    // are drawn with DrawRectangle too.
    static constexpr int kMark = 0x123456;
    void RaceStarted(const CCourse&) override {}
    void RaceStepped(const CCourse&, const RaceInputFrame&) override {}
    void DrawOverRacers(const CCourse&) override { DrawRectangle(1, 2, 3, 4, kMark, 1); }
};

TEST_F(RaceTest, SeatLabelsStandOverWhatIsDrawnOverTheRacers) {
    Seat({0, 2});
    BeginRace();
    OverRacers ghost;
    course->listeners.push_back(&ghost);
    const auto& calls = DrawOnce(*course);
    // The listener is a local, so it is taken off before the first ASSERT: an early return must
    // not leave the course holding a pointer to a dead object.
    course->listeners.pop_back();
    // calls.size() stands for "not found" in ghostAt and firstLabel.
    std::size_t ghostAt = calls.size(), lastModel = 0, firstLabel = calls.size(), labels = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const LoggedCall& call = calls[i];
        if (call.name == "DrawRectangle" && call.args[4] == OverRacers::kMark) ghostAt = i;
        if (call.name == "DrawModel") lastModel = i;
        if (call.name == "DrawTextWithFont" && (call.text == "1P" || call.text == "3P")) {
            firstLabel = std::min(firstLabel, i);
            ++labels;
        }
    }
    ASSERT_LT(ghostAt, calls.size());
    // With no labels firstLabel would still be calls.size(), and the last comparison would pass
    // without having tested anything.
    ASSERT_GT(labels, 0u);
    EXPECT_LT(lastModel, ghostAt) << "over every racer's model";
    EXPECT_LT(ghostAt, firstLabel) << "under every seat label";
}

TEST_F(RaceTest, FinishFlashFadesOverFiveFrames) {
    BeginRace();
    RunCountdown();
    course->race.finishFlashFrames = 5;
    std::vector<int> opacities;
    // Two frames more than the flash lasts, to show that nothing is drawn once the counter has run
    // out.
    for (int frame = 0; frame < 7; ++frame) {
        for (int opacity : OverlayOpacities(DrawOnce(*course), FlashImage)) opacities.push_back(opacity);
        // Drawing again changes nothing: the race's frames time the flash.
        for (int opacity : OverlayOpacities(DrawOnce(*course), FlashImage)) EXPECT_EQ(opacity, opacities.back());
        RaceInputFrame next;
        // The clock is absolute while raceTime counts from raceStartTime, so their sum is the
        // present moment; 17 ms more is about one frame at 60 per second.
        next.clockMs = course->race.raceTime + course->race.raceStartTime + 17;
        course->StepRace(next);
    }
    // The values fit 255 * (1 - (n / 5)²), rounded down, with n frames left: n = 5 gives 0, n = 4
    // gives 91.8 and so 91, n = 1 gives 244.
    EXPECT_EQ(opacities, (std::vector<int>{0, 91, 163, 214, 244}));
    EXPECT_EQ(course->race.finishFlashFrames, 0);
}

TEST_F(RaceTest, OverlaysFollowTheRaceState) {
    struct Case {
        RacePhase state;
        int countdownFrames, abortHoldFrames, endCounter;
        int slot;
        // An empty list means the picture is not drawn at all; {0} means it is drawn, but fully
        // transparent.
        std::vector<int> opacities;
    };
    // Countdown pictures change every 30 frames at a steady 150. The fades grow with the square of
    // endCounter, over 120 frames when leaving and 200 after the finish: 60 of 120 gives 255 *
    // 0.25 = 63.75, so 63. An abort hold of 61 frames draws no leave fade yet, one of 100 does.
    const Case cases[] = {
        {RacePhase::Countdown, 0, 0, -1, Count3Image, {150}},
        {RacePhase::Countdown, 29, 0, -1, Count3Image, {150}},
        {RacePhase::Countdown, 30, 0, -1, Count2Image, {150}},
        {RacePhase::Countdown, 89, 0, -1, Count1Image, {150}},
        {RacePhase::Countdown, 119, 0, -1, Count0Image, {150}},
        {RacePhase::Racing, 120, 0, -1, LeaveFadeImage, {}},
        {RacePhase::Racing, 120, 61, 10, LeaveFadeImage, {}},
        {RacePhase::Racing, 120, 100, 0, LeaveFadeImage, {0}},
        {RacePhase::Racing, 120, 100, 60, LeaveFadeImage, {63}},
        {RacePhase::Racing, 120, 100, 119, LeaveFadeImage, {250}},
        {RacePhase::Left, 120, 100, 120, LeaveFadeImage, {255}},
        {RacePhase::Finished, 120, 0, -1, FlashImage, {0}},
        {RacePhase::Finished, 120, 0, 100, FlashImage, {63}},
        {RacePhase::Finished, 120, 0, 199, FlashImage, {252}},
        {RacePhase::Results, 120, 0, 200, FlashImage, {255}},
    };
    for (const Case& c : cases) {
        // All four inputs are set for each case, so nothing carries over from the one before, and
        // no race step runs that could change them before the drawing.
        course->race.phase = c.state;
        course->race.countdownFrames = c.countdownFrames;
        course->race.abortHoldFrames = c.abortHoldFrames;
        course->race.endCounter = c.endCounter;
        const auto& calls = DrawOnce(*course);
        EXPECT_EQ(OverlayOpacities(calls, c.slot), c.opacities)
            << "phase " << static_cast<int>(c.state) << " countdown " << c.countdownFrames << " end " << c.endCounter;
        if (c.state == RacePhase::Countdown) {
            const auto pictures = CallsNamed(calls, "DrawImageStretched");
            ASSERT_EQ(pictures.size(), 1u);
            EXPECT_EQ(pictures[0].args, (std::vector<double>{400, 200, 600, 400, double(ImageOf(c.slot)), 1}));
        }
    }
}

TEST_F(RaceTest, PanelsShowLapLastLapAndFinish) {
    struct Case {
        unsigned lap, lapCount;
        int raceTime, previousLapEnd;
        std::vector<std::string> texts;
    };
    // The last-lap text blinks with the time since the previous lap ended: 1100 and 2000 ms show
    // it, 1300 and 1500 hide it. A one-lap race counts from 0, and a negative time shows nothing.
    // A lap number above lapCount, such as 8 of 7, means finished.
    const Case cases[] = {
        {3, 7, 50000, 40000, {"すし2", "3 / 7", "周目"}},
        {7, 7, 42000, 40000, {"すし2", "7 / 7", "周目", "ラスト!!"}},
        {7, 7, 41100, 40000, {"すし2", "7 / 7", "周目", "ラスト!!"}},
        {7, 7, 41300, 40000, {"すし2", "7 / 7", "周目"}},
        {7, 7, 41500, 40000, {"すし2", "7 / 7", "周目"}},
        {1, 1, -1, 0, {"すし2", "1 / 1", "周目"}},
        {1, 1, 250, 0, {"すし2", "1 / 1", "周目", "ラスト!!"}},
        {8, 7, 60000, 40000, {"すし2", "完走!!"}},
    };
    for (const Case& c : cases) {
        course->race.lapCount = c.lapCount;
        course->race.lap[1] = c.lap;
        course->race.raceTime = c.raceTime;
        course->race.lapTimes[1].assign(c.lapCount, NoTime);
        // The end of the lap before the last sits at lapCount - 2, index 5 for seven laps. The
        // guard matters because lapCount is unsigned: 1 - 2 would wrap to a huge index.
        if (c.lapCount > 1) course->race.lapTimes[1][c.lapCount - 2] = c.previousLapEnd;
        ClearCallLog();
        course->DrawPlayerPanel(1, 0, 300);
        EXPECT_EQ(Texts(CurrentFrameCalls()), c.texts) << "lap " << c.lap << " time " << c.raceTime;
    }
}

TEST_F(RaceTest, PanelLayout) {
    course->race.lapCount = 2;
    course->race.lap[3] = 2;
    course->race.raceTime = 5000;
    course->race.lapTimes[3] = {1000, NoTime};
    ClearCallLog();
    course->DrawPlayerPanel(3, 880, 300);
    const auto& calls = CurrentFrameCalls();
    const int black = PackColor(0, 0, 0);
    const int panelFont = CFont::GetInstance()->fontHandles[MenuFont];
    const int smallFont = CFont::GetInstance()->fontHandles[PanelSmallFont];
    const auto rectangles = CallsNamed(calls, "DrawRectangle");
    ASSERT_EQ(rectangles.size(), 1u);
    EXPECT_EQ(rectangles[0].args, (std::vector<double>{880, 300, 961, 601, double(PackColor(152, 220, 136)), 1}));
    const auto texts = CallsNamed(calls, "DrawTextWithFont");
    ASSERT_EQ(texts.size(), 4u);
    // Measured from the window's top; the panel starts at 300, so the lines stand 105, 145, 175
    // and 205 below its upper edge.
    const double expectedY[4] = {405, 445, 475, 505};  // x: centred, see the test below
    for (int i = 0; i < 4; ++i) {
        std::vector<double> args = texts[i].args;
        args.erase(args.begin());
        // The fourth text is the last-lap notice, shown because lap 2 of 2 is running and 4000 ms
        // have passed since lap 1; it alone uses the small font.
        EXPECT_EQ(args, (std::vector<double>{expectedY[i], double(black), double(i == 3 ? smallFont : panelFont), 0, 0}))
            << texts[i].text;
    }
}

// Every panel text stands inside its panel, clear of the window's edges.
TEST_F(RaceTest, PanelTextsKeepClearOfThePanelAndWindowEdges) {
    constexpr int kMargin = 2;
    struct Case {
        unsigned lap;
        const char* state;
    };
    // With two laps, lap 2 is the last one and lap 3 lies past the end, so between them the cases
    // bring out both closing texts.
    const Case cases[] = {{2, "last lap"}, {3, "finished"}};
    course->race.lapCount = 2;
    course->race.raceTime = 5000;
    for (const Case& c : cases)
        for (int seat = 0; seat < kSeatCount; ++seat) {
            const int panelX = seat < 2 ? 0 : 880, panelY = seat % 2 == 0 ? 0 : 300;
            course->race.lap[seat] = c.lap;
            course->race.lapTimes[seat] = {1000, NoTime};
            ClearCallLog();
            course->DrawPlayerPanel(seat, panelX, panelY);
            const auto texts = CallsNamed(CurrentFrameCalls(), "DrawTextWithFont");
            ASSERT_GE(texts.size(), 2u);
            for (const LoggedCall& text : texts) {
                // Measured with the font handle recorded in the call itself, so the check follows
                // whatever font the panel chose.
                const int width = MeasureTextWidthWithFont(text.text, int(text.text.size()), int(text.args[3]));
                EXPECT_GT(width, 0) << text.text;
                EXPECT_GE(text.args[0], panelX + kMargin) << text.text << ", seat " << seat << ", " << c.state;
                // For a right-hand panel the limit is 960 - 2 = 958, for a left-hand one 80 - 2 =
                // 78.
                EXPECT_LE(text.args[0] + width, std::min(panelX + 80, 960) - kMargin)
                    << text.text << ", seat " << seat << ", " << c.state;
            }
        }
}

TEST_F(RaceTest, RacerIsDrawnWhereItIsWithItsSeatLabel) {
    struct Case {
        int seat;
        const char* label;
        int r, g, b;
    };
    const Case cases[] = {{0, "1P", 255, 0, 0}, {1, "2P", 0, 0, 255}, {2, "3P", 173, 140, 56}, {3, "4P", 0, 255, 0}};
    for (const Case& c : cases) {
        Car& car = CarOf(c.seat);
        car.state.heading = 0.25 * c.seat;
        car.state.position = {100.7, 25.0, -50.2};
        ClearCallLog();
        car.Draw();
        const auto& calls = CurrentFrameCalls();
        const auto matrices = CallsNamed(calls, "SetModelMatrix");
        ASSERT_EQ(matrices.size(), 1u);
        // Turn first, then move: the racer spins about its own centre. The other way round, the
        // heading would swing it around the middle of the course.
        const MatrixD placed = MatrixMultiplyD(MatrixRotateYD(car.state.heading), MatrixTranslateD(car.state.position));
        // The logged arguments are the model handle followed by the sixteen matrix entries, row by
        // row.
        std::vector<double> expected{double(car.modelHandle)};
        for (const auto& row : placed.m) expected.insert(expected.end(), row, row + 4);
        EXPECT_EQ(matrices[0].args, expected);
        ASSERT_EQ(CallsNamed(calls, "DrawModel").size(), 1u);
        const auto texts = CallsNamed(calls, "DrawTextWithFont");
        ASSERT_EQ(texts.size(), 9u) << "a dark rim all round, then the label";
        const double labelFont = CFont::GetInstance()->fontHandles[LabelFont];
        EXPECT_EQ(texts.back().text, c.label);
        // The middle of the 960 by 600 window is the course's origin, and z grows upwards on
        // screen. The label stands 5 left and 40 above the racer: 480 + 100.7 - 5 = 575.7 and 300
        // + 50.2 - 40 = 310.2, both cut to whole pixels.
        EXPECT_EQ(texts.back().args, (std::vector<double>{575, 310, double(PackColor(c.r, c.g, c.b)), labelFont, 0, 0}));
        // Collects the distinct places of the rim copies; two copies at one place would leave
        // fewer than eight and a gap in the rim.
        std::set<std::pair<double, double>> rim;
        for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.label);
            EXPECT_EQ(texts[i].args[2], PackColor(24, 24, 24));
            EXPECT_EQ(texts[i].args[3], labelFont);
            EXPECT_LE(std::abs(texts[i].args[0] - 575), 1);
            EXPECT_LE(std::abs(texts[i].args[1] - 310), 1);
            rim.insert({texts[i].args[0], texts[i].args[1]});
        }
        EXPECT_EQ(rim.size(), 8u);
    }
}

TEST_F(RaceTest, DrawingARacerLeavesItsCollisionWhereItWasPlaced) {
    Car& car = CarOf(0);
    car.PlaceModel();
    const VectorF placedAt = ToFloat({car.state.position.x, 1.0, car.state.position.z});
    // If the sphere misses even where the model was just placed, the checks below could tell
    // nothing.
    if (CollideModelWithSphere(car.modelHandle, 1, placedAt, 16.0f).hitCount == 0)
        GTEST_SKIP() << "racer collision is not answering yet";
    // Only the state moves, without PlaceModel. 200 units is far more than the model's reach and
    // the sphere's radius of 16 together, so a hit at one place cannot come from the other.
    car.state.position.x += 200.0;
    car.Draw();
    EXPECT_GT(CollideModelWithSphere(car.modelHandle, 1, placedAt, 16.0f).hitCount, 0);
    EXPECT_EQ(CollideModelWithSphere(car.modelHandle, 1, ToFloat(car.state.position), 16.0f).hitCount, 0);
}

TEST_F(RaceTest, BackgroundIsTheCurrentPictureOrBareGround) {
    CourseData& layout = course->courses[0];
    layout.backgrounds = std::make_unique<int[]>(3);
    // Made-up handles, enough here because only the logged argument is compared: frame 2 must pick
    // 103.
    for (int i = 0; i < 3; ++i) layout.backgrounds[i] = 101 + i;
    layout.backgroundCount = 3;
    course->race.backgroundFrame = 2;
    // Copied out of the log, because the next DrawOnce clears it.
    auto first = DrawOnce(*course).front();
    EXPECT_EQ(first.name, "DrawImageFacingCamera");
    EXPECT_EQ(first.args, (std::vector<double>{0, 0, 0, 103, 1}));

    // The array stays in place; a count of 0 alone switches to the plain rectangle, which fills
    // the space between the two columns of panels, x 80 to 880.
    layout.backgroundCount = 0;
    course->race.backgroundFrame = 0;
    first = DrawOnce(*course).front();
    EXPECT_EQ(first.name, "DrawRectangle");
    EXPECT_EQ(std::vector<double>(first.args.begin(), first.args.begin() + 4), (std::vector<double>{80, 0, 880, 600}));
}

TEST_F(RaceTest, AnimatedBackgroundStepsEveryTenFramesOnceRacing) {
    CourseData& layout = course->courses[0];
    layout.backgrounds = std::make_unique<int[]>(3);
    // The same loaded image three times over: the test watches the index, not the picture.
    for (int i = 0; i < 3; ++i) layout.backgrounds[i] = ImageOf(FlashImage);
    layout.backgroundCount = 3;
    BeginRace();
    std::vector<int> changes;
    int shown = course->race.backgroundFrame;
    // Counts from 1, so a recorded number is how many frames have run since BeginRace. Stopping at
    // 135 leaves the last step, at 130, well inside the run.
    for (int frame = 1; frame <= 135; ++frame) {
        ASSERT_TRUE(game.Frame());
        if (course->race.backgroundFrame != shown) changes.push_back(frame);
        shown = course->race.backgroundFrame;
    }
    // Nothing moves before frame 100, so the countdown leaves the picture still. The four steps
    // take the index through 1, 2, 0 and 1.
    EXPECT_EQ(changes, (std::vector<int>{100, 110, 120, 130}));
    EXPECT_EQ(shown, 1) << "wrapped after the third picture";
}
