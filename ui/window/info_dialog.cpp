/*
 * Builds the Info dialog by hand: labels and a boxed version line are placed at fixed layout
 * coordinates, then adjusted so that wider platform fonts do not cut text. AddLabel is the one
 * path for text labels and widens each to its size hint. The constructor then realigns the two
 * address links past their captions, wraps the disclaimer and the licence note, stacks the licence
 * below the disclaimer and grows the dialog's height to fit them. The dialog has no parent and
 * deletes itself on close; the owner is used only to centre it.
 */
#include "ui/window/info_dialog.h"

#include "ui/common/qt_helpers.h"
#include "ui/common/widget_style.h"
#include "ui/window/satellite_picture.h"

#include <QFrame>
#include <QLabel>

#include <algorithm>

namespace tarvolin {
namespace {

constexpr const char* kDisclaimer =
    "THE SOFTWARE IS PROVIDED \"AS IS\" AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO "
    "THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT "
    "SHALL THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR "
    "ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF "
    "CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE "
    "OR PERFORMANCE OF THIS SOFTWARE.";

constexpr const char* kLicenceNote =
    "This program links QCustomPlot, which is under the GNU General Public License version 3, "
    "and is therefore distributed under the terms of the GPL-3.";

// Unlike SansFont, this takes the family and an underline flag; the disclaimer and licence pass a
// family of their own.
QFont InfoFont(const QString& family, double points, bool bold = false, bool underline = false) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                 int width, int height, const QFont& font, const QColor& colour = Qt::black) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(Px(left), Px(top), Px(width), Px(height));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText); // links look like links but open nothing
    // The platform's fonts run wider than the ones the layout was made for: a one-line label
    // grows to its text rather than cutting it.
    label->setMinimumWidth(std::max(label->width(), label->sizeHint().width()));
    // Because the minimum width is raised too, no later resize can shrink the label below its
    // one-line text; wrapping labels reset the minimum to zero afterwards.
    label->resize(label->minimumWidth(), label->height());
    return label;
}

} // namespace

// With no parent, the dialog is a top-level window, and the owner only positions it at the end.
InfoDialog::InfoDialog(QWidget* owner) : QDialog(nullptr) {
    setWindowTitle("Info");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(SatelliteIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // A first fixed size; it is set again at the end, once the height of the wrapped text is
    // known.
    setFixedSize(Px(9105), Px(4455));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    const QFont standard = InfoFont(SansFamily(), 8.25);
    AddLabel(this, "titleLabel", "Tarvolin Telemetry Decoder", 120, 120, 5055, 375,
             InfoFont(SansFamily(), 13.5));
    AddLabel(this, "authorLabel", "Written by the Tarvolin ground-station team", 120, 600, 3615,
             255, standard);
    AddLabel(this, "copyrightLabel", "(c) 2018 QR5TV, code under the ISC licence", 120, 840, 3255,
             255, standard);
    AddLabel(this, "callSignLabel", "QR5TV", 120, 1080, 735, 255,
             InfoFont(SansFamily(), 8.25, true));

    auto* frame = new QFrame(this);
    frame->setObjectName("versionFrame");
    frame->setGeometry(Px(120), Px(1440), Px(3375), Px(615));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    versionLabel_ = AddLabel(frame, "versionLabel", kVersionLine, 120, 240, 3135, 255, standard);
    versionLabel_->setAlignment(Qt::AlignCenter);

    const QLabel* homepageCaption =
        AddLabel(this, "homepageCaption", "Homepage:", 120, 2280, 855, 255, standard);
    QLabel* homepage = AddLabel(this, "homepageLabel", "qr5tv.example.org", 1080, 2280, 1815, 255,
                                InfoFont(SansFamily(), 8.25, false, true), QColor(0, 0, 255));
    const QLabel* emailCaption =
        AddLabel(this, "emailCaption", "e-mail:", 120, 2520, 615, 255, standard);
    QLabel* email = AddLabel(this, "emailLabel", "qr5tv@example.org", 1080, 2520, 1815, 255,
                             InfoFont(SansFamily(), 8.25, false, true), QColor(0, 0, 255));
    // A caption that grew to its text pushes both addresses right, a blank's width clear of it.
    const int linkLeft = std::max({homepage->x(),
                                   homepageCaption->geometry().right() + 1 +
                                       homepageCaption->fontMetrics().horizontalAdvance(' '),
                                   emailCaption->geometry().right() + 1 +
                                       emailCaption->fontMetrics().horizontalAdvance(' ')});
    // Both links get the same left edge, so they stay in one column even when only one caption
    // grew.
    homepage->move(linkLeft, homepage->y());
    email->move(linkLeft, email->y());

    auto* picture = new QLabel(this);
    picture->setObjectName("pictureLabel");
    // Unlike the other places, the width and height here are plain pixels and are not passed
    // through Px.
    picture->setGeometry(Px(4800), Px(120), 285, 204);
    picture->setPixmap(QPixmap::fromImage(SatellitePicture()));

    disclaimerLabel_ = AddLabel(this, "disclaimerLabel", kDisclaimer, 120, 3240, 8895, 1095,
                                InfoFont(QStringLiteral("Arial"), 8.25), QColor(128, 128, 128));
    disclaimerLabel_->setWordWrap(true);
    disclaimerLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // AddLabel pinned the minimum width to the text's one-line width; clearing it lets the
    // wrapping label be resized back to the layout width.
    disclaimerLabel_->setMinimumWidth(0);
    // The height is at least the laid-out one, and more if the wrapped text needs it at this
    // width.
    disclaimerLabel_->resize(Px(8895),
                             std::max(Px(1095), disclaimerLabel_->heightForWidth(Px(8895))));
    // The programs as built link a library under the GPL-3, which then covers the whole.
    QLabel* licence = AddLabel(this, "licenceLabel", kLicenceNote, 120, 0, 8895, 255,
                               InfoFont(QStringLiteral("Arial"), 8.25), QColor(128, 128, 128));
    licence->setWordWrap(true);
    licence->setMinimumWidth(0);
    // Placed half a text line below the disclaimer's wrapped text, not below its laid-out box,
    // with the same left edge and width.
    licence->setGeometry(disclaimerLabel_->x(),
                         disclaimerLabel_->y() + disclaimerLabel_->heightForWidth(Px(8895)) +
                             licence->fontMetrics().height() / 2,
                         Px(8895), licence->heightForWidth(Px(8895)));
    // The dialog keeps its laid-out height unless the licence note, plus a margin, reaches below
    // it.
    setFixedSize(Px(9105), std::max(Px(4455), licence->geometry().bottom() + Px(120)));

    if (owner) {
        // Subtracting the two centres moves this dialog's centre onto the owner's centre.
        move(owner->geometry().center() - rect().center());
    }
}

} // namespace tarvolin
