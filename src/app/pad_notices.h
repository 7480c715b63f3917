#pragma once
// Small notices at the foot of every screen, for three seconds after a pad
// is plugged in or unplugged: "パッド2 接続", "パッド2 切断".
#include <string>
#include <vector>

class CFont;
class CInput;

class PadNotices {
public:
    // Once a frame, after the input has been read.
    void Update(const CInput& input);
    void Draw(const CFont* font) const;
    // The texts shown now, oldest first.
    std::vector<std::string> Texts() const;

private:
    struct Notice {
        int pad;
        bool connected;
        int framesLeft;
    };
    std::vector<Notice> notices_;
};
