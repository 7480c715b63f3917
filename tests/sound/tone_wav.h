#pragma once
// Small WAV files made on the spot, so the tests need no recorded sounds.
#include <cmath>
#include <cstdint>
#include <string>

// 16-bit stereo 44.1 kHz sine of the given length.
inline std::string ToneWav(int lengthMs) {
    constexpr std::uint32_t rate = 44100, channels = 2, bytesPerSample = 2;
    const std::uint32_t frames = rate * static_cast<std::uint32_t>(lengthMs) / 1000;
    const std::uint32_t dataBytes = frames * channels * bytesPerSample;
    std::string wav;
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    wav += "RIFF";
    put(36 + dataBytes, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bytesPerSample, 4);
    put(channels * bytesPerSample, 2);
    put(16, 2);
    wav += "data";
    put(dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<std::int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate));
        put(static_cast<std::uint16_t>(sample), 2);
        put(static_cast<std::uint16_t>(sample), 2);
    }
    return wav;
}
