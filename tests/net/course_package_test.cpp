// A course a host sends a guest that lacks it: the package reads back as it
// was written, and a guest refuses a damaged, oversized, unsound or other
// course, or a damaged picture, saying why; its receiver takes the pieces
// only in order and of the course it asked for.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/course_package.h"
#include "race/course_file_reader.h"

namespace {
// A file that cannot be opened gives an empty vector, not an error, so a test that depends on the
// content has to check for that itself.
std::vector<std::uint8_t> ReadRepoFile(const std::string& path) {
    std::ifstream in(std::string(ZARNETTO_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A sound course naming two pictures of its own, with the first one.
CoursePackage SomeCourse() {
    // The course file begins with its picture names, and the first "-1" ends that list. Replacing
    // everything before it swaps in two new names and leaves the rest of the course as shipped.
    // The picture's index 0 refers to the first name in that list.
    const std::vector<std::uint8_t> shipped = ReadRepoFile("Data/Course/O-lane.scsd");
    std::string text(shipped.begin(), shipped.end());
    text.replace(0, text.find("-1"), "mine.png mine2.png ");
    CoursePackage package;
    package.courseText = text;
    package.pictures.push_back({0, ReadRepoFile("Data/Graphic/O-lane.png")});
    return package;
}

// value() throws if the package cannot be encoded, so this helper is only for packages that are
// expected to be writable.
std::vector<std::uint8_t> Encoded(const CoursePackage& package) { return EncodeCoursePackage(package).value(); }
}  // namespace

TEST(CoursePackage, ASoundCourseWithItsPictureIsTakenAsItWasSent) {
    const CoursePackage sent = SomeCourse();
    // Makes sure the picture was really read; with an empty one the round trip below would prove
    // little.
    ASSERT_FALSE(sent.pictures[0].png.empty());
    const std::vector<std::uint8_t> bytes = Encoded(sent);
    CoursePackage kept;
    // An empty answer means the course was accepted, and the decoded package is then in kept. Any
    // other answer is the reason for the refusal.
    EXPECT_EQ(CheckReceivedCourse(HashCourseText(sent.courseText), bytes, &kept), "");
    EXPECT_EQ(kept, sent);
    // Strictly read: cut anywhere or lengthened, it is not a package.
    for (std::size_t length : {std::size_t{0}, std::size_t{4}, std::size_t{5}, std::size_t{9}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(DecodeCoursePackage(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))))
            << length;
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeCoursePackage(longer));
}

TEST(CoursePackage, AGuestRefusesWhatIsNotTheSoundCourseItAskedFor) {
    const CoursePackage good = SomeCourse();
    const std::uint64_t hash = HashCourseText(good.courseText);
    // Applies one change to a copy, so good stays intact and each case differs from it only in
    // what the change does.
    auto changed = [&](auto change) {
        CoursePackage package = good;
        change(package);
        return package;
    };
    // Takes the bytes by value, so whole is never altered. The cases below use byte 3 for the
    // course's size and byte 4 for the number of pictures.
    auto withByte = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
        bytes.at(at) = value;
        return bytes;
    };
    const std::vector<std::uint8_t> whole = Encoded(good);
    // A course of pictures alone (no walls, gates or start), sent as what was asked.
    const CoursePackage unsound = changed([](CoursePackage& p) { p.courseText = "mine.png -1\n"; });
    // Each row must fail at its own check. The course that cannot be raced is therefore asked for
    // by its own hash; with the hash of the good course it would be refused as another course
    // before anyone looked at its content.
    const struct {
        const char* what;
        std::uint64_t askedFor;
        std::vector<std::uint8_t> bytes;
        // Only the start of the reason, because the text about racing goes on with details after
        // its colon.
        const char* reason;
    } cases[] = {
        {"another course", hash ^ 1, whole, "the course sent is not the course chosen"},
        {"a byte of the course changed", hash, withByte(whole, 20, whole[20] ^ 0x10), "the course sent is not the course chosen"},
        {"cut short", hash, std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), "the course sent is damaged"},
        {"a size past the end", hash, withByte(whole, 3, 0x7F), "the course sent is damaged"},
        {"nine pictures counted", hash, withByte(whole, 4, 9), "the course sent is damaged"},
        {"an empty course", hash, {0, 0, 0, 0, 0}, "the course sent is damaged"},
        {"over a megabyte", hash, std::vector<std::uint8_t>(kMaxCoursePackageBytes + 1, 0), "the course sent is larger than 1024 KB"},
        {"a course that cannot be raced", HashCourseText(unsound.courseText), Encoded(unsound),
         "the course sent cannot be raced: "},
        {"a damaged picture", hash,
         Encoded(changed([](CoursePackage& p) { p.pictures[0].png[p.pictures[0].png.size() / 2] ^= 0xFF; })),
         "a picture of the course sent is damaged"},
        {"a picture that is no PNG", hash,
         Encoded(changed([](CoursePackage& p) { p.pictures[0].png = std::vector<std::uint8_t>(100, 'x'); })),
         "a picture of the course sent is damaged"},
        {"a picture of a name the course does not have", hash,
         Encoded(changed([](CoursePackage& p) { p.pictures[0].index = 2; })), "a picture of the course sent is damaged"},
    };
    for (const auto& c : cases) {
        const std::string why = CheckReceivedCourse(c.askedFor, c.bytes);
        EXPECT_TRUE(why.starts_with(c.reason)) << c.what << ": " << why;
    }
    // What cannot be read back is not written either.
    EXPECT_FALSE(EncodeCoursePackage(changed([](CoursePackage& p) { p.pictures.push_back(p.pictures[0]); })));
    // The picture alone now takes up the whole allowance, so the course text and the sizes around
    // it push the package over the limit.
    EXPECT_FALSE(EncodeCoursePackage(changed([](CoursePackage& p) {
        p.pictures[0].png.resize(kMaxCoursePackageBytes);
    })));
}

TEST(CoursePackage, TheReceiverTakesOnlyTheAskedCoursesPiecesInOrder) {
    const std::vector<std::uint8_t> bytes = Encoded(SomeCourse());
    const auto total = static_cast<std::uint32_t>(bytes.size());
    // Cuts real bytes out of the package, but the hash, offset and total it states are the
    // caller's, so a case can make them lie.
    auto piece = [&](std::uint64_t hash, std::uint32_t offset, std::uint32_t length, std::uint32_t of) {
        return CoursePieceMessage{hash, of, offset,
                                  std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + length)};
    };
    // The host's sender cuts it; the receiver puts it back together.
    CourseSender sender(5, std::make_shared<const std::vector<std::uint8_t>>(bytes), 0);
    // 5 is merely the name both ends agree on, not a hash of these bytes. Whole thus says that the
    // pieces are complete; whether they are the right course is for CheckReceivedCourse to decide.
    CourseReceiver receiver(5);
    CourseReceiver::Step step = CourseReceiver::Step::Going;
    int pieces = 0;
    // The clock moves in 10 ms steps because the sender decides by time how much it may send. The
    // 60 second limit ends the loop if the transfer ever stalls.
    for (std::int64_t now = 0; step == CourseReceiver::Step::Going && now < 60000; now += 10) {
        while (auto next = sender.Next(now)) {
            step = receiver.Take(*next);
            ++pieces;
        }
        // Telling the sender how much has arrived is what lets it go on, so this follows the inner
        // loop at each step.
        sender.Acknowledged(receiver.Received());
    }
    EXPECT_EQ(step, CourseReceiver::Step::Whole);
    EXPECT_EQ(receiver.Bytes(), bytes);
    // The division rounds up, so a short last piece counts as one. With pieces of 1000 bytes, 2500
    // bytes would give (2500 + 999) / 1000 = 3. Equality also shows that nothing was sent twice.
    EXPECT_EQ(pieces, static_cast<int>((bytes.size() + kCoursePieceBytes - 1) / kCoursePieceBytes));

    const struct {
        const char* what;
        std::vector<CoursePieceMessage> pieces;
    } broken[] = {
        {"another course's piece", {piece(6, 0, 100, total)}},
        {"a piece left out", {piece(5, 0, 100, total), piece(5, 200, 100, total)}},
        {"a piece twice", {piece(5, 0, 100, total), piece(5, 0, 100, total)}},
        {"the size changes", {piece(5, 0, 100, total), piece(5, 100, 100, total + 1)}},
        {"past the size given", {piece(5, 0, 100, 50)}},
    };
    for (const auto& c : broken) {
        // Each case gets a fresh receiver, and only the answer to its last piece is compared,
        // because the pieces before it are valid and merely set the scene.
        CourseReceiver taking(5);
        CourseReceiver::Step last = CourseReceiver::Step::Going;
        for (const CoursePieceMessage& p : c.pieces) last = taking.Take(p);
        EXPECT_EQ(last, CourseReceiver::Step::Broken) << c.what;
    }
}
