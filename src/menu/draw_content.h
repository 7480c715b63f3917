#pragma once
// What a menu entry shows: one choice out of a list of texts or of images.
#include <memory>
#include <string>
#include <vector>

// The colour of the selected entry's text: yellow.
extern const int highlightColor;

struct SMenuData_Base {
    virtual ~SMenuData_Base() = default;
    virtual int Count() const = 0;
};

struct SMenuData_Strings : SMenuData_Base {
    SMenuData_Strings(int font, int color, std::vector<std::string> strings)
        : font(font), color(color), strings(std::move(strings)) {}
    int Count() const override { return static_cast<int>(strings.size()); }

    int font = 0;   // font slot of CFont
    int color = 0;  // packed colour
    std::vector<std::string> strings;
};

struct SMenuData_Graphic : SMenuData_Base {
    SMenuData_Graphic(double scale, std::vector<int> images, bool handles = false)
        : scale(scale), images(std::move(images)), handles(handles) {}
    int Count() const override { return static_cast<int>(images.size()); }

    double scale = 1.0;
    std::vector<int> images;  // image slots of CComputerGraphic; -1 draws nothing
    bool handles = false;     // images are image handles instead (pictures loaded by others)
};

class CDrawContent {
public:
    virtual ~CDrawContent() = default;
    virtual int Draw(int x, int y, bool selected) const = 0;

    int index = 0;     // the current choice
    int maxIndex = 0;  // number of choices - 1
};

class SDC_String : public CDrawContent {
public:
    SDC_String(const SMenuData_Strings& data, int initialIndex);
    // Centred on x, top at y.
    int Draw(int x, int y, bool selected) const override;
    const std::string& Text() const;

    std::shared_ptr<SMenuData_Strings> data;
};

// A text of several lines within a width, each line centred on x, the
// first line's top at y, on a dark band that keeps it readable over the page.
class SDC_TextBlock : public SDC_String {
public:
    SDC_TextBlock(const SMenuData_Strings& data, int maxWidth, int maxLines);
    int Draw(int x, int y, bool selected) const override;
    // The lines as drawn (measured once, with the font as it is then).
    const std::vector<std::string>& Lines() const;

    int maxWidth;
    int maxLines;
    int lineHeight = 22;

private:
    mutable std::vector<std::string> lines_;
    mutable bool measured_ = false;
};

// A filled box, centred on x with its top at y: the steps of the podium.
class SDC_Box : public CDrawContent {
public:
    SDC_Box(int width, int height, int color) : width(width), height(height), color(color) {}
    int Draw(int x, int y, bool selected) const override;

    int width;
    int height;
    int color;  // packed colour
};

class SDC_Graphic : public CDrawContent {
public:
    SDC_Graphic(const SMenuData_Graphic& data, int initialIndex);
    // Centred on (x, y); the selection does not show on pictures.
    int Draw(int x, int y, bool selected) const override;
    int Image() const;

    std::shared_ptr<SMenuData_Graphic> data;
};
