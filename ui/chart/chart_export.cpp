#include "ui/chart/chart_export.h"

#include "ui/chart/channel_chart.h"

#include <QFileInfo>
#include <QSaveFile>
#ifdef TARVOLIN_SVG
#include <QSvgGenerator>
#endif

namespace tarvolin {

QString WriteChartImage(QCustomPlot& chart, const QString& path, QSize size) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    bool drawn = false;
    if (QFileInfo(path).suffix().compare("svg", Qt::CaseInsensitive) == 0) {
#ifndef TARVOLIN_SVG
        file.cancelWriting();
        return "this build writes charts as PNG only";
#else
        QSvgGenerator drawing;
        drawing.setOutputDevice(&file);
        drawing.setSize(size);
        drawing.setResolution(96); // so viewers that count 96 pixels an inch show it at its size
        drawing.setViewBox(QRect(QPoint(0, 0), size));
        QCPPainter painter;
        drawn = painter.begin(&drawing);
        if (drawn) {
            chart.toPainter(&painter, size.width(), size.height());
            drawn = painter.end();
        }
#endif
    } else {
        drawn = chart.toPixmap(size.width(), size.height()).save(&file, "PNG");
    }
    // Drawing at another size laid the chart out for that size: lay it out for the window again.
    chart.replot();
    if (!drawn) {
        file.cancelWriting();
        return file.error() != QFileDevice::NoError ? file.errorString()
                                                    : QString("the picture could not be drawn");
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

} // namespace tarvolin
