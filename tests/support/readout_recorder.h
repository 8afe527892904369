// The readout's drawing written down step by step in order, one line each, with its coordinates rounded to
// hundredths, so that a test compares what was drawn with a list of its own. The drawing measures its texts
// itself (readout_measure_text), in the front end's faces at the drawing's scale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "port/start/port_readout_draw.h"

namespace test_support {

class ReadoutRecorder {
public:
    explicit ReadoutRecorder(double unit_scale = 1) { drawing_.unit_scale = unit_scale; }
    PortReadoutDrawing& painter() { return drawing_; }
    PortReadoutDrawing* painter_pointer() { return &drawing_; }

    // Every step drawn so far, in order.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        for (const PortReadoutStep& s : drawing_.steps) {
            lines.push_back(line_of(s));
        }
        return lines;
    }

    // The steps of one kind ("fill", "line", "icon", "text").
    std::vector<std::string> of(const std::string& kind) const {
        std::vector<std::string> found;
        for (const std::string& c : calls()) {
            if (c.compare(0, kind.size() + 1, kind + " ") == 0) {
                found.push_back(c);
            }
        }
        return found;
    }

private:
    static std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2))) {
        char    buffer[512];
        va_list args;
        va_start(args, pattern);
        std::vsnprintf(buffer, sizeof buffer, pattern, args);
        va_end(args);
        return buffer;
    }
    static std::string line_of(const PortReadoutStep& s) {
        switch (s.kind) {
            case ReadoutStepKind::fill:
                return format("fill %.2f %.2f %.2f %.2f #%06X %.2f r%.2f", s.x, s.y, s.width, s.height,
                              unsigned(s.rgb), s.alpha, s.radius);
            case ReadoutStepKind::line:
                return format("line %.2f %.2f %.2f %.2f #%06X t%.2f %.2f", s.x, s.y, s.x2, s.y2,
                              unsigned(s.rgb), s.thickness, s.alpha);
            case ReadoutStepKind::icon:
                return format("icon %d %.2f %.2f %.2f #%06X %.2f", s.icon, s.x, s.y, s.size, unsigned(s.rgb),
                              s.alpha);
            case ReadoutStepKind::text:
                return format("text \"%s\" %.2f %.2f %.2f #%06X %.2f a%d%s", s.text.c_str(), s.x, s.y, s.size,
                              unsigned(s.rgb), s.alpha, s.align, s.bold ? " bold" : "");
        }
        return "";
    }

    PortReadoutDrawing drawing_;
};

}  // namespace test_support
