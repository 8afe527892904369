// A painter for the readout's drawing that writes down every call in order, one line each, with its
// coordinates rounded to hundredths, so that a test compares what was drawn with a list of its own. The
// drawing measures its texts itself (readout_measure_text), in the front end's faces at the painter's scale.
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
    explicit ReadoutRecorder(double unit_scale = 1) {
        painter_.data        = this;
        painter_.unit_scale  = unit_scale;
        painter_.fill_rect   = &fill;
        painter_.stroke_line = &stroke;
        painter_.draw_icon   = &icon;
        painter_.put_text    = &put;
    }
    const PortReadoutPainter& painter() const { return painter_; }
    PortReadoutPainter*       painter_pointer() { return &painter_; }

    std::vector<std::string> calls;

    // The calls of one kind ("fill", "line", "icon", "text").
    std::vector<std::string> of(const std::string& kind) const {
        std::vector<std::string> found;
        for (const std::string& c : calls) {
            if (c.compare(0, kind.size() + 1, kind + " ") == 0) {
                found.push_back(c);
            }
        }
        return found;
    }

private:
    static ReadoutRecorder& self(void* data) { return *static_cast<ReadoutRecorder*>(data); }
    static std::string      format(const char* pattern, ...) __attribute__((format(printf, 1, 2))) {
             char    buffer[512];
             va_list args;
             va_start(args, pattern);
             std::vsnprintf(buffer, sizeof buffer, pattern, args);
             va_end(args);
             return buffer;
    }
    static void fill(void* data, double x, double y, double w, double h, uint32_t rgb, double alpha,
                     double radius) {
        self(data).calls.push_back(
            format("fill %.2f %.2f %.2f %.2f #%06X %.2f r%.2f", x, y, w, h, unsigned(rgb), alpha, radius));
    }
    static void stroke(void* data, double x1, double y1, double x2, double y2, uint32_t rgb, double thickness,
                       double alpha) {
        self(data).calls.push_back(format("line %.2f %.2f %.2f %.2f #%06X t%.2f %.2f", x1, y1, x2, y2,
                                          unsigned(rgb), thickness, alpha));
    }
    static void icon(void* data, int32_t kind, double x, double y, double size, uint32_t rgb, double alpha) {
        self(data).calls.push_back(
            format("icon %d %.2f %.2f %.2f #%06X %.2f", kind, x, y, size, unsigned(rgb), alpha));
    }
    static void put(void* data, const char* text, double x, double y, double size, uint32_t rgb, double alpha,
                    int32_t align, bool bold) {
        self(data).calls.push_back(format("text \"%s\" %.2f %.2f %.2f #%06X %.2f a%d%s", text, x, y, size,
                                          unsigned(rgb), alpha, align, bold ? " bold" : ""));
    }

    PortReadoutPainter painter_;
};

}  // namespace test_support
