/*
 * Checks and converts the text of a user-key binding, with Encode accepting only what Decode would
 * read back unchanged.
 */
#include "core/state/UserBinding.h"

#include <QStringList>
#include <QTextCodec>

namespace UserBinding {
namespace {

constexpr int kUtf8Mib = 106;

bool InsideRoot(const QString& path) {
    // Only a whole ".." part is refused; a name such as "a..b" passes.
    if (path.split('/').contains(QStringLiteral(".."))) return false;
    for (const char* root : kRoots)
        if (path.startsWith(QString(root) + '/')) return true;
    return false;
}

}  // namespace

QString Decode(const QByteArray& text) {
    if (text.isEmpty() || text.size() > kMaxBytes || text.contains('\n')) return QString();
    // A byte-order mark stays a character, so it is no root's start.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString path = QTextCodec::codecForMib(kUtf8Mib)->toUnicode(text.constData(), text.size(), &state);
    // Malformed bytes or a character cut off at the end refuse the text, since decoding would
    // otherwise alter the name.
    if (state.invalidChars != 0 || state.remainingChars != 0) return QString();
    return InsideRoot(path) ? path : QString();
}

QByteArray Encode(const QString& path) {
    const QByteArray text = path.toUtf8();
    // A refused path decodes to empty and so differs from the input.
    return Decode(text) == path ? text : QByteArray();
}

}  // namespace UserBinding
