/*
 * Masks a server address and its password inside a message, such as a network error. Every written
 * form of the whole address is replaced first by UrlForDisplay's masked form, so the address goes
 * out whole. Then each spelling of the password still left, whether as written, decoded or
 * encoded, becomes "***".
 */
#include "live/password_redaction.h"

#include "live/sids_request.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace tarvolin {
namespace {

// Longest first, so that no shorter form leaves part of a longer one behind.
void ReplaceEach(QString& text, QStringList forms, const QString& by) {
    // An empty form, as UrlPassword gives for an address without a password, names nothing to hide
    // and is dropped.
    forms.removeAll(QString());
    forms.removeDuplicates();
    std::sort(forms.begin(), forms.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& form : forms) {
        text.replace(form, by, Qt::CaseInsensitive); // %2f and %2F alike
    }
}

} // namespace

std::string WithoutPassword(const std::string& text, const std::string& url) {
    QString result = QString::fromStdString(text);
    const QString raw = QString::fromStdString(url);
    const QUrl parsed(raw);
    ReplaceEach(result,
                {raw, parsed.toString(), parsed.toString(QUrl::FullyEncoded),
                 QString::fromUtf8(parsed.toEncoded())},
                QString::fromStdString(UrlForDisplay(url)));
    const QByteArray written = QByteArray::fromStdString(UrlPassword(url));
    // Decoding and re-encoding the written password give the other spellings a message may carry
    // it in.
    const QByteArray decoded = QByteArray::fromPercentEncoding(written);
    ReplaceEach(result,
                {QString::fromUtf8(written), QString::fromUtf8(decoded),
                 QString::fromUtf8(decoded.toPercentEncoding()),
                 QString::fromUtf8(written.toPercentEncoding()),
                 parsed.password(QUrl::FullyDecoded), parsed.password(QUrl::PrettyDecoded),
                 parsed.password(QUrl::FullyEncoded)},
                "***");
    return result.toStdString();
}

} // namespace tarvolin
