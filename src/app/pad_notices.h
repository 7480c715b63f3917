#pragma once
// Small notices at the foot of every screen, inside the menus' gold frame,
// for three seconds after a pad is plugged in or unplugged: "パッド2 接続",
// "パッド2 切断"; and other news of a moment, such as a machine dropped from
// a network race.
#include <string>
#include <vector>

class CFont;
class CInput;

class PadNotices {
public:
    // Once a frame, after the input has been read.
    void Update(const CInput& input);
    // A line of other news, shown for a while.
    void Show(const std::string& text);
    void Draw(const CFont* font) const;
    // The texts shown now, oldest first.
    std::vector<std::string> Texts() const;

private:
    struct Notice {
        int pad;  // 0: other news
        bool connected;
        int framesLeft;
        std::string text;
        mutable std::vector<std::string> lines;  // as drawn, within the frame
    };
    std::vector<Notice> notices_;
};
