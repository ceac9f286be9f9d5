/*
 * Lets ordinary QPainter code run without a pixel buffer and collects the lines it draws. QPainter
 * gets the engine from paintEngine(), reports pen changes to updateState, and each drawLines
 * overload appends to the owner's public list with the pen last reported. Nothing here empties
 * that list, so lines from several painters add up until the test clears it.
 */
#pragma once
// A paint device that keeps every line drawn on it, with the pen's style and
// colour, so tests compare the geometry of a drawing instead of pixels.
#include <QColor>
#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QVector>
#include <ostream>

// GoogleTest finds this overload by argument type, so a failed comparison prints coordinates
// instead of raw bytes.
inline void PrintTo(const QLine& l, std::ostream* os) {
    *os << "(" << l.x1() << "," << l.y1() << ")-(" << l.x2() << "," << l.y2() << ")";
}

struct DrawnLine {
    QLine line;
    Qt::PenStyle style;
    QColor color;
    bool operator==(const DrawnLine& o) const { return line == o.line && style == o.style && color == o.color; }
};

class LineRecorder : public QPaintDevice {
public:
    LineRecorder() : engine_(this) {}
    // The base class declares this const but wants a mutable engine, hence the cast.
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }

    QVector<DrawnLine> lines;
    // The lines alone.
    QVector<QLine> Geometry() const {
        QVector<QLine> out;
        for (const DrawnLine& d : lines) out.push_back(d.line);
        return out;
    }

protected:
    // The sizes agree with each other: 800 pixels at 96 dpi are 800 / 96 * 25.4 = 211 mm, and 480
    // are 127 mm.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 800;
        case PdmHeight: return 480;
        case PdmWidthMM: return 211;
        case PdmHeightMM: return 127;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating transforms, so lines arrive in the
        // painter's logical coordinates, before any translation or scaling.
        explicit Engine(LineRecorder* owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& s) override {
            // The state's pen is meaningful only when flagged dirty, so the copy is kept for the
            // lines that follow.
            if (s.state() & DirtyPen) pen_ = s.pen();
        }
        void drawLines(const QLine* l, int n) override {
            for (int i = 0; i < n; ++i) owner_->lines.push_back({l[i], pen_.style(), pen_.color()});
        }
        void drawLines(const QLineF* l, int n) override {
            // toLine rounds each coordinate to the nearest integer: (0.4, 1.6) is recorded as (0,
            // 2).
            for (int i = 0; i < n; ++i) owner_->lines.push_back({l[i].toLine(), pen_.style(), pen_.color()});
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        Type type() const override { return User; }

    private:
        LineRecorder* owner_;
        QPen pen_;
    };
    Engine engine_;
};
