/*
 * Asks where to save the chart, then for the picture's width and height, starting from the chart's
 * current size. The SVG filter is offered only when the build defines TARVOLIN_SVG. A name typed
 * without an extension gets one from the filter picked. Cancelling either dialog returns an empty
 * choice.
 */
#include "ui/chart/chart_file_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QSpinBox>

namespace tarvolin {
namespace {

const QString kPngFilter = "PNG Image (*.png)";
const QString kSvgFilter = "SVG Image (*.svg)";

QSpinBox* SizeBox(QWidget* parent, int pixels) {
    auto* box = new QSpinBox(parent);
    // Each side stays between 100 and 10000 pixels, so a chart size outside that range starts
    // clamped to it.
    box->setRange(100, 10000);
    box->setSuffix(" px");
    box->setValue(pixels);
    return box;
}

} // namespace

ChartFileChoice AskForChartFile(QWidget* parent, QSize chartSize) {
    QString filter;
#ifdef TARVOLIN_SVG
    const QString filters = kPngFilter + ";;" + kSvgFilter;
#else
    const QString filters = kPngFilter;
#endif
    QString path = QFileDialog::getSaveFileName(parent, "Save Chart", {}, filters, &filter);
    if (path.isEmpty()) {
        return {};
    }
    // The chosen filter sets the suffix only when the name has none: "trend" with the SVG filter
    // becomes "trend.svg", but a typed suffix is kept.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += filter == kSvgFilter ? ".svg" : ".png";
    }

    QDialog dialog(parent);
    dialog.setWindowTitle("Chart Size");
    auto* form = new QFormLayout(&dialog);
    QSpinBox* width = SizeBox(&dialog, chartSize.width());
    QSpinBox* height = SizeBox(&dialog, chartSize.height());
    form->addRow("&Width:", width);
    form->addRow("&Height:", height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return {path, QSize(width->value(), height->value())};
}

} // namespace tarvolin
