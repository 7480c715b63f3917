#pragma once
// A course sent from the host to a guest that lacks it: the course file and
// the pictures it names that the host has beside it, in one package of at
// most kMaxCoursePackageBytes, cut into pieces the host sends at a pace the
// guest's peer guard and the lobby's own messages leave room for.
//
// The guest takes nothing on trust: the package is read strictly (every
// count, size and index bounded, nothing left over), the course file must
// have the content hash that was asked for and pass every rule a course file
// on this machine must, and each picture must be a whole, sound PNG.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/protocol.h"

// A course file names at most this many pictures that travel with it.
inline constexpr std::size_t kMaxPackagePictures = 8;
// Pictures are named by their place among the file's background names.
inline constexpr int kMaxPackagePictureIndex = 63;

struct CoursePackage {
    std::string courseText;
    // A picture of the course, by its place among the file's background names.
    struct Picture {
        int index = 0;
        std::vector<std::uint8_t> png;
        bool operator==(const Picture&) const = default;
    };
    std::vector<Picture> pictures;  // by rising index
    bool operator==(const CoursePackage&) const = default;
};

// Nothing when it would not fit kMaxCoursePackageBytes or breaks the layout
// the reader holds to.
std::optional<std::vector<std::uint8_t>> EncodeCoursePackage(const CoursePackage& package);
// Nothing for anything but one well-formed package.
std::optional<CoursePackage> DecodeCoursePackage(const std::vector<std::uint8_t>& bytes);

// The package checked as a course from outside: an empty reason when the
// course may be kept and raced, else why not (in the network code's words,
// for ShownReason).
std::string CheckReceivedCourse(std::uint64_t courseHash, const std::vector<std::uint8_t>& bytes,
                                CoursePackage* package = nullptr);

// The host's side of one transfer: the pieces of one package to one guest,
// no faster than kCoursePiecesPerSecond and no further than a window ahead of
// what the guest says has arrived.
class CourseSender {
public:
    static constexpr double kCoursePiecesPerSecond = 100.0;
    static constexpr std::uint32_t kWindowPieces = 12;

    CourseSender(std::uint64_t courseHash, std::shared_ptr<const std::vector<std::uint8_t>> package, std::int64_t nowMs);
    // The guest says this much has arrived.
    void Acknowledged(std::uint32_t receivedBytes);
    // The next piece due now, or nothing.
    std::optional<CoursePieceMessage> Next(std::int64_t nowMs);
    bool AllSent() const { return sent_ >= package_->size(); }
    std::uint64_t CourseHash() const { return hash_; }
    int Percent() const;

private:
    std::uint64_t hash_;
    std::shared_ptr<const std::vector<std::uint8_t>> package_;
    std::uint32_t sent_ = 0;
    std::uint32_t acknowledged_ = 0;
    double credit_ = 1.0;
    std::int64_t lastMs_;
};

// The guest's side: pieces of the package asked for, strictly in order.
class CourseReceiver {
public:
    enum class Step { Going, Whole, Broken };
    explicit CourseReceiver(std::uint64_t courseHash) : hash_(courseHash) {}
    Step Take(const CoursePieceMessage& piece);
    std::uint64_t CourseHash() const { return hash_; }
    std::uint32_t Received() const { return static_cast<std::uint32_t>(bytes_.size()); }
    std::uint32_t Total() const { return total_; }
    int Percent() const;
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::uint64_t hash_;
    std::uint32_t total_ = 0;
    std::vector<std::uint8_t> bytes_;
    bool broken_ = false;
};
