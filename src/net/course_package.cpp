/*
 * Packs a course file and its pictures into one block of bytes, sends it in pieces and checks it
 * at the other end. EncodeCoursePackage and DecodeCoursePackage hold to the same limits and the
 * same rising picture order. CourseSender hands out pieces only as fast as its credit and the
 * guest's acknowledgements allow, and CourseReceiver joins them strictly in order until the
 * announced total is reached. CheckReceivedCourse takes the whole block and hands over a package
 * only after every check has passed.
 */
#include "net/course_package.h"

#include <algorithm>

#include "net/wire.h"
#include "platform/render/png_check.h"
#include "race/course_file_reader.h"
#include "race/course_rules.h"

// Layout: the course file's size (four bytes), the number of pictures (one
// byte), each picture's place among the background names (one byte) and size
// (four bytes); then the course file, then the pictures in that order.
std::optional<std::vector<std::uint8_t>> EncodeCoursePackage(const CoursePackage& package) {
    if (package.courseText.empty() || package.pictures.size() > kMaxPackagePictures) return std::nullopt;
    // The 5 is the fixed head, and each picture adds 5 more for its place and size. A course of
    // 1000 bytes with one picture of 200 makes 5 + 1000 + 5 + 200 = 1210.
    std::size_t total = 5 + package.courseText.size();
    int lastIndex = -1;
    for (const CoursePackage::Picture& picture : package.pictures) {
        // Places must rise strictly, which rules out duplicates; starting from -1 lets 0 through
        // and refuses negatives.
        if (picture.index <= lastIndex || picture.index > kMaxPackagePictureIndex || picture.png.empty())
            return std::nullopt;
        lastIndex = picture.index;
        total += 5 + picture.png.size();
    }
    if (total > kMaxCoursePackageBytes) return std::nullopt;
    WireWriter out;
    out.U32(static_cast<std::uint32_t>(package.courseText.size()));
    out.U8(static_cast<std::uint32_t>(package.pictures.size()));
    for (const CoursePackage::Picture& picture : package.pictures) {
        out.U8(static_cast<std::uint32_t>(picture.index));
        out.U32(static_cast<std::uint32_t>(picture.png.size()));
    }
    std::vector<std::uint8_t> bytes = out.Bytes();
    bytes.reserve(total);
    bytes.insert(bytes.end(), package.courseText.begin(), package.courseText.end());
    for (const CoursePackage::Picture& picture : package.pictures)
        bytes.insert(bytes.end(), picture.png.begin(), picture.png.end());
    return bytes;
}

std::optional<CoursePackage> DecodeCoursePackage(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > kMaxCoursePackageBytes) return std::nullopt;
    WireReader in(bytes);
    const std::uint32_t courseBytes = in.U32();
    const std::uint8_t count = in.U8();
    if (!in.Ok() || courseBytes == 0 || courseBytes > kMaxCoursePackageBytes || count > kMaxPackagePictures)
        return std::nullopt;
    std::vector<std::pair<int, std::uint32_t>> sizes;
    // Kept in 64 bits so that the sum of many 32-bit sizes cannot wrap and match by accident.
    std::uint64_t body = courseBytes;
    int lastIndex = -1;
    for (int k = 0; k < count; ++k) {
        const int index = in.U8();
        const std::uint32_t size = in.U32();
        if (!in.Ok() || index <= lastIndex || index > kMaxPackagePictureIndex || size == 0 || size > kMaxCoursePackageBytes)
            return std::nullopt;
        lastIndex = index;
        sizes.emplace_back(index, size);
        body += size;
    }
    // With three pictures the head is 5 + 15 = 20 bytes, and the course text starts at byte 20.
    const std::size_t head = 5 + 5 * static_cast<std::size_t>(count);
    // Exactly the sizes it gives, nothing short and nothing left over.
    if (head + body != bytes.size()) return std::nullopt;
    CoursePackage package;
    // The exact size match above keeps every range taken from here on within the bytes.
    auto at = bytes.begin() + static_cast<std::ptrdiff_t>(head);
    package.courseText.assign(at, at + courseBytes);
    at += courseBytes;
    for (const auto& [index, size] : sizes) {
        package.pictures.push_back({index, std::vector<std::uint8_t>(at, at + size)});
        at += size;
    }
    return package;
}

// Returns an empty string when the course is accepted, otherwise the reason it is not. The package
// is moved to kept only on success, and kept may be null.
std::string CheckReceivedCourse(std::uint64_t courseHash, const std::vector<std::uint8_t>& bytes, CoursePackage* kept) {
    if (bytes.size() > kMaxCoursePackageBytes)
        return "the course sent is larger than " + std::to_string(kMaxCoursePackageBytes / 1024) + " KB";
    std::optional<CoursePackage> package = DecodeCoursePackage(bytes);
    if (!package) return "the course sent is damaged";
    // The hash covers the course text alone; the pictures are checked one by one further down.
    if (HashCourseText(package->courseText) != courseHash) return "the course sent is not the course chosen";
    // The rules every course file is loaded by.
    const CourseFileContents contents = ReadCourseText(package->courseText);
    const std::vector<CourseProblem> problems = CheckCourse(contents);
    if (!problems.empty()) {
        const CourseProblem& first = problems.front();
        return "the course sent cannot be raced: " + first.what +
               (first.line > 0 ? " (line " + std::to_string(first.line) + ")" : "");
    }
    for (const CoursePackage::Picture& picture : package->pictures) {
        int width = 0, height = 0;
        // A picture's place must point at one of the background names the course text gives.
        if (static_cast<std::size_t>(picture.index) >= contents.backgroundNames.size() ||
            !CheckPng(picture.png, &width, &height))
            return "a picture of the course sent is damaged";
    }
    if (kept) *kept = std::move(*package);
    return {};
}

// ---- The host's side

CourseSender::CourseSender(std::uint64_t courseHash, std::shared_ptr<const std::vector<std::uint8_t>> package,
                           std::int64_t nowMs)
    : hash_(courseHash), package_(std::move(package)), lastMs_(nowMs) {}

// Never goes back and never passes what was sent: with 3000 bytes sent, a report of 5000 counts as
// 3000, and a late one of 1000 changes nothing.
void CourseSender::Acknowledged(std::uint32_t receivedBytes) {
    acknowledged_ = std::max(acknowledged_, std::min(receivedBytes, sent_));
}

std::optional<CoursePieceMessage> CourseSender::Next(std::int64_t nowMs) {
    // A clock that stands still or runs back earns no credit and leaves lastMs_ alone.
    if (nowMs > lastMs_) {
        // A few pieces' worth of credit at most, so a stall is not made up in a burst.
        credit_ = std::min(4.0, credit_ + static_cast<double>(nowMs - lastMs_) * kCoursePiecesPerSecond / 1000.0);
        lastMs_ = nowMs;
    }
    const std::uint32_t total = static_cast<std::uint32_t>(package_->size());
    if (sent_ >= total || credit_ < 1.0) return std::nullopt;
    // Too much is still unacknowledged: only Acknowledged can open the window again. Credit is
    // spent after this test, so waiting here costs none.
    if (sent_ - acknowledged_ >= kWindowPieces * kCoursePieceBytes) return std::nullopt;
    credit_ -= 1.0;
    CoursePieceMessage piece;
    piece.courseHash = hash_;
    piece.totalBytes = total;
    piece.offset = sent_;
    // The last piece is only as long as what remains.
    const std::uint32_t size = std::min<std::uint32_t>(static_cast<std::uint32_t>(kCoursePieceBytes), total - sent_);
    piece.bytes.assign(package_->begin() + sent_, package_->begin() + sent_ + size);
    sent_ += size;
    return piece;
}

// Counts what the guest has acknowledged, not what was sent. The product is taken in 64 bits, as
// times 100 would overflow 32 bits from about 43 million bytes; an empty package counts as done
// instead of dividing by zero.
int CourseSender::Percent() const {
    return package_->empty() ? 100 : static_cast<int>(std::uint64_t{acknowledged_} * 100 / package_->size());
}

// ---- The guest's side

CourseReceiver::Step CourseReceiver::Take(const CoursePieceMessage& piece) {
    // Once broken it stays so, whatever pieces follow.
    if (broken_) return Step::Broken;
    // Only the course asked for, its pieces in order, all of one size in all.
    const bool first = bytes_.empty();
    // The offset is already known to equal the bytes held, which never exceed the total, so the
    // subtraction in the last test cannot wrap.
    if (piece.courseHash != hash_ || piece.offset != bytes_.size() || (!first && piece.totalBytes != total_) ||
        piece.totalBytes > kMaxCoursePackageBytes || piece.bytes.empty() ||
        piece.bytes.size() > piece.totalBytes - piece.offset) {
        broken_ = true;
        return Step::Broken;
    }
    // The first piece sets the total that later ones must repeat; memory is reserved only after
    // the limit was checked.
    if (first) {
        total_ = piece.totalBytes;
        bytes_.reserve(total_);
    }
    bytes_.insert(bytes_.end(), piece.bytes.begin(), piece.bytes.end());
    return bytes_.size() == total_ ? Step::Whole : Step::Going;
}

int CourseReceiver::Percent() const {
    // The total is 0 until the first piece arrives, which reads as 0 percent.
    return total_ == 0 ? 0 : static_cast<int>(std::uint64_t{Received()} * 100 / total_);
}
